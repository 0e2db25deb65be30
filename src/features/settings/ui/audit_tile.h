#pragma once

#include "core/utils/json.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class ExpandableTile;

// How one audit entry reads, worked out without widgets so that the audit log and the person
// log show an entry the same way.
struct AuditLook
{
    char16_t icon{};
    QColor tone;
    QString title;
    QString subtitle;
    // The recorded changes in their text form, in the server's key order; none when null or absent.
    std::optional<QString> changes;

    static AuditLook of(const json::object &entry);
    // {key: value, key: value} for an object, [a, b] for a list, texts without quotes.
    static QString changesText(const json::value &value);
};

// One audit entry as an expandable row: the action's icon, who did what and when; opened,
// the recorded changes in small selectable text.
class AuditTile final : public QWidget
{
    Q_OBJECT
public:
    explicit AuditTile(const json::object &entry, QWidget *parent = nullptr);

    const AuditLook &look() const { return m_look; }
    ExpandableTile *tile() const { return m_tile; }

private:
    AuditLook m_look;
    ExpandableTile *m_tile;
};
