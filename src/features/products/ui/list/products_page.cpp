/*
 * Runs the products list screen: a toolbar, a row of figures, a paged table and a side panel. The
 * page owns the list state and hands it by reference to the view, which passes it on to the
 * toolbar, the figures, the table and the menu. Control goes one way: search, category, segment,
 * sort and the scanner set filters on that state, and the figures watch it for changes. The state
 * must therefore outlive the view, and it is kept when the view is built again. Work that waits is
 * detached and checks that its widget still exists before touching it.
 */
#include "features/products/ui/list/products_page.h"

#include "core/auth/session.h"
#include "core/errors/platform_errors.h"
#include "core/network/api_client.h"
#include "core/routing/paths.h"
#include "core/services/app_services.h"
#include "core/store/store_profile.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/utils/fmt.h"
#include "core/utils/json.h"
#include "core/widgets/context.h"
#include "core/widgets/desk/desk_page.h"
#include "core/widgets/desk/desk_paged_table.h"
#include "core/widgets/desk/desk_stat.h"
#include "core/widgets/desk/desk_toolbar.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/hardware_scanner_listener.h"
#include "core/widgets/layers.h"
#include "core/errors/uncaught.h"
#include "core/widgets/lists/on_shown.h"
#include "core/widgets/lists/search_field.h"
#include "core/widgets/navigation.h"
#include "core/widgets/script_name.h"
#include "core/widgets/segmented_choice.h"
#include "core/widgets/status_chip.h"
#include "features/products/data/catalog_store.h"
#include "features/products/data/label_job.h"
#include "features/products/data/products_list_rules.h"
#include "features/products/ui/form/lookup_dropdown.h"
#include "features/products/ui/labels/label_dialog.h"
#include "features/products/ui/list/product_panel.h"
#include "features/products/ui/list/products_menu.h"
#include "features/products/ui/list/texts.h"
#include "features/products/ui/product_thumb.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace {

constexpr int kCategoryWidth = 200;
constexpr int kSearchMinWidth = 220;
constexpr int kTableMinHeight = 240;
constexpr int kThumbSize = 36;
constexpr QColor kTeal = AppColors::rgb(0x13928C);

// Every language other than English takes the Arabic words, because a store profile is read here
// for just those two.
bool productsPageArabic(const QWidget *context)
{
    return l10nOf(context).language() != AppLocalizations::Language::English;
}

// The noun depends on the kind of store in the session; without a session the profile is asked for
// with a null pointer. The session is kept in a local so that the pointer stays valid until the
// noun is copied out.
QString productsNoun(const QWidget *context)
{
    std::optional<Session> session;
    try {
        session = sessionOf(context);
    } catch (const NoActiveSession &) {
    }
    const StoreProfile &profile = StoreProfile::of(session ? &*session : nullptr);
    return productsPageArabic(context) ? profile.itemsAr : profile.itemsEn;
}

QList<qint64> productsBranch(const QWidget *context)
{
    try {
        return sessionOf(context).branchWarehouseIds();
    } catch (const NoActiveSession &) {
        return {};
    }
}

} // namespace

// --- toolbar -------------------------------------------------------------------------------

