/*
 * Runs the invoices page: a toolbar that filters a paged list, a table over that list, and a side
 * panel for the chosen row. The toolbar's controls put their choices into the filters of m_list,
 * and the table is built on that same list. Choosing a row, closing the panel and changing the
 * type all go through select(), which keeps m_selected, the table's row marks and the panel in
 * step. The constructor's order matters: the list comes before the controls that act on it, and
 * the table slot before buildTable(). The toolbar has its own layout class, which switches between
 * one row and two.
 */
#include "features/invoices/ui/invoices_page.h"

#include "core/auth/session.h"
#include "core/errors/uncaught.h"
#include "core/l10n/invoice_labels.h"
#include "core/routing/paths.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/utils/fmt.h"
#include "core/widgets/context.h"
#include "core/widgets/desk/desk_page.h"
#include "core/widgets/desk/desk_paged_table.h"
#include "core/widgets/desk/desk_toolbar.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/layers.h"
#include "core/widgets/lists/choice_chip.h"
#include "core/widgets/lists/date_range_bar.h"
#include "core/widgets/lists/filter_host.h"
#include "core/widgets/lists/on_shown.h"
#include "core/widgets/lists/search_field.h"
#include "core/widgets/lists/sort_menu.h"
#include "core/widgets/navigation.h"
#include "core/widgets/script_name.h"
#include "core/widgets/segmented_choice.h"
#include "core/widgets/status_chip.h"
#include "features/invoices/data/invoice_rules.h"
#include "features/invoices/texts.h"
#include "features/invoices/ui/invoice_icons.h"
#include "features/invoices/ui/invoice_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QLabel *listCellText(const QString &text, bool bold, Qt::Alignment alignment = Qt::AlignLeading | Qt::AlignVCenter)
{
    // A narrow column (the side panel open at 1024) ends the text in an ellipsis instead of
    // running it under the next column; the whole text shows on hover.
    auto *label = new ElidedLabel(text);
    label->setFont(AppText::font(13, bold ? 700 : 500));
    label->setAlignment(alignment);
    label->setToolTip(text);
    return label;
}

// The stretches on both sides keep the chip at its own width in the middle of the cell, instead of
// letting it fill the column.
QWidget *listCellChip(const QString &label, const QColor &tone)
{
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(new StatusChip(label, tone));
    row->addStretch(1);
    return holder;
}

// A missing object, a missing name and a null name all give an empty string. The caller picks the
// substitute: the customer column writes the walk-in text, the cashier column leaves the cell
// blank.
QString listNameOf(const json::object &invoice, std::string_view key)
{
    const json::object *inner = Json::objectAt(invoice, key);
    const json::value *name = inner ? Json::find(*inner, "name") : nullptr;
    return name && !name->is_null() ? Json::text(*name) : QString();
}

// The toolbar's type choice, search, sort and credit chip: on one row while they fit whole; on
// a narrower bar (a side panel open at 1024) the type choice takes a row of its own above the
// others, so no type is cut. Which of the two it is follows from the width the bar is given,
// and the height the bar asks for follows from the same width in the same layout pass: moving
// the controls between two layouts once the bar had been resized left the bar one row high
// with both rows squeezed into it.
class InvoiceToolbarLayout final : public ItemListLayout
{
public:
    // The least width the search field is given in the one-row arrangement. The page also sets it
    // as the field's minimum width, so the two have to stay the same number.
    static constexpr int kSearchRoom = 160;
    static constexpr int kGap = 8;

    // The items in this order.
    explicit InvoiceToolbarLayout(QWidget *types, QWidget *search, QWidget *sort, QWidget *credit)
    {
        // The order fixes the roles: index 0 is the type choice, index 1 the search, and whatever
        // follows is trailing. The accessors below rely on these positions.
        for (QWidget *widget : {types, search, sort, credit})
            addWidget(widget);
    }

    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    // A dry run of the same arrange() that setGeometry uses, so the height asked for and the rows
    // really laid out cannot disagree. Only the width of the rectangle is read in a dry run.
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }

    QSize sizeHint() const override
    {
        // The preferred width is that of the one-row form: with a types hint of 300, a search hint
        // of 200 and a tail of 150 it is 300 + 8 + 200 + 150 = 658.
        const Measures m = measures();
        return {m.typesHint + kGap + std::max(kSearchRoom, m.searchHint) + m.tail, std::max(m.typesHeight, m.rowHeight)};
    }

    QSize minimumSize() const override
    {
        // The least width is that of the two-row form, the wider of its two rows: with typesMin
        // 240 and a tail of 150 it is max(240, 160 + 150) = 310. The extra height of the second
        // row is reported by heightForWidth, not here.
        const Measures m = measures();
        return {std::max(m.typesMin, kSearchRoom + m.tail), std::max(m.typesHeight, m.rowHeight)};
    }

    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }

