/*
 * Draws the rows of payments, expenses, shifts and journal entries, and sets up the paged list
 * that shows one of these kinds. FinanceList is made for a single Kind; its makeList() picks the
 * path, the search hint, the sort orders and the filter chips for it, and passes the matching
 * FinanceRowViews function as the item builder. Each of those functions has FinanceRows turn the
 * JSON row into finished texts, then only arranges them, so wording and amounts are decided there
 * and colours and icons here. Every row carries an object name made of its kind and its id.
 */
#include "features/finance/ui/finance_lists.h"

#include "core/auth/session.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/widgets/context.h"
#include "core/widgets/expandable_tile.h"
#include "core/widgets/lists/api_paged_list.h"
#include "features/finance/data/finance_rows.h"
#include "features/finance/data/finance_rules.h"
#include "features/finance/texts.h"
#include "core/widgets/finance_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr char16_t kIncomingIcon = 0xE0B5; // call received
constexpr char16_t kOutgoingIcon = 0xE0B2; // call made
constexpr char16_t kExpenseRowIcon = 0xE8B0; // receipt
constexpr char16_t kShiftIcon = 0xE8B5;    // schedule

// The switch has no default, so a compiler that checks enum switches can point out a tone added
// later. Neutral leaves the switch and takes the plain text colour.
QColor toneColor(FinanceRows::Tone tone)
{
    switch (tone) {
    case FinanceRows::Tone::green: return AppColors::Tone::green;
    case FinanceRows::Tone::red: return AppColors::Tone::red;
    case FinanceRows::Tone::blue: return AppColors::Tone::blue;
    case FinanceRows::Tone::amber: return AppColors::Tone::amber;
    case FinanceRows::Tone::neutral: break;
    }
    return AppColors::text;
}

// A null pointer becomes a JSON null, the value of the chip that stands for all rows; anything
// else becomes a JSON string. The test is needed because a null must not pass for text.
json::value chipValue(const char *value)
{
    return value ? json::value(Json::jstr(QString::fromLatin1(value))) : json::value(nullptr);
}

} // namespace

namespace FinanceRowViews {

QWidget *payment(QWidget *context, const json::object &row)
{
    const FinanceRows::PaymentRow texts = FinanceRows::payment(l10nOf(context), sessionOf(context), row);
    // The direction decides both icon and colour: green for money coming in, red for money going
    // out, with the figure in the same tone as the icon.
    const QColor tone = texts.incoming ? AppColors::Tone::green : AppColors::Tone::red;
    QWidget *card = FinanceCard::make({.icon = texts.incoming ? kIncomingIcon : kOutgoingIcon,
                                       .iconColor = tone,
                                       .title = texts.title,
                                       .subtitle = {texts.subtitle},
                                       .trailing = FinanceCard::figure(texts.amount, tone),
                                       .framed = false});
    card->setObjectName(QStringLiteral("payment:") + Json::text(row, "id"));
    return card;
}

// The context is not needed, since FinanceRows::expense() takes the row alone. The parameter stays
// so that the function has the same shape as the other builders and fits itemBuilder.
QWidget *expense(QWidget *, const json::object &row)
{
    const FinanceRows::ExpenseRow texts = FinanceRows::expense(row);
    QWidget *card = FinanceCard::make({.icon = kExpenseRowIcon,
                                       .iconColor = AppColors::brand,
                                       .title = texts.title,
                                       .subtitle = {texts.note, texts.details},
                                       .trailing = FinanceCard::figure(texts.amount, AppColors::text),
                                       .framed = false});
    card->setObjectName(QStringLiteral("expense:") + Json::text(row, "id"));
    return card;
}

QWidget *shift(QWidget *context, const json::object &row)
{
    const FinanceRows::ShiftRow texts = FinanceRows::shift(l10nOf(context), row);
    // Stays null when the row has no difference, and the card is then made without a trailing
    // figure.
    QLabel *difference = nullptr;
    if (texts.difference) {
        // One label holds two lines, the caption above and the figure below, both in the tone of
        // the difference.
        difference = FinanceCard::figure(FinanceTexts(l10nOf(context)).difference() + QLatin1Char('\n') + *texts.difference,
                                         toneColor(texts.differenceTone));
        difference->setObjectName(QStringLiteral("difference"));
    }
    QWidget *card = FinanceCard::make({.icon = kShiftIcon,
                                       .iconColor = texts.open ? AppColors::Tone::green : AppColors::faint,
                                       .title = texts.title,
                                       .subtitle = {texts.period, texts.opening},
                                       .trailing = difference,
                                       .framed = false});
    card->setObjectName(QStringLiteral("shift:") + Json::text(row, "id"));
    return card;
}

// Unlike the other rows this one is an expandable tile: title and subtitle form its head, and the
// entry's lines form the body, one account with its amount on each.
QWidget *journal(QWidget *context, const json::object &row)
{
    const FinanceRows::JournalRow texts = FinanceRows::journal(l10nOf(context), row);
    auto *body = new QWidget;
    auto *lines = new QVBoxLayout(body);
    lines->setContentsMargins(16, 0, 16, 10);
    lines->setSpacing(2);
    for (const FinanceRows::JournalLine &line : texts.lines) {
        auto *entry = new QHBoxLayout;
        auto *account = new QLabel(FinanceCard::atStartEdge(line.account));
        account->setFont(AppText::font(13));
        // The stretch of 1 gives the account name all spare width, which pushes the amounts to the
        // end edge, one under the other.
        entry->addWidget(account, 1);
        QLabel *amount = FinanceCard::figure(line.amount, toneColor(line.tone));
        // Replaces the font that figure() has set, so the amount matches the size of the account
        // name beside it.
        amount->setFont(AppText::font(13, 700));
        entry->addWidget(amount);
        lines->addLayout(entry);
    }
    ExpandableTile::Params params;
    params.title = FinanceCard::atStartEdge(texts.title);
    params.boldTitle = true;
    params.subtitle = FinanceCard::atStartEdge(texts.subtitle);
    params.body = body;
    auto *tile = new ExpandableTile(std::move(params));
    tile->setObjectName(QStringLiteral("journal:") + Json::text(row, "id"));
    return tile;
}

} // namespace FinanceRowViews

