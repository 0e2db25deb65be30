/*
 * Shows a contact's account statement for a period and lets the user search it, turn its order,
 * export it or print it. The controls store a new period, search text or order and then start
 * `load()`, which keeps the service's reply in `m_statement`; `render()` then sets the widgets
 * from the stored fields. The first load waits until the view is shown. Requests may overlap, so
 * each takes a number from `m_loads` and only the newest may store its result. Exports and prints
 * work from the held statement and send no request for it.
 */
#include "features/contacts/ui/statement_view.h"

#include "core/auth/session.h"
#include "core/errors/uncaught.h"
#include "core/network/api_client.h"
#include "core/routing/paths.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/theme/radii.h"
#include "core/utils/clock.h"
#include "core/utils/fmt.h"
#include "core/widgets/context.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/error_state.h"
#include "core/widgets/excel_export.h"
#include "core/widgets/layers.h"
#include "core/widgets/lists/date_range_bar.h"
#include "core/widgets/lists/paged_list.h"
#include "core/widgets/lists/search_field.h"
#include "core/widgets/navigation.h"
#include "core/widgets/print/print_actions.h"
#include "core/widgets/script_name.h"
#include "core/widgets/skeleton_rows.h"
#include "features/contacts/data/contact_rules.h"
#include "features/contacts/texts.h"
#include "core/widgets/finance_card.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr char16_t kStatementShareIcon = 0xE80D;    // share
constexpr char16_t kStatementArrowUp = 0xE5D8;      // arrow upward
constexpr char16_t kStatementArrowDown = 0xE5DB;    // arrow downward
constexpr int kStatementIconPx = 22;

// With a clock given, the first period, the dates filled in later and the sheet's date all follow
// it; a null clock means the system's local date.
QDate statementToday(Clock *clock)
{
    return clock ? clock->now().date() : QDate::currentDate();
}

// A movement of the statement: an invoice's row opens the invoice.
class StatementRow final : public QFrame
{
public:
    StatementRow(const json::object &row, QWidget *parent = nullptr) : QFrame(parent)
    {
        setObjectName(QStringLiteral("statementRow"));
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, AppColors::white);
        setPalette(palette);
        const double debit = Fmt::toDouble(Json::find(row, "debit"));
        // Anything without a debit above zero is drawn as a credit. Debit 150 gives an amber up
        // arrow and the amount 150; debit 0 with credit 80 gives a green down arrow and 80.
        const bool isDebit = debit > 0;
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(14, 10, 14, 10);
        line->setSpacing(12);
        auto *icon = new QLabel;
        icon->setObjectName(isDebit ? QStringLiteral("debitIcon") : QStringLiteral("creditIcon"));
        icon->setPixmap(AppIcons::icon(isDebit ? kStatementArrowUp : kStatementArrowDown,
                                       isDebit ? AppColors::Tone::amber : AppColors::Tone::green)
                            .pixmap(kStatementIconPx, kStatementIconPx));
        line->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new QLabel(FinanceCard::atStartEdge(Json::text(row, "description")));
        title->setObjectName(QStringLiteral("title"));
        title->setFont(AppText::font(14, 600));
        texts->addWidget(title);
        auto *subtitle = new QLabel(Fmt::dateTime(Json::textOpt(row, "date")));
        subtitle->setFont(AppText::font(12));
        QPalette muted = subtitle->palette();
        muted.setColor(QPalette::WindowText, AppColors::muted);
        subtitle->setPalette(muted);
        texts->addWidget(subtitle);
        line->addLayout(texts, 1);
        auto *figures = new QVBoxLayout;
        figures->setSpacing(2);
        auto *amount = new QLabel(Fmt::money(isDebit ? debit : Fmt::toDouble(Json::find(row, "credit"))));
        amount->setObjectName(QStringLiteral("amount"));
        amount->setFont(AppText::font(14, 700));
        amount->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        figures->addWidget(amount);
        auto *balance = new QLabel(Fmt::money(Fmt::toDouble(Json::find(row, "balance"))));
        balance->setObjectName(QStringLiteral("runningBalance"));
        balance->setFont(AppText::font(12));
        balance->setPalette(muted);
        balance->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        figures->addWidget(balance);
        line->addLayout(figures);

