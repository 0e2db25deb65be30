/*
 * Checks the contact rules that need no window: initials, photo addresses, form bodies, suggested
 * payments, history filters, sheet headers and account statements. Most tests pass small literal
 * inputs to static functions and compare exact text or JSON, so key order, number form and row
 * order are part of what is held fixed. The statement tests share one fixture with deliberately
 * uneven data, and a long generated statement checks row placement at scale.
 */
#include "core/l10n/app_localizations.h"
#include "core/utils/fmt.h"
#include "core/utils/initials.h"
#include "features/contacts/data/contact_rules.h"
#include "features/products/import/import_spec.h"
#include "support/widget_helpers.h"

#include <gtest/gtest.h>

namespace {

const AppLocalizations &english()
{
    return AppLocalizations::forLocale(TestUi::english());
}

TEST(ContactInitials, WholeGraphemesAndAQuestionMarkForBlankNames)
{
    // The initial is the first whole grapheme after leading blanks, not the first code unit. The
    // accented e is two code points and the cook is a joined emoji sequence, so cutting at one
    // QChar would lose the accent or split a surrogate pair.
    const QList<std::pair<QString, QString>> cases = {
        {QString(), QStringLiteral("?")},
        {QStringLiteral("   "), QStringLiteral("?")},
        {QStringLiteral("  Mona "), QStringLiteral("M")},
        {QString::fromUtf8("e\u0301mile"), QString::fromUtf8("e\u0301")},
        {QString::fromUtf8("👩‍🍳 Chef"), QString::fromUtf8("👩‍🍳")},
        {QString::fromUtf8("𝒜lice"), QString::fromUtf8("𝒜")}, // outside the basic plane: two code units
        {QString::fromUtf8("محمد"), QString::fromUtf8("م")},
    };
    for (const auto &[name, initial] : cases)
        EXPECT_EQ(Initials::of(name), initial) << name.toStdString();
}

TEST(ContactPhotoAddress, OnlyTheLoopbackNameIsRewrittenToTheApiHost)
{
    struct Case
    {
        const char *photo;
        const char *api;
        const char *expected;
    };
    // In the rewritten rows the scheme, path and query stay those of the photo, and the API's own
    // path is not carried over. With the https API the result is still http on port 8787, because
    // just the host is replaced there.
    const Case cases[] = {
        // The service's own name goes to the API's host and, when it names one, its port.
        {"http://localhost:8787/storage/contacts/1.jpg?v=2", "http://192.168.1.5:9000/backend/api",
         "http://192.168.1.5:9000/storage/contacts/1.jpg?v=2"},
        // A default port on the API keeps the photo's own port.
        {"http://localhost:8787/storage/contacts/1.jpg", "https://shop.example.com/backend/api",
         "http://shop.example.com:8787/storage/contacts/1.jpg"},
        {"http://localhost:8787/a.jpg", "http://shop.example.com:80/backend/api", "http://shop.example.com:8787/a.jpg"},
        {"http://LOCALHOST/a.jpg", "http://10.0.0.2:8080/backend/api", "http://10.0.0.2:8080/a.jpg"},
        // Anything else stays as it is.
        {"http://127.0.0.1:8787/a.jpg", "http://10.0.0.2:8080/backend/api", "http://127.0.0.1:8787/a.jpg"},
        {"http://localhost.example.com/a.jpg", "http://10.0.0.2:8080/backend/api", "http://localhost.example.com/a.jpg"},
        {"https://cdn.example.com/a.jpg", "http://10.0.0.2:8080/backend/api", "https://cdn.example.com/a.jpg"},
        {"http://localhost:8787/a.jpg", "http://localhost:9000/backend/api", "http://localhost:8787/a.jpg"},
        {"file:///etc/passwd", "http://10.0.0.2:8080/backend/api", "file:///etc/passwd"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ContactRules::reachable(QString::fromLatin1(c.photo), QUrl(QString::fromLatin1(c.api))),
                  QString::fromLatin1(c.expected))
            << c.photo << " via " << c.api;
}

TEST(ContactFormBody, TrimsLeavesBlanksOutAndSendsTheOpeningBalanceOnlyWhenNew)
{
    // The phone is empty and the address holds just blanks, so both must be absent from the body,
    // while " vip " is kept as "vip".
    const QList<std::pair<QString, QString>> fields = {
        {"name", "  Mona Adel  "},  {"phone", ""},      {"email", "mona@example.com"}, {"address", "   "},
        {"tax_number", "TX-9"},     {"credit_limit", "1500"}, {"notes", " vip "},     {"opening_balance", "-20.5"}};
    const json::object created = ContactRules::formBody("both", fields, true);
    EXPECT_EQ(Json::writeStd(created),
              R"({"type":"both","name":"Mona Adel","email":"mona@example.com","tax_number":"TX-9","credit_limit":"1500","notes":"vip","opening_balance":"-20.5"})");
    // The same fields with the last argument false describe an edit: the opening balance is
    // dropped although it holds a value.
    const json::object edited = ContactRules::formBody("customer", fields, false);
    EXPECT_FALSE(edited.contains("opening_balance"));
    EXPECT_EQ(Json::text(edited, "email"), "mona@example.com") << "a key the sheet does not show still goes back";
    const json::object confirmed = ContactRules::confirmedDuplicate(created);
    // Dropping the last character removes the closing brace. What remains of the first body must
    // be the exact start of the confirmed one, so confirming may append a key but not change or
    // reorder those already there.
    EXPECT_EQ(Json::writeStd(confirmed).substr(0, Json::writeStd(created).size() - 1),
              Json::writeStd(created).substr(0, Json::writeStd(created).size() - 1));
    EXPECT_TRUE(confirmed.at("confirm_duplicate").as_bool());
    EXPECT_EQ(std::prev(confirmed.end())->key(), "confirm_duplicate") << "added last";
}

TEST(ContactPayments, CollectAndPaySuggestWhatTheOtherSideOwes)
{
    // A positive balance means the contact owes, and true asks for the amount to collect, so 150
    // suggests 150. For paying out (false) the sign is turned: -40 suggests 40. A zero balance, or
    // one that points the other way, suggests nothing.
    EXPECT_EQ(ContactRules::suggestedAmount(150, true), 150.0);
    EXPECT_EQ(ContactRules::suggestedAmount(0, true), std::nullopt);
    EXPECT_EQ(ContactRules::suggestedAmount(-40, true), std::nullopt);
    EXPECT_EQ(ContactRules::suggestedAmount(-40, false), 40.0);
    EXPECT_EQ(ContactRules::suggestedAmount(150, false), std::nullopt);
    EXPECT_EQ(ContactRules::balanceOf(Json::parseObject(R"({"balance":"12.5"})")), 12.5);
    EXPECT_EQ(ContactRules::balanceOf(Json::parseObject(R"({"balance":"n/a"})")), 0);
}

TEST(ContactHistories, InvoiceVariantsFollowTheTypeAndTheRights)
{
    struct Case
    {
        const char *type;
        bool sales;
        bool purchases;
        QStringList labels;
    };
    // The type decides which groups are possible and the rights remove from them. A customer
    // without the sales right gets an empty list, since the purchases right does not add purchases
    // to a customer.
    const QList<Case> cases = {
        {"customer", true, true, {"Sales", "Returns Sales"}},
        {"supplier", true, true, {"Purchases", "Returns Purchases"}},
        {"both", true, true, {"Sales", "Returns Sales", "Purchases", "Returns Purchases"}},
        {"both", false, true, {"Purchases", "Returns Purchases"}},
        {"customer", false, true, {}},
    };
    for (const Case &c : cases) {
        QStringList labels;
        for (const ContactRules::HistoryVariant &variant : ContactRules::invoiceVariants(english(), 7, c.type, c.sales, c.purchases)) {
            labels << variant.label;
            EXPECT_EQ(Json::text(variant.query, "contact_id"), "7");
            // Invoice histories carry no all_branches key, unlike the payment variant checked at
            // the end of this test.
            EXPECT_FALSE(variant.query.contains("all_branches"));
        }
        EXPECT_EQ(labels, c.labels) << c.type;
    }
    const auto arabic = ContactRules::invoiceVariants(AppLocalizations::forLocale(TestUi::egyptian()), 7, "both", true, true);
    // Index 1 is the sales returns entry, as in the English "both" row above.
    EXPECT_EQ(arabic[1].label, QString::fromUtf8("المرتجعات المبيعات"));
    const auto payments = ContactRules::paymentVariants(english(), 7);
    ASSERT_EQ(payments.size(), 3);
    EXPECT_EQ(Json::writeStd(payments[2].query), R"({"contact_id":7,"all_branches":true,"direction":"out"})");
}

// Guards a round trip: headers written by the template must be recognised by the importer, column
// by column, in three locales. Renaming a header in one language without the importer knowing it
// can break this.
TEST(ContactSheets, TheTemplateMapsBackThroughTheImportInEveryLanguage)
{
    const ImportSpec spec = contactSpec(QStringLiteral("customer"));
    const QStringList fields{"name", "phone", "email", "address", "tax_number", "opening_balance", "notes"};
    for (const QLocale &locale : {TestUi::english(), TestUi::egyptian(), TestUi::standardArabic()}) {
        const QStringList headers = ContactRules::sheetHeaders(AppLocalizations::forLocale(locale), true);
        // A filled row lets a column whose title the import does not know be found by its content.
        const SheetRows rows{headers, {"Mona", "01011112222", "mona@example.com", "Cairo", "TX-1", "150", "note"}};
        // The expected field names are listed in the template's column order, so a column that
        // maps to the wrong field fails as clearly as one that maps to none.
        const ImportMapping mapping = ImportGuess::guessMapping(rows, 0, spec);
        for (int column = 0; column < fields.size(); ++column)
            EXPECT_EQ(mapping.fieldOf(column), fields[column]) << locale.name().toStdString() << " column " << column;
    }
    EXPECT_EQ(ContactRules::templateTitle(english(), "supplier"), "Suppliers - import template");
    // The flag changes the sixth column's title. With false it is "Balance", while the headers
    // made with true must map back to opening_balance.
    EXPECT_EQ(ContactRules::sheetHeaders(english(), false)[5], "Balance");
}

// Rows run newest first, and the balances add up: 100 opening + 50 debit - 20 credit = 130. The
// odd values are deliberate: a total given as a string, an unreadable end date, a null row date
// and a debit of "x".
json::object statementFixture()
{
    return Json::parseObject(R"({"opening_balance":100,"total_debit":"50","total_credit":20,"closing_balance":130,
        "from":"2026-12-01","to":"bad date","rows":[
          {"date":"2026-12-03T10:00:00","description":"Third","debit":0,"credit":20,"balance":130},
          {"date":"2026-12-02T10:00:00","description":"Second","debit":50,"credit":0,"balance":150},
          {"date":null,"description":"First","debit":"x","credit":0,"balance":100}]})");
}

TEST(StatementFiles, RunOldestFirstWithAnUndatedOpeningRowAndAClosingRow)
{
    // The last member turns into the direction, true to "desc" and false to "asc". An empty search
    // is left out of the query and not sent as an empty string.
    EXPECT_EQ(Json::writeStd(StatementRules::query({"2026-12-01", "2026-12-15", "", true})),
              R"({"from":"2026-12-01","to":"2026-12-15","dir":"desc"})");
    EXPECT_EQ(Json::writeStd(StatementRules::query({"2026-12-01", "2026-12-15", "rent", false})),
              R"({"from":"2026-12-01","to":"2026-12-15","search":"rent","dir":"asc"})");

    // The fixture is newest first and true is passed, so the rows are reversed. With the opening
    // row in front, three rows become four: the opening balance, First, Second, Third. The date
    // given last is what replaces the unreadable end of the period.
    const StatementRules::Sheet sheet =
        StatementRules::sheet(english(), "Mona", statementFixture(), true, QDate(2026, 12, 15));
    EXPECT_EQ(sheet.title, "Account statement - Mona");
    EXPECT_EQ(sheet.subtitle, "Period: 2026-12-01 - 2026-12-15") << "an unreadable date is written as today";
    EXPECT_EQ(sheet.headers, (QStringList{"Date", "Description", "Debit", "Credit", "Balance"}));
    ASSERT_EQ(sheet.rows.size(), 4U);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(sheet.rows[0][0])) << "the opening row has no date";
    EXPECT_EQ(std::get<QString>(sheet.rows[0][1]), "Opening balance");
    // The opening row shows its amount in the balance column, at index 4.
    EXPECT_EQ(std::get<ExcelMoney>(sheet.rows[0][4]).amount, 100);
    EXPECT_EQ(std::get<QString>(sheet.rows[1][1]), "First");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(sheet.rows[1][0]));
    EXPECT_EQ(std::get<ExcelMoney>(sheet.rows[1][2]).amount, 0) << "a value that is no number counts as 0";
    EXPECT_EQ(std::get<QString>(sheet.rows[3][1]), "Third");
    EXPECT_EQ(std::get<QDateTime>(sheet.rows[3][0]).date(), QDate(2026, 12, 3));
    EXPECT_EQ(std::get<QString>(sheet.totals[0]), "Closing balance");
    // total_debit arrives as the string "50" and still ends up as a numeric amount. The totals use
    // the same column positions as the rows: 2 for debit, 4 for balance.
    EXPECT_EQ(std::get<ExcelMoney>(sheet.totals[2]).amount, 50);
    EXPECT_EQ(std::get<ExcelMoney>(sheet.totals[4]).amount, 130);

    // Oldest first as received stays as it is.
    json::object ascending = statementFixture();
    // This is a reference into the object, so reversing it changes the statement itself. The rows
    // now run First, Second, Third, and false keeps them that way.
    json::array &rows = ascending["rows"].as_array();
    std::reverse(rows.begin(), rows.end());
    const A4Section a4 = StatementRules::a4(english(), "Mona", ascending, false);
    // There are three rows here and not four, since the A4 form puts no opening row among them.
    ASSERT_EQ(a4.rows.size(), 3U);
    EXPECT_EQ(a4.rows.front()[1], "First");
    EXPECT_EQ(a4.rows.front()[0], Fmt::date(std::optional<QString>()));
    // The unreadable end date is written like an absent one here, while the spreadsheet above
    // writes today's date in its place.
    EXPECT_EQ(a4.meta[1].second, Fmt::date(QStringLiteral("2026-12-01")) + " - " + Fmt::date(std::optional<QString>()));
    ASSERT_EQ(a4.extra.size(), 3U);
    EXPECT_TRUE(a4.extra[2].second.endsWith(" EGP"));
    EXPECT_TRUE(a4.totals.empty());
    EXPECT_EQ(StatementRules::orderText(english(), true), "Sort by: Date (Newest)");
}

