/*
 * Drives the contacts list with its filters, side panel, payment sheet and Excel export against
 * the fake service. Each test opens the page signed in with the rights it needs, acts through the
 * view or the cubit, and waits for the load to end before reading anything. It then compares the
 * last request's query with the rows held in the cubit's state, and checks the panel or the
 * written file. Seeded tables and rights are changed before the page is opened, except where a
 * test needs a change between two fetches.
 */
#include "contacts_fixture.h"
#include "core/widgets/desk/desk_page.h"
#include "core/widgets/desk/desk_paged_table.h"
#include "core/widgets/desk/detail_panel.h"
#include "core/widgets/lists/search_field.h"
#include "core/widgets/lists/sort_menu.h"
#include "core/widgets/segmented_choice.h"
#include "features/contacts/ui/contact_panel.h"
#include "features/contacts/ui/contacts_page.h"
#include "features/finance/ui/record_payment_sheet.h"
#include "support/xlsx_tools.h"

#include <QFile>
#include <QJsonObject>
#include <QMenu>
#include <QTemporaryDir>

#include <cmath>

#include <gtest/gtest.h>

using TestSupport::await;

namespace {

class ContactsPageTest : public ContactsUiTest
{
protected:
    // start() clears the request record before the page is made, so the first /contacts request a
    // test sees is the page's own.
    ContactsPage *open(const QString &email = SeedUsers::ownerEmail, const QString &password = SeedUsers::ownerPassword)
    {
        start(email, password);
        auto *page = new ContactsPage(*services->api, clock.get());
        host->addWidget(page);
        TestUi::settle();
        waitLoaded(page);
        return page;
    }

    // The loading flag is checked besides the data, because rows from an earlier load can still be
    // in the state while a new one runs.
    bool waitLoaded(ContactsPage *page)
    {
        const bool done = QTest::qWaitFor(
            [page] { return page->view() && page->cubit().state().page && !page->cubit().state().loading; }, 8000);
        TestUi::settle();
        return done;
    }

    QList<std::pair<QString, QString>> lastQuery() const
    {
        const QList<FakeApi::Request> sent = server->requestsTo("GET", "/contacts");
        return sent.isEmpty() ? QList<std::pair<QString, QString>>{} : sent.last().query;
    }
    // The marker tells a key that was left out from one sent with an empty value; the filter tests
    // depend on that difference.
    static QString valueIn(const QList<std::pair<QString, QString>> &query, const char *key)
    {
        for (const auto &[k, v] : query)
            if (k == QLatin1String(key))
                return v;
        return QStringLiteral("<absent>");
    }
    // The desk may show the contact panel itself or a widget that holds it, so both are tried.
    // Null means no panel is open.
    static ContactPanel *panelOf(ContactsView *view)
    {
        QWidget *shown = view->desk()->panel();
        if (auto *panel = qobject_cast<ContactPanel *>(shown))
            return panel;
        return shown ? shown->findChild<ContactPanel *>() : nullptr;
    }
    // Keeps the order of the rows as the service sent them, which is what the sort checks compare.
    static QList<double> balances(ContactsPage *page)
    {
        QList<double> out;
        for (const json::object &row : page->cubit().state().page->data)
            out << Json::num(row, "balance");
        return out;
    }
    // Works on its own copy. Equal balances look the same as numbers, so how ties are ordered
    // cannot fail a comparison.
    static QList<double> sorted(QList<double> values, bool descending)
    {
        std::sort(values.begin(), values.end());
        if (descending)
            std::reverse(values.begin(), values.end());
        return values;
    }
    QStringList names(ContactsPage *page) const
    {
        QStringList out;
        for (const json::object &row : page->cubit().state().page->data)
            out << Json::text(row, "name");
        return out;
    }
};

} // namespace