        // `find` may give no value at all, so the pointer is tested before `is_null()`. A row that
        // is no invoice, or has no id, leaves `m_invoice` empty, and that is how the mouse handler
        // knows there is nothing to open.
        const json::value *reference = Json::find(row, "reference_id");
        if (Json::text(row, "reference_type") == QLatin1String("invoice") && reference && !reference->is_null()) {
            m_invoice = Paths::fill(Paths::kInvoice, {{QStringLiteral("id"), Json::text(*reference)}});
            setCursor(Qt::PointingHandCursor);
        }
    }

    const QString &invoice() const { return m_invoice; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Qt sends the release to the widget that was pressed even when the pointer has left it,
        // so the position test lets a user back out by dragging off the row.
        if (!m_invoice.isEmpty() && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            Nav::push(this, m_invoice);
        QFrame::mouseReleaseEvent(event);
    }

private:
    QString m_invoice;
};

} // namespace

// Builds the widgets once and sends no request. `client` is held by reference and `clock` by plain
// pointer, so both must outlive the view; the clock may be null.
StatementView::StatementView(ApiClient &client, qint64 contactId, QString name, Clock *clock, QWidget *parent)
    : QWidget(parent), m_client(client), m_id(contactId), m_name(std::move(name)), m_clock(clock)
{
    setObjectName(QStringLiteral("statementView"));
    const QDate today = statementToday(clock);
    // Keep this in step with the `month` preset given to the date bar below: on the 17th the
    // period runs from the 1st to the 17th.
    m_from = Fmt::apiDate(QDate(today.year(), today.month(), 1));
    m_to = Fmt::apiDate(today);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);

    auto *bar = new QHBoxLayout;
    bar->setSpacing(8);
    m_search = new SearchField({.onChanged =
                                    [this](const QString &text) {
                                        // Stored before the load starts, because `load()` builds
                                        // its query from the member and takes no argument.
                                        m_searchText = text;
                                        Uncaught::detach(load());
                                    },
                                .hint = std::nullopt,
                                .autofocus = false,
                                .clock = clock});
    bar->addWidget(m_search, 1);
    m_order = new QPushButton;
    m_order->setObjectName(QStringLiteral("statementOrder"));
    AppButtons::secondary(m_order);
    m_order->setCursor(Qt::PointingHandCursor);
    connect(m_order, &QPushButton::clicked, this, [this] { flipOrder(); });
    bar->addWidget(m_order);
    const auto iconButton = [this, bar](const char *name, char16_t glyph) {
        auto *button = new QToolButton;
        ScriptName::set(button, QString::fromLatin1(name));
        button->setIcon(AppIcons::icon(glyph, AppColors::slate));
        AppButtons::icon(button);
        button->setCursor(Qt::PointingHandCursor);
        // Print, share and export need a held statement, so they start disabled until `render()`
        // finds one.
        button->setEnabled(false);
        bar->addWidget(button);
        return button;
    };
    m_print = iconButton("statementPrint", AppIcons::print);
    connect(m_print, &QToolButton::clicked, this, [this] { Uncaught::detach(print(false)); });
    m_share = iconButton("statementShare", kStatementShareIcon);
    connect(m_share, &QToolButton::clicked, this, [this] { Uncaught::detach(print(true)); });
    m_export = iconButton("statementExport", AppIcons::tableView);
    connect(m_export, &QToolButton::clicked, this, [this] { Uncaught::detach(exportSheet()); });
    column->addLayout(bar);

    m_dates = new DateRangeBar({.onChanged =
                                    [this](std::optional<QString> from, std::optional<QString> to) {
                                        // The stored ends are plain strings with no form for an
                                        // open period, so an end the bar leaves out becomes today.
                                        // The day is read at each change, which keeps it right in
                                        // a view left open past midnight.
                                        const QString day = Fmt::apiDate(statementToday(m_clock));
                                        m_from = from.value_or(day);
                                        m_to = to.value_or(day);
                                        Uncaught::detach(load());
                                    },
                                .initial = DatePreset::month,
                                .allowAll = false,
                                .clock = clock,
                                .picker = {}});
    m_dates->setObjectName(QStringLiteral("statementDates"));
    column->addWidget(m_dates);

    m_tiles = new QWidget;
    auto *tiles = new QHBoxLayout(m_tiles);
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(10);
    // The order of the tiles matters: `render()` fills `m_figures[i]` from entry i of its captions
    // and keys, and `summary()` returns them in the same order. Index 3 is the closing balance and
    // gets the highlighted look.
    for (int i = 0; i < 4; ++i) {
        const bool closing = i == 3;
        auto *tile = new QFrame;
        tile->setObjectName(QStringLiteral("statementTile"));
        // The selector needs the object name: QLabel derives from QFrame, so a plain `QFrame` rule
        // would draw the border around the caption and the figure as well.
        tile->setStyleSheet(QStringLiteral("QFrame#statementTile { background: %1; border: 1px solid %2; border-radius: %3px; }")
                                .arg(AppColors::css(closing ? AppColors::tealTrack : AppColors::white),
                                     AppColors::css(closing ? AppColors::tealTint : AppColors::border))
                                .arg(Radii::cardR));
        auto *inside = new QVBoxLayout(tile);
        inside->setContentsMargins(12, 10, 12, 10);
        inside->setSpacing(2);
        auto *caption = new QLabel;
        caption->setObjectName(QStringLiteral("caption"));
        caption->setFont(AppText::font(12, 600));
        inside->addWidget(caption);
        auto *figure = new QLabel;
        figure->setObjectName(QStringLiteral("figure"));
        figure->setFont(AppText::font(closing ? 20 : 16, 700));
        if (closing) {
            QPalette palette = figure->palette();
            palette.setColor(QPalette::WindowText, AppColors::brand);
            figure->setPalette(palette);
        }
        inside->addWidget(figure);
        tiles->addWidget(tile, 1);
        m_figures.append(figure);
    }
    m_tiles->hide();
    column->addWidget(m_tiles);

    // Pages are added in a fixed order: loading 0, error 1, empty 2, rows 3. `render()` picks the
    // rows by that number, so a page inserted before them would shift it.
    m_body = new QStackedWidget;
    m_loading = new SkeletonRows(6);
    m_body->addWidget(m_loading);
    // Only a holder, since an ErrorState is built for one particular exception; `render()` puts a
    // new one in for the current failure.
    m_errorHolder = new QWidget;
    m_errorHolder->setLayout(new QVBoxLayout);
    m_errorHolder->layout()->setContentsMargins(0, 0, 0, 0);
    m_body->addWidget(m_errorHolder);
    m_empty = new EmptyState({.icon = AppIcons::inbox});
    m_body->addWidget(m_empty);
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("statementRows"));
    box->setStyleSheet(QStringLiteral("QFrame#statementRows { background: %1; border: 1px solid %2; border-radius: %3px; }")
                           .arg(AppColors::css(AppColors::white), AppColors::css(AppColors::border))
                           .arg(Radii::cardR));
    auto *boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(1, 1, 1, 1);
    // Rows are built by index from the held statement, so a change of statement must be followed
    // by `render()`, which gives the list its new count.
    m_rows = new PagedRows([this](int index) { return buildRow(index); }, [this] { Uncaught::detach(load()); });
    // The box is white to its foot, below the last row too.
    m_rows->viewport()->setAutoFillBackground(false);
    if (QWidget *content = m_rows->widget())
        content->setAutoFillBackground(false);
    boxColumn->addWidget(m_rows);
    m_body->addWidget(box);
    column->addWidget(m_body, 1);
    // Gives the controls their texts and puts the loading page up before there is an answer.
    render();
}

