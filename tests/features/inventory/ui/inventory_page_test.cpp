// The inventory screen over the fake service: who sees which new-document button, and what each
// of the four lists asks the service for.

#include "../../pos/ui/pos_page_fixture.h"

#include "core/widgets/desk/desk_tabs_page.h"
#include "core/widgets/desk/desk_top_bar.h"
#include "core/widgets/lists/api_paged_list.h"
#include "core/widgets/lists/chips.h"
#include "core/widgets/lists/choice_chip.h"
#include "core/widgets/lists/date_range_bar.h"
#include "core/widgets/lists/search_field.h"
#include "core/widgets/lists/sort_menu.h"
#include "core/widgets/status_chip.h"
#include "features/inventory/ui/inventory_page.h"
#include "features/inventory/ui/stock_lists.h"
#include "list_routes.h"

#include <QPushButton>
#include <QTabBar>

using TestSupport::await;

// Puts the inventory page into a window on top of the services, clock and fake server that
// PosPageTest prepares. The helpers work on the page last opened, so openInventory() has to come
// before actionNames() and listAt(), and signIn() before that where rights matter.
class InventoryPageTest : public PosPageTest
{
protected:
    // Applies the theme, makes a new window, attaches the services to it and only then builds the
    // page inside. Assigning the new window destroys the previous one, so pointers into an earlier
    // page must not be used after a second call.
    InventoryPage *openInventory(const QLocale &locale = TestUi::english(), QSize size = {1024, 768})
    {
        AppTheme::apply(locale.language() == QLocale::English);
        window = TestUi::window(locale, size);
        new AppScope(window.get(), &services, cubit.get(), nullptr, nullptr);
        auto *box = new QVBoxLayout(window.get());
        box->setContentsMargins(0, 0, 0, 0);
        inventory = new InventoryPage(*services.api, clock.get(), window.get());
        box->addWidget(inventory);
        inventory->show();
        settle();
        return inventory;
    }

    // Collects only buttons that have an object name; others in the top bar are skipped. The order
    // is that of the widget tree, so callers sort before comparing.
    QStringList actionNames() const
    {
        QStringList names;
        for (QPushButton *button : inventory->tabs()->topBar()->findChildren<QPushButton *>())
            if (!button->objectName().isEmpty())
                names << button->objectName();
        return names;
    }

    // Switches the tab first, because the search covers only the current body. The result is null
    // when that body holds no StockList, so callers should check it.
    StockList *listAt(int tab)
    {
        inventory->tabs()->tabBar()->setCurrentIndex(tab);
        settle();
        return inventory->tabs()->currentBody()->findChild<StockList *>();
    }

    // Not owned here: the window is its parent and deletes it.
    InventoryPage *inventory = nullptr;
};