TEST_F(ContactsPageTest, FiltersSortAndBalanceSideReachTheRequestOnlyWhenChosen)
{
    ContactsPage *page = open();
    ContactsView *view = page->view();
    auto first = lastQuery();
    EXPECT_EQ(valueIn(first, "type"), "customer");
    EXPECT_EQ(valueIn(first, "sort"), "<absent>");
    EXPECT_EQ(valueIn(first, "dir"), "<absent>");
    EXPECT_EQ(names(page).size(), 9) << "eight customers and the one that is both";

    // The first pick of the balance entry sorts downwards and picking the same entry again turns
    // it round, so the two picks below expect desc and then asc.
    view->sortMenu()->pick(1);
    ASSERT_TRUE(waitLoaded(page));
    EXPECT_EQ(valueIn(lastQuery(), "sort"), "balance");
    EXPECT_EQ(valueIn(lastQuery(), "dir"), "desc");
    // The list is compared with a sorted copy of itself, so the check holds whatever balances are
    // seeded.
    EXPECT_EQ(balances(page), sorted(balances(page), true)) << "the largest debt first";
    view->sortMenu()->pick(1);
    ASSERT_TRUE(waitLoaded(page));
    EXPECT_EQ(valueIn(lastQuery(), "dir"), "asc");
    EXPECT_EQ(balances(page), sorted(balances(page), false));

    view->chooseBalance("debtors");
    ASSERT_TRUE(waitLoaded(page));
    EXPECT_EQ(valueIn(lastQuery(), "balance"), "debtors");
    // A positive balance is what the contact owes, so a zero or negative one has no place among
    // the debtors.
    for (const json::object &row : page->cubit().state().page->data)
        EXPECT_GT(Json::num(row, "balance"), 0) << Json::text(row, "name").toStdString();
    view->chooseBalance("all");
    ASSERT_TRUE(waitLoaded(page));
    EXPECT_EQ(valueIn(lastQuery(), "balance"), "<absent>") << "All drops the key, it sends no empty value";

    // A panel open on a customer closes when the list turns to suppliers.
    view->table()->table()->moveTo(0);
    TestUi::settle();
    // Moving to a row selects it and opens its panel. Both are asserted first, or the checks after
    // the change of type would prove nothing.
    ASSERT_TRUE(view->selected());
    ASSERT_NE(view->desk()->panel(), nullptr);
    view->chooseType("supplier");
    ASSERT_TRUE(waitLoaded(page));
    EXPECT_FALSE(view->selected());
    EXPECT_EQ(view->desk()->panel(), nullptr);
    EXPECT_EQ(valueIn(lastQuery(), "type"), "supplier");
    EXPECT_EQ(view->addButton()->text(), "New supplier");
}

// A search that finds no one, answered as the service counts the pages of nothing (0), is the
// empty view over "Page 1 of 1", not a reply that could not be read; and the export of a type
// with no one stops after its one page.
TEST_F(ContactsPageTest, NoOneFoundOnNoPagesIsOneEmptyPage)
{
    server->setEmptyListsHaveNoPages(true);
    ContactsPage *page = open();
    ContactsView *view = page->view();
    // The returned task is not awaited here; waitLoaded() below covers the reload.
    page->cubit().setFilter(QStringLiteral("search"), "nobody by this name");
    ASSERT_TRUE(waitLoaded(page));
    EXPECT_EQ(valueIn(lastQuery(), "search"), "nobody by this name");
    EXPECT_FALSE(page->cubit().state().error);
    EXPECT_EQ(view->table()->errorView(), nullptr);
    EXPECT_EQ(view->table()->table()->contentKey(), "empty");
    EXPECT_EQ(view->table()->pagination()->pageText(), "Page 1 of 1");
    EXPECT_EQ(view->table()->pagination()->totalText(), "0 items");

    // Contacts that are both count as suppliers too, so everyone but the plain customers is marked
    // deleted to leave the supplier list empty.
    for (json::value &contact : server->state().table("contacts"))
        if (Json::text(contact.as_object(), "type") != QLatin1String("customer"))
            contact.as_object()["deleted_at"] = "2026-12-01T00:00:00Z";
    server->state().settleChanges();
    const qsizetype asked = server->requestsTo("GET", "/contacts").size();
    EXPECT_TRUE(await(fetchAllContacts(*services->api, QStringLiteral("supplier"))).isEmpty());
    // Exactly one more request: a page count of 0 must end the fetch after the first page, neither
    // skipping it nor asking for a second.
    EXPECT_EQ(server->requestsTo("GET", "/contacts").size(), asked + 1);
}