void StatementView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events come again whenever the view returns to the screen, but only the first one
    // loads. `load()` sets the flag too, so a load called before the first show is not repeated
    // here.
    if (!m_started) {
        m_started = true;
        Uncaught::detach(load());
    }
}

QString StatementView::situation() const
{
    // The error is tested first, as in `render()`: after a failed reload the older statement is
    // still held, yet the situation is "error".
    if (m_error)
        return QStringLiteral("error");
    if (!m_statement)
        return QStringLiteral("loading");
    return shownRows().empty() ? QStringLiteral("empty") : QStringLiteral("rows");
}

QStringList StatementView::summary() const
{
    if (!m_statement)
        return {};
    QStringList out;
    // Read back from the labels, so the texts are the formatted amounts as last rendered.
    for (const QLabel *figure : m_figures)
        out << figure->text();
    return out;
}

QCoro::Task<> StatementView::load()
{
    m_started = true;
    // If load 4 starts while load 3 still waits, `m_loads` becomes 4, and whatever load 3 brings,
    // answer or failure, is dropped even when it arrives last.
    const quint64 mine = ++m_loads;
    // The view can be destroyed while the request is out. The pointer is then null, and it must be
    // tested before `m_loads`, which is itself a member.
    QPointer<StatementView> self(this);
    const bool newestFirst = m_newestFirst;
    const json::object query =
        StatementRules::query({.from = m_from, .to = m_to, .search = m_searchText, .newestFirst = newestFirst});
    try {
        // Made before the await, so that no temporaries of the argument list live inside the
        // co_await expression; the save and the print below follow the same pattern.
        QCoro::Task<json::object> asking = m_client.get(ContactPaths::statement(m_id), query);
        json::object reply = co_await std::move(asking);
        // A newer request owns the view: this answer is for a period or search gone by.
        if (!self || mine != m_loads)
            co_return;
        // Moved, not copied: a busy customer's year is thousands of rows.
        json::value *data = reply.if_contains("data");
        // A reply with no object under "data" counts as a statement without rows and leads to the
        // empty page, not to an error.
        m_statement = data && data->is_object() ? std::move(data->get_object()) : json::object();
        m_statementNewestFirst = newestFirst;
        // Without this an earlier failure would go on covering the new rows, because `render()`
        // looks at the error first.
        m_error = nullptr;
    } catch (...) {
        if (!self || mine != m_loads)
            co_return;
        // The last good statement is kept: the body shows the error, while the tiles stay visible
        // and the file buttons still work from the older data.
        m_error = std::current_exception();
    }
    render();
}