ProductsToolbar::ProductsToolbar(PagedCubit<Product> &cubit, CatalogStore &catalog, Clock *clock, QWidget *parent)
    : QWidget(parent), m_cubit(cubit)
{
    // The parent is preferred because it is already in the screen tree, where the language is
    // looked up.
    const ProductsListTexts t(l10nOf(parent ? parent : this));
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(12);
    m_grid->setVerticalSpacing(8);

    // Each change reported by the field replaces the "search" filter of the shared list state; the
    // toolbar keeps no copy of the text.
    m_search = new SearchField({.onChanged = [this](const QString &text) { Uncaught::detach(m_cubit.setFilter(QStringLiteral("search"), Json::jval(text))); },
                                .hint = t.listSearchHint(),
                                .autofocus = false,
                                .clock = clock});
    m_search->setMinimumWidth(kSearchMinWidth);

    m_categories = new QComboBox;
    m_categories->setObjectName(QStringLiteral("categoryFilter"));
    m_categories->setFixedWidth(kCategoryWidth);
    m_categories->setAccessibleName(t.listCategory());
    m_categories->setToolTip(t.listCategory());
    // This first entry carries no data, and that is how the handler below tells it from a real
    // category: an invalid QVariant becomes a null filter value.
    m_categories->addItem(t.listAllCategories());
    // The activated signal comes from the user's choice alone, so setting the index in code, as
    // loadCategories() does, starts no new filtering.
    connect(m_categories, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_categories->itemData(index);
        Uncaught::detach(m_cubit.setFilter(QStringLiteral("category_id"), id.isValid() ? json::value(id.toLongLong()) : json::value(nullptr)));
    });
    // A QCoro task runs at once up to its first wait, so the combo box must exist before this
    // call. Until the categories arrive the box offers just its first entry.
    Uncaught::detach(loadCategories(catalog));

    m_segments = new SegmentedChoice({{QStringLiteral("all"), t.listAll()},
                                      {QStringLiteral("low_stock"), t.listLowStock()},
                                      {QStringLiteral("favorites"), t.listFavorites()},
                                      {QStringLiteral("inactive"), t.listInactive()}},
                                     m_segment);
    m_segments->setObjectName(QStringLiteral("segments"));
    m_segments->setCheckMark(false);
    connect(m_segments, &SegmentedChoice::chosen, this, [this](const QString &value) { chooseSegment(value); });

    m_sort = new QToolButton;
    m_sort->setObjectName(QStringLiteral("sortMenu"));
    m_sort->setIcon(AppIcons::icon(AppIcons::sort, AppColors::slate));
    m_sort->setToolTip(t.listSortBy());
    m_sort->setAccessibleName(t.listSortBy());
    AppButtons::icon(m_sort);
    m_sort->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(m_sort);
    const QStringList labels = {t.listSortName() + QStringLiteral(" ↑"), t.listSortPrice() + QStringLiteral(" ↓"),
                                t.listSortPrice() + QStringLiteral(" ↑"), t.listNewest(), t.listOldest()};
    // Labels and values are paired by position: the second label, price with a down arrow, must
    // belong to the second sort value. A value added to the rules needs a label at the same place,
    // or labels.at(i) runs past the end.
    const QStringList values = ProductsListRules::sortValues();
    for (int i = 0; i < values.size(); ++i) {
        QAction *action = menu->addAction(labels.at(i));
        action->setObjectName(values.at(i));
        const QString value = values.at(i);
        connect(action, &QAction::triggered, this, [this, value] { chooseSort(value); });
    }
    m_sort->setMenu(menu);
    m_sort->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    // Called last because it reads the size hints of all the parts made above.
    arrange();
}

// Puts the four parts on one row or two. With segments 300 wide and a sort button of 40, one row
// needs 220 + 200 + 300 + 40 + 3 × 12 = 796 pixels, so a toolbar of 700 wraps and one of 800 does
// not.
void ProductsToolbar::arrange()
{
    // One row while everything fits at its natural width; else the segments take a row of
    // their own under the search, so that neither is cut to a few letters.
    const int oneRow = kSearchMinWidth + kCategoryWidth + m_segments->sizeHint().width() + m_sort->sizeHint().width()
                       + 3 * m_grid->horizontalSpacing();
    const bool wrap = width() > 0 && width() < oneRow;
    // Resizing calls this again and again; the grid is touched only when the answer flips. The
    // optional is empty at first, so the first call always lays the parts out.
    if (m_wrapped.has_value() && *m_wrapped == wrap)
        return;
    m_wrapped = wrap;
    // Removing takes the parts out of the grid without deleting them, so their state survives the
    // move to other cells.
    for (QWidget *w : {static_cast<QWidget *>(m_search), static_cast<QWidget *>(m_categories),
                       static_cast<QWidget *>(m_segments), static_cast<QWidget *>(m_sort)})
        m_grid->removeWidget(w);
    // Stretch belongs to the grid columns, not to the parts, so what the former arrangement set
    // must be cleared.
    for (int c = 0; c < 4; ++c)
        m_grid->setColumnStretch(c, 0);
    // On one row the segments keep their natural width: the search takes what is left.
    m_segments->setMinimumWidth(wrap ? 0 : m_segments->sizeHint().width());
    m_grid->addWidget(m_search, 0, 0);
    m_grid->addWidget(m_categories, 0, 1);
    if (wrap) {
        m_grid->addWidget(m_sort, 0, 2);
        // The second row spans the three columns used by the search, the categories and the sort
        // button.
        m_grid->addWidget(m_segments, 1, 0, 1, 3);
        m_grid->setColumnStretch(0, 1);
    } else {
        m_grid->addWidget(m_segments, 0, 2);
        m_grid->addWidget(m_sort, 0, 3);
        m_grid->setColumnStretch(0, 3);
        m_grid->setColumnStretch(2, 2);
    }
}

