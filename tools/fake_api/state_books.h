#pragma once

// What the state keeps beside its tables: indexes, cached selections, and what changed since
// the last commit. Shared by the state's own sources only.

#include "fake_state.h"

#include <QFile>
#include <QString>

#include <map>
#include <set>
#include <unordered_map>

namespace FakeApi {

struct IndexData
{
    Index index;
    bool built = false;
    // Key to the places holding it, ascending.
    std::map<std::string, std::vector<std::size_t>, std::less<>> byKey;
    // The keys each place was filed under, to take it out again when its row changes.
    std::vector<std::vector<std::string>> keysAt;
};

struct TableBooks
{
    // Set when the table was handed out whole, and the places of rows handed out to change,
    // since the last lookup; filed as they are then, and once more when the request is done.
    bool wholePending = false;
    std::vector<std::size_t> pending;
    bool wholeHandedOut = false;
    std::vector<std::size_t> handedOut;
    std::size_t knownSize = 0;
    // Moves whenever a row may have changed; selections remember it.
    quint64 version = 0;

    bool idsBuilt = false;
    std::unordered_map<qint64, std::size_t> ids;
    // Each place's "id" as found (a number, or none), to notice a row whose id changed.
    std::vector<std::optional<double>> idAt;
    qint64 maxId = 0;

    std::map<std::string, IndexData, std::less<>> indexes;
};

struct CachedSelection
{
    QString query;
    std::vector<std::pair<std::string, quint64>> versions;
    State::Selection rows;
};

struct State::Bookkeeping
{
    std::map<std::string, TableBooks, std::less<>> tables;
    // Most recently used first.
    std::vector<CachedSelection> selections;

    // Since the last commit: members changed whole, rows changed one by one, tokens.
    std::set<std::string, std::less<>> wholeChanged;
    std::map<std::string, std::set<std::size_t>, std::less<>> rowsChanged;
    json::array tokenChanges;
    // How many rows of each table the snapshot and the journal hold: rows past it are new.
    std::map<std::string, std::size_t, std::less<>> journalledSizes;
};

struct State::Journal
{
    QString snapshotPath;
    QFile file;
};

} // namespace FakeApi