private:
    struct Measures
    {
        int typesMin = 0;
        int typesHint = 0;
        int typesHeight = 0;
        int searchHint = 0;
        // The sort and the chip with the gaps before them.
        int tail = 0;
        int rowHeight = 0;
    };

    QLayoutItem *types() const { return m_items.value(0); }
    QLayoutItem *search() const { return m_items.value(1); }
    QList<QLayoutItem *> trailing() const { return m_items.mid(2); }

    Measures measures() const
    {
        Measures m;
        // With fewer than four items, as while the constructor is still adding them, all measures
        // stay zero. This also keeps types() and search() from being dereferenced when they are
        // null.
        if (m_items.size() < 4)
            return m;
        m.typesMin = types()->minimumSize().width();
        m.typesHint = std::max(m.typesMin, types()->sizeHint().width());
        m.typesHeight = types()->sizeHint().height();
        m.searchHint = search()->sizeHint().width();
        m.rowHeight = search()->sizeHint().height();
        for (QLayoutItem *item : trailing()) {
            // A hidden trailing item takes neither width nor gap. arrange() skips by the same
            // test; if the two differed, the search width worked out from the tail would be wrong.
            if (item->isEmpty())
                continue;
            m.tail += kGap + item->sizeHint().width();
            m.rowHeight = std::max(m.rowHeight, item->sizeHint().height());
        }
        return m;
    }

    // Lays the items out in `rect` when `apply`; returns the height they take at its width.
    int arrange(const QRect &rect, bool apply) const
    {
        if (m_items.size() < 4)
            return 0;
        const Measures m = measures();
        // One row needs the types at their minimum, the search at its least room, and the tail.
        // With typesMin 240 and a tail of 150 the limit is 240 + 8 + 160 + 150 = 558: a bar of 558
        // has one row, a bar of 557 has two.
        const bool oneRow = rect.width() >= m.typesMin + kGap + kSearchRoom + m.tail;
        const Qt::LayoutDirection direction = parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight;
        const int height = oneRow ? std::max(m.typesHeight, m.rowHeight) : m.typesHeight + kGap + m.rowHeight;
        if (!apply)
            return height;
        // From the start edge, mirrored right to left; each item in the middle of its row.
        const auto place = [&](QLayoutItem *item, int x, int top, int width, int rowHeight) {
            const int itemHeight = std::min(item->sizeHint().height(), rowHeight);
            const QRect logical(rect.left() + x, rect.top() + top + (rowHeight - itemHeight) / 2, width, itemHeight);
            // Positions are worked out from the left and mirrored here for right-to-left: in a bar
            // 600 wide starting at 0, an item 100 wide at x 0 ends up at x 500.
            item->setGeometry(QStyle::visualRect(direction, rect, logical));
        };
        int x = 0;
        int rowTop = 0;
        int rowHeight = height;
        if (oneRow) {
            // The types get their preferred width, less when the search would otherwise fall under
            // its least room. With typesMin 240, typesHint 300 and a tail of 150, a bar of 600
            // allows at most 282, so the types take 282 and the search 160; a bar of 700 gives 300
            // and 242. std::clamp requires its lower bound not to exceed the upper one, which the
            // oneRow test guarantees.
            const int typesWidth = std::clamp(m.typesHint, m.typesMin, rect.width() - kGap - kSearchRoom - m.tail);
            place(types(), 0, 0, typesWidth, height);
            x = typesWidth + kGap;
        } else {
            place(types(), 0, 0, rect.width(), m.typesHeight);
            rowTop = m.typesHeight + kGap;
            rowHeight = m.rowHeight;
        }
        // The search takes whatever the tail leaves in its row. The floor of 0 prevents a negative
        // width when the bar is narrower than the tail.
        const int searchWidth = std::max(0, rect.width() - x - m.tail);
        place(search(), x, rowTop, searchWidth, rowHeight);
        x += searchWidth;
        for (QLayoutItem *item : trailing()) {
            if (item->isEmpty())
                continue;
            x += kGap;
            const int width = item->sizeHint().width();
            place(item, x, rowTop, width, rowHeight);
            x += width;
        }
        return height;
    }

};

} // namespace