// A busy customer's statement is formatted for A4 on two threads: every row in its place, newest
// first, none lost or twice where the rows are cut between the threads.
TEST(StatementFiles, ALongStatementKeepsEveryRowInItsPlaceOnA4)
{
    // An odd number, so the rows cannot be cut into two equal parts: a split that assumes equal
    // halves would lose or repeat a row.
    constexpr int kRows = 2501;
    json::array rows;
    const QDateTime start(QDate(2026, 1, 1), QTime(9, 0));
    // Row i is dated i hours after the start, and its number also sets the description, debit and
    // balance. Neighbouring rows therefore differ, and a swapped or repeated one cannot pass
    // unnoticed. The credit switches between 0.5 for odd rows and 0 for even ones.
    for (int i = 1; i <= kRows; ++i)
        rows.push_back(json::object{{"date", Json::jstr(start.addSecs(qint64(i) * 3600).toString(Qt::ISODate))},
                                    {"description", "Row " + std::to_string(i)},
                                    {"debit", i},
                                    {"credit", i % 2 ? 0.5 : 0},
                                    {"balance", i * 10}});
    const json::object statement{{"opening_balance", 0}, {"rows", std::move(rows)}};
    const A4Section a4 = StatementRules::a4(english(), "Mona", statement, true);
    // The size is asserted first because the loop below indexes the rows without a bounds check.
    ASSERT_EQ(a4.rows.size(), std::size_t(kRows));
    for (int k = 0; k < kRows; ++k) {
        // The rows went in oldest first and true reverses them, so output row 0 has to be row 2501
        // and output row 2500 has to be row 1.
        const int i = kRows - k;
        const QStringList expected{Fmt::date(start.addSecs(qint64(i) * 3600)), QStringLiteral("Row %1").arg(i),
                                   Fmt::money(i), Fmt::money(i % 2 ? 0.5 : 0), Fmt::money(i * 10)};
        // ASSERT stops at the first wrong row. One shifted row would otherwise report a failure
        // for nearly every row after it.
        ASSERT_EQ(a4.rows[std::size_t(k)], expected) << "row " << k;
    }
}

} // namespace