TEST_F(ContactsPageTest, EscapeAndAPanelChangeClearTheSelectionAndAChangeReloads)
{
    ContactsPage *page = open();
    ContactsView *view = page->view();
    view->table()->table()->moveTo(1);
    TestUi::settle();
    ASSERT_TRUE(view->selected());
    EXPECT_EQ(view->table()->table()->selectedIndex(), 1);
    view->table()->table()->setFocus();
    QTest::keyClick(view->table()->table(), Qt::Key_Escape);
    TestUi::settle();
    EXPECT_FALSE(view->selected());
    EXPECT_EQ(view->desk()->panel(), nullptr);

    // Escape closed the first panel, so the row is chosen again and the panel looked up afresh.
    view->table()->table()->moveTo(1);
    TestUi::settle();
    auto *panel = panelOf(view);
    ASSERT_NE(panel, nullptr);
    // Collect on a contact that owes opens the payment sheet with what it owes.
    const double owes = Json::num(panel->contact(), "balance");
    ASSERT_GT(owes, 0);
    // Counted before the payment, so that the reload it causes can be told from the loads already
    // made.
    const qsizetype before = server->requestsTo("GET", "/contacts").size();
    // Not awaited yet: the task runs on while the sheet is open, and the sheet has to be filled in
    // and saved before it can finish.
    auto task = panel->record(true);
    auto *payment = sheet<RecordPaymentSheet>();
    ASSERT_NE(payment, nullptr);
    // The field holds text, so it is wrapped as a JSON string and read as a number before being
    // compared with the debt.
    EXPECT_EQ(Json::num(json::value(Json::jstr(payment->amount()->text()))), owes);
    press(payment->saveButton());
    await(std::move(task));
    ASSERT_TRUE(waitLoaded(page));
    EXPECT_GT(server->requestsTo("GET", "/contacts").size(), before) << "the list reloads";
    EXPECT_FALSE(view->selected());
    EXPECT_EQ(view->desk()->panel(), nullptr);
    const QList<json::object> payments = bodies("POST", "/payments");
    ASSERT_EQ(payments.size(), 1);
    // Collecting is money received from the contact, so the direction sent is "in".
    EXPECT_EQ(Json::text(payments[0], "direction"), "in");
}

TEST_F(ContactsPageTest, PanelActionsFollowTheRightsAndPayNeedsBoth)
{
    struct Case
    {
        QStringList permissions;
        QStringList actions;
    };
    // Paying out alone gives no action at all, and collecting alone gives only "collect"; "pay"
    // appears in the first case, where both rights are held. The order of the actions is compared
    // too.
    const QList<Case> cases = {
        {{"contacts.view", "payments.collect", "payments.pay_out", "contacts.statement", "contacts.update"},
         {"collect", "pay", "profile", "edit"}},
        {{"contacts.view", "payments.pay_out"}, {}},
        {{"contacts.view", "payments.collect"}, {"collect"}},
        {{"contacts.view", "contacts.update"}, {"edit"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.permissions.join(",").toStdString());
        // Must come before open(), which signs the cashier in; the list replaces the role's
        // earlier rights and does not add to them.
        setPermissions(3, c.permissions);
        ContactsPage *page = open(QStringLiteral("cashier@tavlino.test"), QStringLiteral("cashier1234"));
        page->view()->table()->table()->moveTo(0);
        TestUi::settle();
        auto *panel = panelOf(page->view());
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->actions(), c.actions);
        EXPECT_EQ(panel->detail()->shownSections(), QStringList{"Details"});
        EXPECT_EQ(page->view()->menu()->entries(), QStringList{"export"}) << "no import or template without contacts.create";
        EXPECT_EQ(page->view()->addButton(), nullptr);
        // Destroys the window with the page in it, so the next case signs in and builds a new one
        // with its own rights.
        window.reset();
        TestUi::settle();
    }
}