InvoicesPage::InvoicesPage(ApiClient &api, const Session &session, QWidget *parent)
    : QWidget(parent), m_client(api), m_api(api)
{
    setObjectName(QStringLiteral("invoicesPage"));
    const AppLocalizations &l10n = l10nOf(this);
    const InvoicesTexts texts(l10n);
    const InvoiceRules::Can allowed = [&session](const QString &key) { return session.can(key); };
    m_canSell = session.can(QStringLiteral("sales.create"));
    const QStringList types = InvoiceRules::allowedTypes(allowed);

    // The list's callback holds its own copy of the API object, so fetching a page does not reach
    // back into this widget. The lambda is mutable so that it can call page() on that copy without
    // it being const.
    InvoicesApi fetcher = m_api;
    m_list = new InvoiceList([fetcher](int page, int perPage, json::object filters) mutable {
        return fetcher.page(page, perPage, std::move(filters));
    },
                             json::object{{"type", Json::jstr(types.value(0, QStringLiteral("sale")))}}, this);

    // Toolbar: type, search, sort and the credit chip on one row (or two); the dates under it.
    auto *tools = new QWidget;
    auto *toolsColumn = new QVBoxLayout(tools);
    toolsColumn->setContentsMargins(12, 10, 12, 10);
    toolsColumn->setSpacing(8);
    QList<SegmentedChoice::Segment> segments;
    // "all" is the first segment when it is offered, but it is not the starting choice: both the
    // list's initial filter and the selected segment come from the first allowed type.
    if (InvoiceRules::offersAll(allowed))
        segments << SegmentedChoice::Segment{QStringLiteral("all"), texts.all()};
    for (const QString &type : types)
        segments << SegmentedChoice::Segment{type, InvoiceLabels::invoiceType(l10n, type)};
    m_types = new SegmentedChoice(segments, types.value(0), tools);
    m_types->setObjectName(QStringLiteral("invoiceTypes"));
    connect(m_types, &SegmentedChoice::chosen, this, [this](const QString &value) { chooseType(value); });
    const FilterHost host = FilterHost::of(m_list);
    auto *search = new SearchField({.onChanged = [host](const QString &text) { host.setFilter("search", Json::jstr(text.trimmed())); },
                                    .hint = texts.invoiceNo() + QStringLiteral(" / ") + texts.customer()},
                                   tools);
    search->setObjectName(QStringLiteral("search"));
    // The segments give way to their least room before the search does.
    search->setMinimumWidth(InvoiceToolbarLayout::kSearchRoom);
    auto *sort = new SortMenu(host,
                              {{QStringLiteral("issued_at"), texts.date(), false},
                               {QStringLiteral("total"), texts.total(), false},
                               {QStringLiteral("number"), texts.invoiceNo(), false}},
                              tools);
    m_credit = new ChoiceChip(texts.onCredit(), tools);
    m_credit->setObjectName(QStringLiteral("onCredit"));
    connect(m_credit, &ChoiceChip::clicked, this, [this, host] {
        // The new state is the opposite of the one the chip shows now. Switching it off passes a
        // JSON null for "payment" instead of a value.
        const bool on = !m_credit->isSelected();
        m_credit->setSelected(on);
        host.setFilter("payment", on ? json::value("due") : json::value(nullptr));
    });
    toolsColumn->addLayout(new InvoiceToolbarLayout(m_types, search, sort, m_credit));
    DateRangeBar::Params dates;
    // Both ends of the range go into one setFilters call, so a new range arrives as a single
    // change. An open end is passed as null.
    dates.onChanged = [host](std::optional<QString> from, std::optional<QString> to) {
        json::object change;
        change["from"] = from ? json::value(Json::jstr(*from)) : json::value(nullptr);
        change["to"] = to ? json::value(Json::jstr(*to)) : json::value(nullptr);
        host.setFilters(change);
    };
    toolsColumn->addWidget(new DateRangeBar(std::move(dates), tools));

    auto *body = new QWidget;
    m_tableSlot = new QVBoxLayout(body);
    m_tableSlot->setContentsMargins(0, 0, 0, 0);
    auto *fresh = new OnShown(body, [this] { Uncaught::detach(m_list->refresh()); });

    DeskPage::Params frame;
    frame.icon = AppIcons::receipt;
    frame.title = texts.invoices();
    frame.subtitle = QStringList{texts.sales(), texts.purchases(), texts.returns()}.join(QStringLiteral(" • "));
    if (session.canAny({QStringLiteral("sales.return"), QStringLiteral("purchases.return")})) {
        m_return = new QPushButton(AppIcons::icon(InvoiceIcons::assignmentReturn, AppColors::white), texts.makeReturn());
        ScriptName::set(m_return, QStringLiteral("invoice:startReturn"));
        AppButtons::confirm(m_return);
        connect(m_return, &QPushButton::clicked, this, [this] { Uncaught::detach(startReturn()); });
        frame.actions = {m_return};
    }
    frame.toolbar = new DeskToolbar(tools);
    frame.body = fresh;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_desk = new DeskPage(std::move(frame), this);
    layout->addWidget(m_desk);

    // The table is attached to the list before the first page is requested. It needs m_tableSlot,
    // which was set above.
    buildTable();
    Uncaught::detach(m_list->load(1));
}

