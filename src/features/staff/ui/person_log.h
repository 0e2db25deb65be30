#pragma once

#include "core/utils/json.h"
#include "core/widgets/lists/sort_menu.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class ApiClient;
class ApiPagedList;
class ChoiceChip;
class Clock;
class DateRangeBar;
class QVBoxLayout;

// One switchable history of a person: a paged REST list with a fixed query and its own
// row layout. The query keys go first into the list's filters and travel with every page.
struct LogVariant
{
    using RowBuilder = std::function<QWidget *(QWidget *context, const json::object &row)>;

    QString label;
    QString path;
    json::object query;
    RowBuilder row;
    bool dated = false;
    std::optional<QString> searchHint = {};
    QList<SortOption> sorts = {};
};

// The history of one person inside a profile: chips to switch between its variants, a date
// bar for the dated ones and the chosen variant's list. The owner gives it an identity; a new
// identity starts it over on the first variant with fresh lists.
class PersonLog final : public QWidget
{
    Q_OBJECT
public:
    // `clock` gives the date bar its today and the list its timers; none: the system clock.
    PersonLog(ApiClient &client, QList<LogVariant> variants, QString key, QWidget *parent = nullptr,
              Clock *clock = nullptr);

    const QString &key() const { return m_key; }
    const QList<LogVariant> &variants() const { return m_variants; }
    int selected() const { return m_selected; }
    // As a tap on the chip at `index` does; the chip already chosen changes nothing.
    void select(int index);
    // Starts over with `variants` when `key` differs from the present identity.
    void restart(const QString &key, QList<LogVariant> variants);

    // The chips; empty for a single variant.
    const QList<ChoiceChip *> &chips() const { return m_chips; }
    // None when the variant shown is not dated.
    DateRangeBar *dateBar() const { return m_dateBar; }
    ApiPagedList *list() const { return m_list; }
    // The path and the text form of the query: what tells one variant's list from another's.
    static QString listIdentity(const LogVariant &variant);

private:
    void rebuild();

    ApiClient &m_client;
    Clock *m_clock;
    QList<LogVariant> m_variants;
    QString m_key;
    int m_selected = 0;
    QVBoxLayout *m_column;
    QWidget *m_chipRow = nullptr;
    QList<ChoiceChip *> m_chips;
    DateRangeBar *m_dateBar = nullptr;
    ApiPagedList *m_list = nullptr;
};

// Row builders for the person logs and the contact histories: each turns one row map of a
// list reply into one card, tolerating missing keys.
namespace PersonLogRows {
// A payment in or out: green incoming or red outgoing, signed amount.
QWidget *paymentRow(QWidget *context, const json::object &row);
// An invoice of any type; a tap opens the invoice.
QWidget *invoiceRow(QWidget *context, const json::object &row);
} // namespace PersonLogRows