void StatementView::flipOrder()
{
    m_newestFirst = !m_newestFirst;
    // Changes the button's text and arrow at once. The rows are not sorted here; they keep their
    // old order until the reload answers.
    render();
    Uncaught::detach(load());
}

void StatementView::render()
{
    const AppLocalizations &l10n = l10nOf(this);
    const ContactsTexts texts(l10n);
    m_search->edit()->setPlaceholderText(texts.searchStatement());
    m_order->setText(StatementRules::orderText(l10n, m_newestFirst));
    m_order->setIcon(AppIcons::icon(m_newestFirst ? kStatementArrowDown : kStatementArrowUp, AppColors::text));
    m_print->setToolTip(texts.print());
    m_share->setToolTip(texts.share());
    m_export->setToolTip(texts.exportToExcel());
    const bool ready = m_statement.has_value();
    for (QToolButton *button : {m_print, m_share, m_export})
        button->setEnabled(ready);

    m_tiles->setVisible(ready);
    if (ready) {
        const QStringList captions{texts.openingBalance(), texts.debit(), texts.credit(), texts.closingBalance()};
        // Paired by index with the captions and the tiles: i = 1 puts `total_debit` under the
        // debit caption.
        const std::array<std::string_view, 4> keys{"opening_balance", "total_debit", "total_credit", "closing_balance"};
        for (int i = 0; i < 4; ++i) {
            // The label is found through the figure's parent tile by the name set in the
            // constructor, so the two names must stay the same.
            m_figures[i]->parentWidget()->findChild<QLabel *>(QStringLiteral("caption"))->setText(captions[i]);
            m_figures[i]->setText(Fmt::money(Fmt::toDouble(Json::find(*m_statement, keys[std::size_t(i)]))));
        }
    }

    if (m_error) {
        // Old panels are removed so that repeated failures do not stack up. They go through
        // `deleteLater` because the retry callback that led here may belong to one of them and
        // still be running.
        for (QWidget *old : m_errorHolder->findChildren<ErrorState *>(Qt::FindDirectChildrenOnly))
            old->deleteLater();
        m_errorHolder->layout()->addWidget(new ErrorState(m_error, [this] { Uncaught::detach(load()); }));
        m_body->setCurrentWidget(m_errorHolder);
    } else if (!ready) {
        m_body->setCurrentWidget(m_loading);
    } else if (shownRows().empty()) {
        m_body->setCurrentWidget(m_empty);
    } else {
        // The rows page is the frame around the list, which no member holds, hence the number.
        m_body->setCurrentIndex(3);
        m_rows->reset(int(shownRows().size()));
    }
}