void ProductsToolbar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

// Fills the category box from the local catalogue, then marks the category that the list is
// already filtered by.
QCoro::Task<> ProductsToolbar::loadCategories(CatalogStore &catalog)
{
    QPointer<ProductsToolbar> self(this);
    QList<json::object> categories;
    try {
        QCoro::Task<QList<json::object>> reading = catalog.categories();
        categories = co_await std::move(reading);
    } catch (...) {
        // Without the local categories the filter offers "All categories" alone.
    }
    // The toolbar may have been destroyed during the wait; members are touched only after this
    // check.
    if (!self)
        co_return;
    // Names are compared by the rules of the user's locale, not by character code.
    std::sort(categories.begin(), categories.end(), [](const json::object &a, const json::object &b) {
        return Json::text(a, "name").localeAwareCompare(Json::text(b, "name")) < 0;
    });
    for (const json::object &category : std::as_const(categories)) {
        // A category without an id is left out: as an entry without data it would act as "All
        // categories".
        const std::optional<qint64> id = Json::intOpt(category, "id");
        if (!id)
            continue;
        m_categories->addItem(LookupDropdown::itemIcon(category), Json::text(category, "name"), *id);
    }
    // The list state can be older than this toolbar and already hold a category. One that is not
    // in the box gives -1 from findData, which max turns into 0, the "All categories" entry.
    const std::optional<qint64> current = Json::intOpt(Json::find(m_cubit.state().filters, "category_id"));
    if (current)
        m_categories->setCurrentIndex(std::max(0, m_categories->findData(*current)));
}

// Sets the mark as well as the filters, so a call from code shows the same as a click. The
// segment's filters go in through one call, which keeps them together.
void ProductsToolbar::chooseSegment(const QString &segment)
{
    m_segment = segment;
    m_segments->setValue(segment);
    Uncaught::detach(m_cubit.setFilters(ProductsListRules::segmentFilters(segment)));
}

void ProductsToolbar::chooseSort(const QString &value)
{
    Uncaught::detach(m_cubit.setFilters(ProductsListRules::sortFilters(value)));
}

// --- stats ---------------------------------------------------------------------------------