InvoicesPage::~InvoicesPage()
{
    // Runs while the page's child widgets still exist, the table built on this list among them; Qt
    // deletes them only later, in the base class destructor.
    m_list->close();
}

InvoicePanel *InvoicesPage::panel() const
{
    return qobject_cast<InvoicePanel *>(m_desk->panel());
}

// The order matters. The selection goes first, so the panel does not stay open on an invoice of
// the former type. buildTable() comes last because it reads the type back from the list's filters,
// and so relies on setFilter having stored it by the time the call returns.
void InvoicesPage::chooseType(const QString &type)
{
    select(std::nullopt);
    Uncaught::detach(m_list->setFilter(QStringLiteral("type"), Json::jstr(type)));
    buildTable();
}

void InvoicesPage::buildTable()
{
    // The type column is the only thing that depends on the filter. Going from one single type to
    // another keeps the existing table; going to or from "all" builds a new one. The first call
    // always builds, as there is no table yet.
    const bool showsType = Json::text(m_list->state().filters, "type") == QLatin1String("all");
    if (m_table && showsType == m_tableShowsType)
        return;
    m_tableShowsType = showsType;
    const AppLocalizations &l10n = l10nOf(this);
    const InvoicesTexts texts(l10n);
    // The status column holds its longest chip whole, also in a table narrowed by the panel.
    int statusRoom = 0;
    // Each possible label is measured on a temporary chip and the widest wins: widths of 60, 72,
    // 58 and 80 reserve 80. A further status label would have to be added here to be counted.
    for (const QString &status : {InvoiceLabels::paymentStatus(l10n, QStringLiteral("paid")),
                                  InvoiceLabels::paymentStatus(l10n, QStringLiteral("partial")),
                                  InvoiceLabels::paymentStatus(l10n, std::nullopt), texts.cancelled()})
        statusRoom = std::max(statusRoom, StatusChip(status, AppColors::Tone::slate).sizeHint().width());
    QList<DeskColumn<json::object>> columns;
    columns << DeskColumn<json::object>{texts.invoiceNo(),
                                        [](const json::object &row) { return listCellText(QStringLiteral("#") + Json::text(row, "number"), true); },
                                        2};
    if (showsType)
        columns << DeskColumn<json::object>{texts.type(),
                                            [&l10n](const json::object &row) {
                                                return listCellText(InvoiceLabels::invoiceType(l10n, Json::text(row, "type")), false);
                                            },
                                            2};
    // Copied into strings because the cell lambdas outlive this function and its local `texts`.
    // The localisations object is captured by reference instead, so it has to live as long as the
    // table.
    const QString walkIn = texts.walkIn();
    const QString cancelled = texts.cancelled();
    columns << DeskColumn<json::object>{texts.date(),
                                        [](const json::object &row) {
                                            return listCellText(Fmt::dateTime(std::optional<QString>(Json::text(row, "issued_at"))), false);
                                        },
                                        3}
            << DeskColumn<json::object>{texts.customer(),
                                        [walkIn](const json::object &row) {
                                            const QString name = listNameOf(row, "contact");
                                            auto *label = new ElidedLabel(name.isEmpty() ? walkIn : name);
                                            label->setFont(AppText::font(13, 500));
                                            return label;
                                        },
                                        3}
            << DeskColumn<json::object>{texts.cashier(),
                                        [](const json::object &row) { return listCellText(listNameOf(row, "user"), false); }, 2}
            << DeskColumn<json::object>{texts.total(),
                                        [](const json::object &row) {
                                            return listCellText(Fmt::money(Fmt::toDouble(Json::find(row, "total"))), true,
                                                                Qt::AlignTrailing | Qt::AlignVCenter);
                                        },
                                        2, true}
            << DeskColumn<json::object>{texts.status(),
                                        [&l10n, cancelled](const json::object &row) {
                                            // Cancellation comes before the payment status, as in
                                            // the invoice view, though the chip here is slate
                                            // instead of red.
                                            if (InvoiceRules::readsCancelled(row))
                                                return listCellChip(cancelled, AppColors::Tone::slate);
                                            const json::value *status = Json::find(row, "payment_status");
                                            const std::optional<QString> key = status && !status->is_null()
                                                                                   ? std::optional<QString>(Json::text(*status))
                                                                                   : std::nullopt;
                                            return listCellChip(InvoiceLabels::paymentStatus(l10n, key), paymentStatusColor(key));
                                        },
                                        2, false, true, statusRoom};
    // Keeps the current headings in column order. This has to happen before `columns` is moved
    // into the table's parameters below.
    m_columns.clear();
    for (const DeskColumn<json::object> &column : columns)
        m_columns << column.label;

    EmptyState::Params empty;
    empty.icon = AppIcons::receipt;
    empty.title = texts.nothingYet();
    empty.message = texts.nothingYetBody();
    if (m_canSell) {
        auto *open = new QPushButton(AppIcons::icon(AppIcons::pointOfSale, AppColors::white), texts.openCashier());
        open->setObjectName(QStringLiteral("openCashier"));
        AppButtons::confirm(open);
        connect(open, &QPushButton::clicked, this, [this] { Nav::go(this, Paths::of(Paths::kPos)); });
        empty.action = open;
    }

    DeskPagedTable<json::object>::Params params;
    params.columns = std::move(columns);
    params.onTap = [this](const json::object &row) { select(row); };
    // Rows are compared by id, not by object, so the mark stays on the same invoice when a refresh
    // brings new row objects.
    params.isSelected = [this](const json::object &row) {
        return m_selected && Json::integer(*m_selected, "id") == Json::integer(row, "id");
    };
    params.empty = new EmptyState(empty);
    params.onEscape = [this] { select(std::nullopt); };
    // The old table is taken out of the slot and hidden at once, since removing a widget from a
    // layout leaves it visible. Its deletion waits for the event loop, so code of the old table
    // that is still running can finish.
    if (m_table) {
        m_tableSlot->removeWidget(m_table);
        m_table->hide();
        m_table->deleteLater();
    }
    m_table = new DeskPagedTable<json::object>(*m_list, std::move(params));
    m_tableSlot->addWidget(m_table);
}