const json::array &StatementView::shownRows() const
{
    // Static because a reference is returned; a local array would be gone by then. Otherwise the
    // reference points into `m_statement` and must not be kept across an await, as a finished load
    // replaces the statement.
    static const json::array none;
    if (!m_statement)
        return none;
    const json::value *rows = Json::find(*m_statement, "rows");
    return rows && rows->is_array() ? rows->get_array() : none;
}

QWidget *StatementView::buildRow(int index)
{
    const json::array &rows = shownRows();
    // With three rows, 0 to 2 build a row, while -1 and 3 give null.
    if (index < 0 || std::size_t(index) >= rows.size())
        return nullptr;
    const json::value &row = rows[std::size_t(index)];
    // An entry that is not an object still gets a row, built from an empty one, so the indexes
    // keep matching the count given to `reset`.
    return new StatementRow(row.is_object() ? row.get_object() : json::object());
}

QCoro::Task<> StatementView::exportSheet()
{
    if (!m_statement)
        co_return;
    QPointer<StatementView> self(this);
    // Worked out in full before the await and kept in the coroutine's frame, so a load that
    // replaces the statement during the save does not change the file. The order passed is that of
    // the held rows, not the one the button shows.
    const StatementRules::Sheet sheet =
        StatementRules::sheet(l10nOf(this), m_name, *m_statement, m_statementNewestFirst, statementToday(m_clock));
    try {
        QCoro::Task<std::optional<QString>> saving =
            ExcelExport::saveSheet(this, sheet.headers, sheet.rows, sheet.title, sheet.subtitle, sheet.totals);
        co_await std::move(saving);
    } catch (...) {
        // The view may have been closed during the save; the failure is then dropped, as there is
        // nothing left to show it on.
        if (!Layers::isClosed(self))
            showError(self, std::current_exception());
    }
}

// Unlike `exportSheet()`, this catches nothing: a failure goes to whoever awaits the task, or to
// `Uncaught::detach` when a button started it. `share` is handed on to `printA4`, so both buttons
// use the same section.
QCoro::Task<> StatementView::print(bool share)
{
    if (!m_statement)
        co_return;
    const AppLocalizations &l10n = l10nOf(this);
    A4Section section = StatementRules::a4(l10n, m_name, *m_statement, m_statementNewestFirst);
    QCoro::Task<void> printing =
        PrintActions(this).printA4(ContactsTexts(l10n).accountStatement(), std::move(section), share);
    co_await std::move(printing);
}