TEST_F(InventoryPageTest, NewDocumentButtonsFollowTheirRights)
{
    struct Case
    {
        const char *name;
        // Rights taken away from the user at sign-in; an empty list leaves both in place.
        QStringList without;
        QStringList buttons;
    };
    // One right, inventory.adjust, governs both the adjustment and the count button, while
    // inventory.transfer governs the transfer button alone.
    const QList<Case> cases{
        {"both rights", {}, {"newTransfer", "newAdjustment", "newCount"}},
        {"adjust only", {"inventory.transfer"}, {"newAdjustment", "newCount"}},
        {"transfer only", {"inventory.adjust"}, {"newTransfer"}},
        {"neither", {"inventory.transfer", "inventory.adjust"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp() once, so each case tears that down and starts
        // again with a clean sign-in and window. The last SetUp() is matched by the framework's
        // own TearDown().
        TearDown();
        SetUp();
        signIn(c.without);
        openInventory();
        QStringList shown = actionNames();
        shown.sort();
        QStringList wanted = c.buttons;
        wanted.sort();
        EXPECT_EQ(shown, wanted);
        EXPECT_EQ(inventory->tabs()->tabBar()->count(), 4) << "the tabs are shown to everyone";
    }
}

TEST_F(InventoryPageTest, EachListAsksItsOwnPathWithItsOwnFilters)
{
    struct Case
    {
        QString path;
        QString hint; // empty: the kit's default
        // Sort key, label shown in the menu, and whether it sorts ascending. The order of the
        // options is compared too.
        QList<std::tuple<QString, QString, bool>> sorts;
        QStringList chips;
        bool dates;
    };
    // The cases must stay in tab order, since the index of a case is also the tab that listAt()
    // opens.
    const QList<Case> cases{
        {QStringLiteral("/stock"), {},
         {{"quantity", "Quantity", true}, {"updated_at", "Date", false}}, {"All", "Low stock"}, false},
        {QStringLiteral("/stock/movements"), QStringLiteral("Search by product, SKU or note"),
         {{"created_at", "Date", false}, {"quantity", "Quantity", false}}, {}, true},
        {QStringLiteral("/stock/expiring"), QStringLiteral("Search by product or batch"),
         {{"expires_at", "Expires on", true}, {"quantity", "Quantity", false}}, {}, false},
        {QStringLiteral("/stock/documents"), QStringLiteral("Search by number, reason or warehouse"),
         {{"created_at", "Date", false}, {"number", "Number", false}},
         {"All", "Transfer between warehouses", "Adjustment (damage / loss)", "Opening balance"}, true},
    };
    signIn();
    openInventory();
    for (int tab = 0; tab < cases.size(); ++tab) {
        const Case &c = cases[tab];
        SCOPED_TRACE(c.path.toStdString());
        StockList *list = listAt(tab);
        ASSERT_TRUE(list);
        // The request is sent asynchronously after the tab is shown, so wait for it before looking
        // at its query.
        ASSERT_TRUE(until([&] { return !server->requestsTo("GET", c.path).isEmpty(); }));
        const QList<FakeApi::Request> asked = server->requestsTo("GET", c.path);
        // The first request may carry only paging keys; anything else would mean that a list
        // starts out already filtered.
        for (const auto &[key, value] : asked.first().query)
            EXPECT_TRUE(key == QLatin1String("page") || key == QLatin1String("per_page"))
                << "no filter at first: " << key.toStdString();
        ListToolbar *toolbar = list->list()->toolbar();
        ASSERT_TRUE(toolbar);
        if (!c.hint.isEmpty()) {
            EXPECT_EQ(toolbar->searchField()->edit()->placeholderText(), c.hint);
        }
        QList<std::tuple<QString, QString, bool>> sorts;
        for (const SortOption &option : toolbar->sortMenu()->options())
            sorts.append({option.sort, option.label, option.ascending});
        EXPECT_EQ(sorts, c.sorts);
        QStringList chips;
        // A toolbar without chips returns null here, which leaves the list empty and equal to the
        // empty expectation of the movements and expiring cases.
        if (toolbar->chips())
            for (ChoiceChip *chip : toolbar->chips()->chips())
                chips << chip->text();
        EXPECT_EQ(chips, c.chips);
        // Only movements and documents have a date range; for the other two lists the bar must not
        // exist at all.
        EXPECT_EQ(toolbar->dateBar() != nullptr, c.dates);
    }
}

TEST_F(InventoryPageTest, LowStockKeepsTheRowsAtOrBelowTheirReorderLevel)
{
    signIn();
    // One product sits at its reorder level in the main warehouse.
    for (json::value &row : server->state().table("products"))
        if (Json::integer(row.as_object(), "id") == 30)
            row.as_object()["reorder_level"] = 1000000;
    // Opened only now, after the table was changed, so that the first load already sees product 30
    // with its very high reorder level. This gives the filter a row to find.
    openInventory();
    StockList *levels = listAt(0);
    // Wait for the first page before clicking, so that the filtered load starts from a finished
    // one.
    ASSERT_TRUE(until([&] { return levels->list() && levels->list()->cubit()->state().page.has_value(); }));
    // Index 1 is "Low stock"; index 0 is "All".
    levels->list()->toolbar()->chips()->chips().at(1)->click();
    // Either spelling of the flag in the query is accepted.
    ASSERT_TRUE(until([&] {
        const QList<std::pair<QString, QString>> query = FakeApi::ListControl::lastQuery(*server, "/stock");
        return query.contains({QStringLiteral("low"), QStringLiteral("true")})
            || query.contains({QStringLiteral("low"), QStringLiteral("1")});
    }));
    // The filter has to be in the state and loading finished, otherwise the rows of the unfiltered
    // first page could be checked by mistake. The page must also hold a row, or the loop below
    // would pass without comparing anything.
    ASSERT_TRUE(until([&] {
        const auto &state = levels->list()->cubit()->state();
        return !state.loading && state.page && !state.page->data.isEmpty() && state.filters.contains("low");
    }));
    for (const json::object &row : levels->list()->cubit()->state().page->data) {
        const json::object product = asMap(row.if_contains("product"));
        EXPECT_LE(Fmt::toDouble(row.if_contains("quantity")), Fmt::toDouble(product.if_contains("reorder_level")))
            << Json::text(product, "name").toStdString();
    }
}

// An expired batch reads "-2 days left" (the count is negative past the date); in Arabic its
// minus stays on the left of the digits like every other number's.
TEST(ExpiringRow, APastExpiryKeepsItsMinusWithTheDigits)
{
    // The batch expired at noon on the 8th, exactly 48 hours before this moment, which gives -2
    // without any cutting of part days.
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));
    const json::object row{{"expires_at", "2026-03-08T12:00:00"},
                           {"quantity", 4},
                           {"product", json::object{{"name", "Milk"}}},
                           {"warehouse", json::object{{"name", "Main"}}}};
    struct Case
    {
        QLocale locale;
        QString expected;
    };
    // The mark U+200E stands directly before the minus in both languages, also when the number
    // sits in the middle of the Arabic sentence.
    for (const Case &c : {Case{TestUi::english(), QStringLiteral("\u200E-2 days left")},
                          Case{TestUi::egyptian(), QStringLiteral("باقي \u200E-2 يوم")}}) {
        const std::unique_ptr<QWidget> context = TestUi::window(c.locale);
        // The window supplies the locale and is declared first, so the card is destroyed before
        // it. The reverse order could leave the card pointing to a window that is gone, or have it
        // deleted twice if the window is its parent.
        const std::unique_ptr<QWidget> card(StockRowViews::expiring(context.get(), row, now));
        // Found by its object name and owned by the card, so it must not be deleted here.
        const auto *chip = card->findChild<StatusChip *>(QStringLiteral("daysLeft"));
        ASSERT_TRUE(chip);
        EXPECT_EQ(chip->label(), c.expected);
    }
}