ProductsStats::ProductsStats(PagedCubit<Product> &cubit, ApiClient &api, bool seesCost, const QWidget *context,
                             QWidget *parent)
    : QWidget(parent), m_cubit(cubit), m_api(api), m_seesCost(seesCost), m_context(context)
{
    setObjectName(QStringLiteral("productsStats"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // The list's total comes from the shared state, so a change there redraws the cards; the other
    // figures come from the requests in load().
    watch(&cubit, this, [this] { rebuild(); });
    load();
}

// Reads back the texts that rebuild() stored on the cards as properties.
QStringList ProductsStats::values() const
{
    QStringList out;
    for (QWidget *card : m_cards)
        out << card->property("statValue").toString();
    return out;
}

// Works out the wanted cards from the figures at hand and replaces the row only when a text
// differs. It is called after each figure arrives, so it must cope with some of them missing.
void ProductsStats::rebuild()
{
    // The context is held through a QPointer; when it is gone the row looks up its texts from its
    // own place in the tree.
    const QWidget *context = m_context ? m_context.data() : this;
    const ProductsListTexts t(l10nOf(context));
    const auto &page = m_cubit.state().page;
    // A figure the service did not give reads as unknown, never as a count or amount of 0.
    const QString unknown = QStringLiteral("—");
    // An error counts here only while there is no page: after a failed reload the total of the
    // page still held stays on the card.
    const bool listFailed = !page && m_cubit.state().error;
    // A known figure is shown even if a later request failed. An unknown one reads as a dash after
    // a failure, and as an amount of 0 while the first reply is still awaited.
    const auto amount = [&](const std::optional<double> &value) {
        return !value && m_valueFailed ? unknown : Fmt::money(value.value_or(0));
    };
    struct Card
    {
        char16_t icon;
        QString label;
        QString value;
        QColor color;
    };
    QList<Card> cards = {
        {AppIcons::inventory, productsNoun(context), listFailed ? unknown : QString::number(page ? page->total : 0),
         kTeal},
        {AppIcons::warning, t.listRunningLow(), m_lowStock ? QString::number(*m_lowStock) : unknown, AppColors::red},
    };
    if (m_seesCost) {
        cards.append({AppIcons::savings, t.listAtCost(), amount(m_costValue), kTeal});
        cards.append({AppIcons::trendingUp, t.listExpectedProfit(), amount(m_profit), AppColors::Tone::green});
    }
    // The same cards stay while only their figures change: a reload does not flash the row.
    bool same = m_cards.size() == cards.size();
    // Cards are compared by value and label. A different number of cards already makes `same`
    // false, so the loop never reads past the shorter list.
    for (int i = 0; same && i < cards.size(); ++i)
        same = m_cards.at(i)->property("statValue").toString() == cards.at(i).value
               && m_cards.at(i)->property("statLabel").toString() == cards.at(i).label;
    if (same)
        return;
    // Deleting a card at once also takes it out of the layout, so old and new cards never stand
    // side by side.
    for (QWidget *card : std::as_const(m_cards))
        delete card;
    m_cards.clear();
    for (const Card &c : cards) {
        auto *stat = new DeskStat({.icon = c.icon, .label = c.label, .value = c.value, .color = c.color});
        // The plain texts are kept on the card for the comparison at the next rebuild and for
        // values().
        stat->setProperty("statValue", c.value);
        stat->setProperty("statLabel", c.label);
        layout()->addWidget(stat);
        m_cards.append(stat);
    }
}

// Sends two requests that do not wait for each other, so one failing or being slow does not hold
// back the other's card. It may be called again at any time; figures already known stay until new
// ones replace them.
void ProductsStats::load()
{
    // Either figure failing keeps what the card showed before.
    if (m_seesCost) {
        // Without the right to see costs this request is not sent at all. The lambda takes its
        // values as parameters because they must live in the coroutine's frame after the lambda
        // itself is gone.
        Uncaught::detach([](QPointer<ProductsStats> self, ApiClient *api) -> QCoro::Task<> {
            try {
                QCoro::Task<json::object> asking = api->get(QStringLiteral("/reports/stock_value"));
                const json::object reply = co_await std::move(asking);
                if (!self)
                    co_return;
                const json::object *data = Json::objectAt(reply, "data");
                // Thrown to reach the handler below, so a reply without figures is treated just
                // like a failed request.
                if (!data)
                    throw DataFormatError(QStringLiteral("the stock value reply carries no figures"));
                self->m_costValue = Fmt::toDouble(Json::find(*data, "cost_value"));
                self->m_profit = Fmt::toDouble(Json::find(*data, "expected_profit"));
                self->rebuild();
            } catch (...) {
                // The flag matters only while no amount is known, so one redraw at the first
                // failure is enough; further failures change nothing on the cards.
                if (self && !self->m_valueFailed) {
                    self->m_valueFailed = true;
                    self->rebuild();
                }
            }
        }(this, &m_api));
    }
    Uncaught::detach([](QPointer<ProductsStats> self, ApiClient *api) -> QCoro::Task<> {
        try {
            // Only the total in the reply's "meta" is wanted, so a page of one product is asked
            // for: with 37 low products the reply carries one product and a total of 37.
            QCoro::Task<json::object> asking =
                api->get(QStringLiteral("/products"), json::object{{"low_stock", true}, {"per_page", 1}});
            const json::object reply = co_await std::move(asking);
            if (!self)
                co_return;
            const json::object *meta = Json::objectAt(reply, "meta");
            // A reply without "meta" leaves the former count, or the dash if there was none.
            if (!meta)
                co_return;
            self->m_lowStock = Fmt::toInt(Json::find(*meta, "total"));
            self->rebuild();
        } catch (...) {
        }
    }(this, &m_api));
}

// --- view ----------------------------------------------------------------------------------

ProductsView::ProductsView(AppServices &services, PagedCubit<Product> &cubit, ProductsApi api, QWidget *parent)
    : QWidget(parent), m_services(services), m_cubit(cubit)
{
    setObjectName(QStringLiteral("productsView"));
    // Built once the view is in the screen tree: its texts, rights and nouns come from there.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_menu = new ProductsMenu(cubit, api);
    // Deferred building needs the tree; the page puts the view in it before showing it, so
    // the parts are made at once from the parent the page gives.
    const QWidget *context = parent ? parent : this;
    const ProductsListTexts t(l10nOf(context));
    const bool seesCost = can(context, QStringLiteral("products.view_cost"));

    QList<DeskColumn<Product>> columns;
    columns.append({t.listProductName(),
                    [](const Product &p) -> QWidget * {
                        auto *cell = new QWidget;
                        auto *row = new QHBoxLayout(cell);
                        row->setContentsMargins(0, 0, 0, 0);
                        row->setSpacing(10);
                        row->addWidget(new ProductThumb(p, kThumbSize));
                        auto *name = new ElidedLabel(p.displayName());
                        name->setFont(AppText::font(14, 700));
                        row->addWidget(name, 1);
                        return cell;
                    },
                    5});
    columns.append({t.listBarcode(),
                    [](const Product &p) -> QWidget * {
                        // The cell falls back in steps: the main barcode, then the SKU, then a
                        // dash, so it is never blank.
                        QString code = p.mainBarcode().value_or(QString());
                        if (code.isEmpty())
                            code = p.sku().value_or(QString());
                        if (code.isEmpty())
                            code = QStringLiteral("—");
                        auto *label = new ElidedLabel(code);
                        label->setTextColor(AppColors::muted);
                        return label;
                    },
                    3});
    columns.append({t.listSellingPrice(),
                    [](const Product &p) -> QWidget * {
                        auto *label = new QLabel(Fmt::money(p.value(ProductKey::sellPrice).toDouble()));
                        label->setFont(AppText::font(14, 600));
                        label->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
                        return label;
                    },
                    2, true});
    if (seesCost)
        columns.append({t.listCostPrice(),
                        [](const Product &p) -> QWidget * {
                            return DeskCell::text(Fmt::money(p.value(ProductKey::costPrice).toDouble()));
                        },
                        2, true});
    // The stock cell needs the session's branch, so unlike the cells built from the product alone
    // it goes through a method of the view.
    columns.append({t.listStock(), [this](const Product &p) { return buildStockCell(p); }, 2, true});
    // The text is captured by value because cells are built after this constructor, and its local
    // texts, are gone.
    const QString stickerTip = t.listPrintLabels();
    columns.append({t.listSticker(),
                    [this, stickerTip](const Product &p) -> QWidget * {
                        auto *button = new QToolButton;
                        button->setObjectName(QStringLiteral("sticker"));
                        button->setIcon(AppIcons::icon(AppIcons::qrCode, AppColors::slate));
                        button->setToolTip(stickerTip);
                        button->setAccessibleName(stickerTip);
                        button->setCursor(Qt::PointingHandCursor);
                        AppButtons::icon(button);
                        // The product is captured by value: the click comes long after the
                        // reference given to the cell builder has ended.
                        connect(button, &QToolButton::clicked, this, [this, p] { Uncaught::detach(showLabelDialog(this, {LabelJob{p, 1}})); });
                        return button;
                    },
                    1, false, true});
    const QString active = t.listActive();
    const QString inactive = t.listInactive();
    columns.append({t.listStatus(),
                    [active, inactive](const Product &p) -> QWidget * {
                        return p.isActive() ? new StatusChip(active, AppColors::Tone::green)
                                            : new StatusChip(inactive, AppColors::Tone::slate);
                    },
                    2, false, true});

    // This button is separate from the one in the page header, since a widget can sit in one place
    // only. Without the right to create products there is none in either place.
    auto *empty = new EmptyState({.icon = AppIcons::inventory,
                                  .title = t.listEmptyTitle(),
                                  .message = t.listEmptyMessage(),
                                  .action = can(context, QStringLiteral("products.create")) ? addButton() : nullptr});
    // Rows are matched to the selection by product id, so the mark survives a reload that brings
    // new copies of the same products.
    m_table = new DeskPagedTable<Product>(
        cubit, {.columns = columns,
                .onTap = [this](const Product &p) { select(p); },
                .isSelected = [this](const Product &p) { return m_selected && m_selected->id() == p.id(); },
                .empty = empty,
                .onEscape =
                    [this] {
                        if (!m_selected)
                            return;
                        const auto &page = m_cubit.state().page;
                        if (!page)
                            return;
                        // Escape closes the panel only if its product is on the page now loaded;
                        // when a filter or another page has moved it out of the list, the panel
                        // stays.
                        for (const Product &p : page->data)
                            if (p.id() == m_selected->id()) {
                                select(std::nullopt);
                                // Leaving at once is required: select() has just emptied
                                // m_selected, which the loop's condition would read again.
                                return;
                            }
                    }});

    // The rows scroll: a short window keeps its size and shows fewer of them.
    m_table->setMinimumHeight(kTableMinHeight);
    // The view is passed as parent so that the toolbar can look up its texts while it is being
    // built.
    m_toolbar = new ProductsToolbar(cubit, *services.catalog, services.clock.get(), this);
    // The figures are made without a parent, so they get the context to find language and nouns
    // before they are placed in the tree.
    m_stats = new ProductsStats(cubit, *services.api, seesCost, context);
    // The figures load themselves once when made; the holder is given a callback for loading them
    // again.
    m_statsHolder = new OnShown(m_stats, [this] { m_stats->load(); }, services.clock.get());

    QList<QWidget *> actions{m_menu};
    if (can(context, QStringLiteral("products.create")))
        actions.append(addButton());

    m_desk = new DeskPage({.icon = AppIcons::inventory,
                           .title = productsNoun(context),
                           .subtitle = t.listCategories() + QStringLiteral(" • ") + t.listBarcodes() + QStringLiteral(" • ")
                                       + t.listSizesColors(),
                           .actions = actions,
                           .stats = {m_statsHolder},
                           .toolbar = new DeskToolbar(m_toolbar),
                           .body = m_table});
    column->addWidget(m_desk);

    // A scanned code ends in the same "search" filter that the toolbar's field sets.
    m_scanner = new HardwareScannerListener(this, [this](const QString &code) { scanned(code); }, 4,
                                            std::chrono::milliseconds(60), services.clock.get());
}

// Makes a new button at each call, as it is used for both the page header and the empty state. Its
// words come from the store's profile, so they match the kind of goods sold.
QWidget *ProductsView::addButton()
{
    const QWidget *context = parentWidget() ? parentWidget() : this;
    std::optional<Session> session;
    try {
        session = sessionOf(context);
    } catch (const NoActiveSession &) {
    }
    const StoreProfile &profile = StoreProfile::of(session ? &*session : nullptr);
    auto *button = new QPushButton(AppIcons::icon(AppIcons::add, Qt::white), profile.add(productsPageArabic(context)));
    ScriptName::set(button, QStringLiteral("addProduct"));
    AppButtons::confirm(button);
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QPushButton::clicked, this, [this] { Uncaught::detach(openForm(std::nullopt)); });
    return button;
}

// Untracked or endless stock, as the rules report it, shows the infinity sign before any low level
// is looked at. Low stock gets a red chip, other stock a plain figure.
QWidget *ProductsView::buildStockCell(const Product &product)
{
    const ProductsListRules::StockFigure figure = ProductsListRules::stockFigure(product, productsBranch(this));
    QWidget *cell = nullptr;
    if (figure.infinite) {
        cell = DeskCell::text(QStringLiteral("∞"));
    } else if (figure.low) {
        auto *holder = new QWidget;
        auto *row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        // The stretch pushes the chip to the trailing side of the cell instead of letting it fill
        // the width.
        row->addStretch(1);
        row->addWidget(new StatusChip(Fmt::qty(figure.quantity), AppColors::red));
        cell = holder;
    } else {
        cell = DeskCell::text(Fmt::qty(figure.quantity));
    }
    cell->setObjectName(figure.low ? QStringLiteral("stockLow") : QStringLiteral("stock"));
    return cell;
}

// The one place that changes the selection, so the marked row and the side panel stay in step. An
// empty product clears both.
void ProductsView::select(const std::optional<Product> &product)
{
    // The selection must be stored before the table is refreshed, because the table asks
    // isSelected, which reads this member.
    m_selected = product;
    if (m_table)
        m_table->table()->refreshSelection();
    if (!product) {
        m_desk->setPanel(nullptr);
        return;
    }
    // The id is copied out because the edit callback outlives the reference passed in.
    const qint64 id = product->id();
    m_desk->setPanel(new ProductPanel(
        *product, [this] { select(std::nullopt); }, [this, id] { Uncaught::detach(openForm(id)); }, this));
}

// Blanks around the code, such as a line end sent by the scanner, are cut so that they do not
// become part of the search.
void ProductsView::scanned(const QString &code)
{
    Uncaught::detach(m_cubit.setFilter(QStringLiteral("search"), Json::jval(code.trimmed())));
}

// Opens the form for an existing product, or for a new one when no id is given, and waits until it
// closes. With id 42 the path is the product path with "id" filled in as 42.
QCoro::Task<> ProductsView::openForm(std::optional<qint64> id)
{
    QPointer<ProductsView> self(this);
    const QString path = id ? Paths::fill(Paths::kProduct, {{QStringLiteral("id"), QString::number(*id)}})
                            : Paths::of(Paths::kProductNew);
    QCoro::Task<std::optional<bool>> waiting = Nav::pushFor<bool>(this, path);
    const std::optional<bool> saved = co_await std::move(waiting);
    // Both an empty result and false mean that nothing was saved, and then the panel and the list
    // stay as they are.
    if (saved != true || Layers::isClosed(self))
        co_return;
    // The panel holds a copy of the product from before the save, so it is closed before the list
    // is read again.
    self->select(std::nullopt);
    co_await self->m_cubit.refresh();
}

// --- page ----------------------------------------------------------------------------------

ProductsPage::ProductsPage(AppServices &services, QWidget *parent)
    : BuiltWhenShown(parent), m_services(services), m_api(*services.api, *services.catalog)
{
    setObjectName(QStringLiteral("productsPage"));
    // The fetch function keeps its own copy of the API object, and is mutable because the copy is
    // called through a non-const method or may be.
    ProductsApi api = m_api;
    m_cubit = std::make_unique<PagedCubit<Product>>(
        [api](int page, int perPage, json::object filters) mutable { return api.page(page, perPage, std::move(filters)); });
    // The first page is asked for at construction, before any view exists, so the list can already
    // be on its way when the screen is built.
    Uncaught::detach(m_cubit->load(1));
}

// Members are destroyed before QWidget deletes its children, so without an explicit delete the
// view would for a moment hold a reference to a list state that is gone.
ProductsPage::~ProductsPage()
{
    // The view reads the list state: it goes first.
    delete m_holder;
}

// Can run more than once: the former view is dropped, while the list state, with its filters and
// loaded page, carries over to the new one.
void ProductsPage::build()
{
    delete m_holder;
    // The page is given as parent at once because the view's constructor takes texts and rights
    // from it.
    m_view = new ProductsView(m_services, *m_cubit, m_api, this);
    PagedCubit<Product> *cubit = m_cubit.get();
    // The callback holds a plain pointer to the list state, which is valid because the destructor
    // deletes the holder first.
    m_holder = new OnShown(m_view, [cubit] { Uncaught::detach(cubit->refresh()); }, m_services.clock.get());
    layout()->addWidget(m_holder);
}