void InvoicesPage::select(const std::optional<json::object> &invoice)
{
    // Compared before m_selected is overwritten; one line later the answer would be yes for any
    // invoice.
    const bool same = invoice && m_selected && Json::integer(*invoice, "id") == Json::integer(*m_selected, "id");
    m_selected = invoice;
    // The same test as in buildTable(), handed over again now that m_selected has changed. It
    // reads the member when called, so it keeps no copy of the selection.
    if (m_table)
        m_table->table()->setIsSelected([this](const json::object &row) {
            return m_selected && Json::integer(*m_selected, "id") == Json::integer(row, "id");
        });
    if (!invoice) {
        m_desk->setPanel(nullptr);
        return;
    }
    // Choosing the invoice that is already open keeps its panel and whatever it has loaded. If the
    // panel is absent, a new one is made even for the same invoice.
    if (same && panel())
        return;
    // Closing from the panel comes back through select(), so the row mark is cleared along with
    // it. A change reported by the panel refreshes the list only; the selection and the panel stay
    // as they are.
    m_desk->setPanel(new InvoicePanel(
        Json::integer(*invoice, "id"), m_client, [this] { select(std::nullopt); },
        [this] { Uncaught::detach(m_list->refresh()); }));
}

QCoro::Task<> InvoicesPage::startReturn()
{
    // The page can be destroyed while the coroutine waits for the pushed route, and the QPointer
    // then turns null. `this` must not be used after the co_await until that has been checked.
    QPointer<InvoicesPage> self(this);
    const std::optional<bool> saved = co_await Nav::pushFor<bool>(
        this, Paths::of(Paths::kInvoiceFinder) + QStringLiteral("?") + QLatin1String(Paths::kReturnQuery) + QStringLiteral("=1"));
    // Leaving without a result gives nullopt, which counts as not saved. The closed test stands
    // before the refresh, so m_list is reached only through a page that is still there.
    if (saved.value_or(false) && !Layers::isClosed(self))
        co_await m_list->refresh();
}
