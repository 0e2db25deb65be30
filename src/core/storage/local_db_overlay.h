#pragma once

#include "core/storage/local_db.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>

#include <map>
#include <optional>
#include <string_view>
#include <vector>

// The writes the window's thread has handed to the writer and that have not settled yet
// (committed or failed), so that its reads see them at once: a read answers from here where a
// pending write decides it, and from the file elsewhere. A write stops counting here as soon as
// its batch has settled; the file then holds it, or it failed and never happened.
class LocalDbOverlay final
{
public:
    struct Entry
    {
        // None: removed.
        std::optional<QByteArray> text;
        quint64 batch = 0;
        // False when a removal of the key (or of its whole store) is pending before the write:
        // a store that keeps first-write order then gives the key a new place at the end.
        bool keepsPlace = true;
        // Order of first writes among the pending ones, for that new place.
        quint64 ordinal = 0;
    };

    struct StoreState
    {
        QHash<QString, Entry> entries;
        // The batch that empties the whole store; 0 when none is pending.
        quint64 clearedIn = 0;
    };

    // What a transaction level must put back when it is rolled back.
    struct Undo
    {
        std::string_view store;
        // Empty with `whole`: the state of the store as a whole.
        QString key;
        bool whole = false;
        std::optional<Entry> entry;
        std::optional<StoreState> state;
    };

    // `settled`: the newest batch settled now.
    void write(std::string_view store, const QString &key, std::optional<QByteArray> text, quint64 batch,
               quint64 settled, std::vector<Undo> &undo);
    void clear(std::string_view store, quint64 batch, std::vector<Undo> &undo);
    void undo(std::vector<Undo> &undo);
    // Forgets what has settled.
    void prune(quint64 settled);

    // What a pending write says of the key: none when none decides it (the file does), else the
    // text or none for a removed record.
    std::optional<std::optional<QByteArray>> find(std::string_view store, const QString &key, quint64 settled) const;
    // Whether anything of the store is pending.
    bool touches(std::string_view store, quint64 settled) const;
    // Whether the whole store is pending to be emptied: the file's records then no longer count.
    bool cleared(std::string_view store, quint64 settled) const;
    // The pending entries of the store.
    std::vector<std::pair<QString, const Entry *>> entries(std::string_view store, quint64 settled) const;

private:
    std::map<std::string_view, StoreState> m_stores;
    quint64 m_ordinals = 0;
};