// Only stores the kind. Members are set after the base constructor has run, so makeList(), which
// reads m_kind, must not be reached from there.
FinanceList::FinanceList(Kind kind, ApiClient &client, Clock *clock, QWidget *parent)
    : ShownApiList(client, clock, parent), m_kind(kind)
{
}

ApiPagedList *FinanceList::makeList()
{
    const FinanceTexts texts(l10nOf(this));
    ApiPagedList::Params params;
    params.clock = clock();
    // Search and date filters are common to all four kinds; the cases below add what differs.
    params.toolbar.search = true;
    params.toolbar.dates = true;
    switch (m_kind) {
    case Kind::payments:
        // Each case names this widget, not the list it returns, so the name tells which kind a
        // FinanceList shows.
        setObjectName(QStringLiteral("paymentsList"));
        params.path = QString::fromLatin1(FinancePaths::kPayments);
        params.itemBuilder = FinanceRowViews::payment;
        params.toolbar.searchHint = texts.searchPayments();
        params.toolbar.sorts = {{QStringLiteral("paid_at"), texts.date(), false},
                                {QStringLiteral("amount"), texts.amount(), false},
                                {QStringLiteral("method"), texts.paymentMethod(), true}};
        // The chips share the key "direction" and differ in value: null for all payments, "in" for
        // incoming and "out" for outgoing.
        params.toolbar.chips = ChipFilter{QStringLiteral("direction"),
                                          {{chipValue(nullptr), texts.allChip()},
                                           {chipValue("in"), texts.directionIn()},
                                           {chipValue("out"), texts.directionOut()}}};
        break;
    // Expenses have no chips, so params.toolbar.chips keeps its initial value; the journal does
    // the same.
    case Kind::expenses:
        setObjectName(QStringLiteral("expensesList"));
        params.path = QString::fromLatin1(FinancePaths::kExpenses);
        params.itemBuilder = FinanceRowViews::expense;
        params.toolbar.searchHint = texts.searchExpenses();
        params.toolbar.sorts = {{QStringLiteral("spent_at"), texts.date(), false},
                                {QStringLiteral("amount"), texts.amount(), false}};
        break;
    case Kind::shifts:
        setObjectName(QStringLiteral("shiftsList"));
        params.path = QString::fromLatin1(FinancePaths::kShifts);
        params.itemBuilder = FinanceRowViews::shift;
        params.toolbar.searchHint = texts.searchShifts();
        params.toolbar.sorts = {{QStringLiteral("opened_at"), texts.opened(), false},
                                {QStringLiteral("closed_at"), texts.closed(), false},
                                {QStringLiteral("opening_amount"), texts.cashAtStart(), false}};
        // Works like the payments' chips, here with the key "status" and the values null, "open"
        // and "closed".
        params.toolbar.chips = ChipFilter{QStringLiteral("status"),
                                          {{chipValue(nullptr), texts.allChip()},
                                           {chipValue("open"), texts.openShift()},
                                           {chipValue("closed"), texts.closedChip()}}};
        break;
    case Kind::journal:
        setObjectName(QStringLiteral("journalList"));
        params.path = QString::fromLatin1(FinancePaths::kJournal);
        params.itemBuilder = FinanceRowViews::journal;
        params.toolbar.searchHint = texts.searchJournal();
        params.toolbar.sorts = {{QStringLiteral("date"), texts.date(), false},
                                {QStringLiteral("number"), texts.number(), false}};
        break;
    }
    // The list is made without a parent, so placing and owning it is left to the caller. The
    // parameters are moved and must not be read after this.
    return new ApiPagedList(client(), std::move(params));
}