TEST_F(ContactsPageTest, ExportFetchesEveryCustomerWhateverTheSearchAndTotalsTheBalances)
{
    json::array &contacts = server->state().table("contacts");
    contacts.clear();
    double sum = 0;
    for (int i = 1; i <= 250; ++i) {
        // Thirds of a pound: each balance is written to the cent and the total adds those up.
        const double balance = (i % 7) * 10.25 - 20 + (i % 3) / 3.0;
        // Adds the rounded balances, as a reader adding up the column would. Rounding just once at
        // the end could differ by some cents over 250 rows.
        sum += std::round(balance * 100) / 100;
        json::object row{{"id", i}, {"type", "customer"}, {"name", QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0')).toStdString()},
                         {"phone", nullptr}, {"balance", balance}};
        // One row alone has an email, which shows below that the value lands in its own column and
        // beside the right name.
        if (i == 2)
            row["email"] = "c2@example.com";
        contacts.push_back(row);
    }
    // A supplier with a large balance: if the export took it in, the total would be off by 1000.
    contacts.push_back(json::object{{"id", 251}, {"type", "supplier"}, {"name", "S1"}, {"balance", 1000}});
    // No seeded invoice or payment moves these balances.
    server->state().table("invoices").clear();
    server->state().table("payments").clear();
    server->state().settleChanges();
    ContactsPage *page = open();
    EXPECT_EQ(page->view()->menu()->entries(), (QStringList{"import", "template", "export"}));
    // Narrows the list on screen to C010 to C019, so an export that followed the search would hold
    // ten rows and not 250.
    await(page->cubit().setFilter(QStringLiteral("search"), Json::jval("C01")));
    ASSERT_TRUE(waitLoaded(page));

    QTemporaryDir out;
    const QString path = out.filePath("customers.xlsx");
    files->answers.append(path);
    // Forgets the page's own loads, so that the requests counted below are the export's.
    server->clearRequests();
    await(page->view()->menu()->exportAll());
    const QList<FakeApi::Request> pages = server->requestsTo("GET", "/contacts");
    // 250 customers at 100 a page make three requests, for 100, 100 and 50 rows. The whole query
    // is compared, so a search key that slipped in would fail.
    ASSERT_EQ(pages.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pages[i].query, (QList<std::pair<QString, QString>>{
                                      {"type", "customer"}, {"page", QString::number(i + 1)}, {"per_page", "100"}}));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject cells = XlsxTools::read(file.readAll()).value("cells").toObject();
    int header = 0;
    for (int r = 1; r < 10 && !header; ++r)
        if (cells.value(QStringLiteral("A%1").arg(r)).toObject().value("value").toString() == "Name")
            header = r;
    ASSERT_GT(header, 0);
    const auto cell = [&](const char *column, int row) {
        return cells.value(QStringLiteral("%1%2").arg(QLatin1String(column)).arg(row)).toObject();
    };
    QStringList titles;
    for (const char *column : {"A", "B", "C", "D", "E", "F", "G"})
        titles << cell(column, header).value("value").toString();
    EXPECT_EQ(titles, (QStringList{"Name", "Mobile", "Email", "Address", "Tax number", "Balance", "Notes"}));
    EXPECT_EQ(cell("A", header + 1).value("value").toString(), "C001");
    EXPECT_EQ(cell("C", header + 2).value("value").toString(), "c2@example.com");
    EXPECT_EQ(cell("A", header + 250).value("value").toString(), "C250");
    // Rows header + 1 to header + 250 hold the customers. The total is looked for from the next
    // row on, with a few rows of slack for a gap, and the assertion after the loop catches a total
    // that was not found.
    int totals = header + 251;
    while (totals < header + 260 && cell("A", totals).value("value").toString() != "Total")
        ++totals;
    ASSERT_EQ(cell("A", totals).value("value").toString(), "Total");
    double written = 0;
    for (int row = header + 1; row <= header + 250; ++row)
        written += cell("F", row).value("value").toDouble();
    // Checked in two ways: against the cells as written, and below against the sum worked out
    // while seeding. The first alone would pass if rows and total were wrong together.
    EXPECT_NEAR(cell("F", totals).value("value").toDouble(), written, 1e-6);
    EXPECT_NEAR(cell("F", totals).value("value").toDouble(), sum, 1e-6);
    EXPECT_EQ(cell("F", header + 1).value("value").toDouble(), -9.42);
    // The balance must be stored as a number and not as text, or a spreadsheet could not add it
    // up.
    EXPECT_EQ(cell("F", header + 1).value("type").toString(), "n");
}
