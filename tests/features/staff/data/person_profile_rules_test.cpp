/*
 * Checks the rules behind a staff member's profile: which histories are offered and with what
 * queries, and how figures, shifts and other records turn into text and tones. The rules are plain
 * functions, so each test hands them JSON, a permission check or ids and compares the result, with
 * no window or service. English texts are used except where the direction of an Arabic row
 * matters. Many checks pick a card by its index, so the order in which cards come back is part of
 * what is fixed here.
 */
#include "core/l10n/app_localizations.h"
#include "features/staff/data/person_log_rows.h"
#include "features/staff/data/person_profile_rules.h"

#include <gtest/gtest.h>

namespace {

using PersonProfile::LogSpec;
using PersonProfile::Tone;

const AppLocalizations &english()
{
    return AppLocalizations::forLocale(QLocale(QLocale::English));
}

// Joins group and label, as in "work:Attendance", so one comparison covers which histories are
// there, the group of each and their order.
QStringList labelsOf(const QList<LogSpec> &specs)
{
    QStringList labels;
    for (const LogSpec &spec : specs)
        labels << spec.log + u':' + spec.label;
    return labels;
}

struct VariantCase
{
    const char *name;
    QStringList permissions;
    // False stands for an employee with no user account: the rules then get no user id, while the
    // employee id is still 4.
    bool withUser;
    QStringList expected;
};

TEST(PersonProfileRules, HistoriesFollowThePermissionsAndTheRecordsThere)
{
    // Each row gives the rights held and the exact list they must open. Some rights open a pair,
    // as payroll.manage does with payroll and adjustments. The money histories have several keys:
    // accounts.view opens expenses and shifts, expenses.manage with payments.view opens no shifts,
    // and reports.finance opens shifts alone. The last row holds sales and audit rights too, but
    // without a user only attendance is left.
    const std::vector<VariantCase> cases{
        {"attendance alone: one work history", {"attendance.view"}, true, {"work:Attendance"}},
        {"payroll brings payroll and adjustments together", {"payroll.manage"}, true, {"work:Payroll", "work:Adjustments"}},
        {"sales and purchases with their returns",
         {"sales.view", "purchases.view"},
         true,
         {"trade:Sales", "trade:Purchases", "trade:Returns Sales", "trade:Returns Purchases"}},
        {"money by any of its rights", {"accounts.view"}, true, {"money:Expenses", "money:Shifts"}},
        {"expenses and payments", {"expenses.manage", "payments.view"}, true, {"money:Payments", "money:Expenses"}},
        {"the finance report right opens the shifts", {"reports.finance"}, true, {"money:Shifts"}},
        {"audit brings both logs", {"audit.view", "inventory.view"}, true, {"trade:Stock documents", "logs:Activity log", "logs:Sign-in log"}},
        {"without a user only the work histories", {"attendance.view", "sales.view", "audit.view"}, false, {"work:Attendance"}},
    };
    for (const VariantCase &row : cases) {
        SCOPED_TRACE(row.name);
        const QStringList permissions = row.permissions;
        const QList<LogSpec> specs = PersonProfile::logSpecs(
            english(), [&permissions](const QString &key) { return permissions.contains(key); }, 4,
            row.withUser ? std::optional<qint64>(9) : std::nullopt);
        EXPECT_EQ(labelsOf(specs), row.expected);
    }
}

TEST(PersonProfileRules, QueriesAreExact)
{
    // With every right granted and both ids given, all histories come back. The two ids differ, 4
    // for the employee and 9 for the user, so a query that used the wrong one would be caught.
    const QList<LogSpec> specs =
        PersonProfile::logSpecs(english(), [](const QString &) { return true; }, 4, std::optional<qint64>(9));
    const QList<LogSpec> logs = PersonProfile::logOf(specs, QStringLiteral("logs"));
    ASSERT_EQ(logs.size(), 2);
    EXPECT_EQ(logs[0].query, (json::object{{"user_id", 9}}));
    // Sign-ins are looked up by "involves" and not "user_id", and are narrowed to two actions in
    // one comma-separated value.
    EXPECT_EQ(logs[1].query, (json::object{{"actions", "login,pin_failed"}, {"involves", 9}}));
    const QList<LogSpec> work = PersonProfile::logOf(specs, QStringLiteral("work"));
    ASSERT_EQ(work.size(), 3);
    EXPECT_EQ(work[1].path, QStringLiteral("/payrolls"));
    // Payrolls don't take a date range, unlike a history marked as dated.
    EXPECT_FALSE(work[1].dated);
    EXPECT_EQ(work[2].path, QStringLiteral("/employees/4/adjustments"));
    // The employee is already in the path, so the query has nothing to add.
    EXPECT_TRUE(work[2].query.empty());
    const QList<LogSpec> trade = PersonProfile::logOf(specs, QStringLiteral("trade"));
    EXPECT_EQ(trade[0].query, (json::object{{"user_id", 9}, {"all_branches", true}, {"type", "sale"}}));
}

TEST(PersonProfileRules, MissingKeyFiguresShowADash)
{
    const QList<PersonProfile::FigureCard> cards =
        PersonProfile::kpiCards(english(), json::object{{"period", "2026-12"}, {"days_present", 12}, {"sales_total", 1500.5}});
    // The number of cards doesn't depend on the data: a missing figure keeps its place with a
    // dash, so the indexes below stay valid.
    ASSERT_EQ(cards.size(), 8);
    EXPECT_EQ(cards[0].value, QStringLiteral("12"));
    // A dash and not "0%": a figure that isn't known must not read as a bad result.
    EXPECT_EQ(cards[4].value, QStringLiteral("-")) << "punctuality";
    EXPECT_EQ(cards[5].value, QStringLiteral("1,500.5"));
    EXPECT_EQ(cards[6].value, QStringLiteral("-")) << "sales target";
    EXPECT_EQ(cards[7].value, QStringLiteral("-")) << "target achieved";
    const QList<PersonProfile::FigureCard> set =
        PersonProfile::kpiCards(english(), json::object{{"punctuality", 92}, {"sales_target", 20000}, {"target_progress", 7.5}});
    // The figures missing above, now given: percentages keep their fraction only when they have
    // one (92% and 7.5%), and amounts are grouped by thousands.
    EXPECT_EQ(set[4].value, QStringLiteral("92%"));
    EXPECT_EQ(set[6].value, QStringLiteral("20,000"));
    EXPECT_EQ(set[7].value, QStringLiteral("7.5%"));
}

TEST(PersonProfileRules, ShiftDifferencesAndWrongPins)
{
    struct Case
    {
        double difference;
        Tone tone;
        const char *shown;
    };
    // Differences count from half a hundredth. 0.004 rounds to nothing and stays green, though it
    // keeps its plus as "+0", while -0.004 shows a bare "0". 0.005 becomes "+0.01" and amber, and
    // a real shortage such as -12.5 is red. The mark before the minus keeps the sign on the left
    // of the number in right-to-left text.
    for (const Case &c : {Case{0.004, Tone::green, "+0"}, Case{-0.004, Tone::green, "0"}, Case{0.005, Tone::amber, "+0.01"},
                          Case{-12.5, Tone::red, "\u200E-12.5"}}) {
        SCOPED_TRACE(c.difference);
        const QList<PersonProfile::FigureCard> cards = PersonProfile::activityCards(
            english(), json::object{{"sales", json::object{{"total", 10}, {"count", 2}}}, {"shift_difference", c.difference}});
        ASSERT_EQ(cards.size(), 11);
        EXPECT_EQ(cards[7].tone, c.tone);
        EXPECT_EQ(cards[7].note, QStringLiteral("Shift differences: ") + QString::fromUtf8(c.shown));
        EXPECT_EQ(cards[0].note, QStringLiteral("2 invoices"));
        // The record has no failed_pins, which counts as none; a single one is enough for red.
        EXPECT_EQ(cards[10].tone, Tone::green) << "no wrong PIN";
    }
    // Called with nothing but this figure: the other sections may be missing and the card keeps
    // its place.
    EXPECT_EQ(PersonProfile::activityCards(english(), json::object{{"failed_pins", 1}})[10].tone, Tone::red);
}

TEST(PersonProfileRules, SubtitleAndToday)
{
    const json::object employee{{"job_title", "Cashier"},
                                {"today", json::object{{"status", "late"}, {"check_in", "2026-12-15T07:20:00Z"}, {"check_out", nullptr}}}};
    // With no user account the job title stands alone.
    EXPECT_EQ(PersonProfile::subtitle(english(), employee, std::nullopt), QStringLiteral("Cashier"));
    // The owner flag wins over the role's own name: the role says "Owner", but the text reads
    // "Store owner".
    EXPECT_EQ(PersonProfile::subtitle(english(), employee, json::object{{"is_owner", true}, {"role", json::object{{"name", "Owner"}}}}),
              QStringLiteral("Cashier • Store owner"));
    // Without a job title the role stands alone, with no dot before it.
    EXPECT_EQ(PersonProfile::subtitle(english(), json::object{}, json::object{{"role", json::object{{"name", "Stock"}}}}),
              QStringLiteral("Stock"));
    const PersonProfile::Today today = PersonProfile::today(employee);
    EXPECT_TRUE(today.hasRecord);
    EXPECT_TRUE(today.checkIn.has_value());
    // A check-out of null counts as not there, so the day has a check-in but not both times.
    EXPECT_FALSE(today.both());
    // A "today" that is text instead of an object is read as no record.
    EXPECT_FALSE(PersonProfile::today(json::object{{"today", "none"}}).hasRecord);
    EXPECT_EQ(PersonProfile::attendanceTone(QStringLiteral("off")), Tone::blue);
    // A status the rules don't know falls to red.
    EXPECT_EQ(PersonProfile::attendanceTone(QStringLiteral("odd")), Tone::red);
}

} // namespace

namespace {

TEST(StaffRowsTest, EachRowReadsWhatItMeans)
{
    const AppLocalizations &en = english();
    // No closing time and no counted amount: the shift is still open, and the expected 800 alone
    // must not produce a difference.
    const StaffRows::Look open = StaffRows::shift(en, json::object{{"account", json::object{{"name", "Main box"}}},
                                                               {"opened_at", "2026-12-14T09:00:00"},
                                                               {"opening_amount", 500},
                                                               {"expected_amount", 800}});
    EXPECT_TRUE(open.subtitle.contains(QStringLiteral("Still open")));
    EXPECT_FALSE(open.chip) << "no counted amount, no difference";
    EXPECT_EQ(open.iconTone, Tone::green);

    struct ShiftCase
    {
        double closing;
        const char *chip;
        Tone tone;
    };
    // The difference is counted minus expected, here against 800: 810 gives +10 and amber, 790
    // gives -10 and red. 800.004 and 799.996 are both within rounding and stay green, as "+0" and
    // "0".
    for (const ShiftCase &c : {ShiftCase{800.004, "Difference +0", Tone::green}, ShiftCase{799.996, "Difference 0", Tone::green},
                               ShiftCase{810, "Difference +10", Tone::amber}, ShiftCase{790, "Difference \u200E-10", Tone::red}}) {
        const StaffRows::Look closed = StaffRows::shift(en, json::object{{"opened_at", "2026-12-14T09:00:00"},
                                                                     {"closed_at", "2026-12-14T17:00:00"},
                                                                     {"expected_amount", 800},
                                                                     {"closing_amount", c.closing}});
        EXPECT_EQ(closed.chip, QString::fromUtf8(c.chip)) << c.closing;
        EXPECT_EQ(closed.chipTone, c.tone) << c.closing;
        // The icon tells open from closed, green against teal, and doesn't change with the
        // difference; only the chip does.
        EXPECT_EQ(closed.iconTone, Tone::teal);
    }

    // A type with no translation is shown as stored. The number may be text, as here, or an
    // integer, as in the transfer below.
    EXPECT_EQ(StaffRows::stockDocument(en, json::object{{"type", "recount"}, {"number", "SD-4"}}).title, QStringLiteral("recount #SD-4"));
    const StaffRows::Look transfer = StaffRows::stockDocument(
        en, json::object{{"type", "transfer"}, {"number", 7}, {"warehouse", json::object{{"name", "Main"}}},
                         {"to_warehouse", json::object{{"name", "Back"}}}, {"items_count", 3}});
    EXPECT_EQ(transfer.title, QStringLiteral("Transfer between warehouses #7"));
    // Each warehouse name is wrapped in isolating marks, so a name written in the other direction
    // can't pull the arrow or its neighbour out of order.
    EXPECT_TRUE(transfer.subtitle.startsWith(QStringLiteral("\u2068Main\u2069 \u2192 \u2068Back\u2069 • ")))
        << transfer.subtitle.toStdString();
    // On an Arabic row the way from one warehouse to the other runs to the left.
    const StaffRows::Look arabic = StaffRows::stockDocument(
        AppLocalizations::forLocale(QLocale(QLocale::Arabic)),
        json::object{{"type", "transfer"}, {"warehouse", json::object{{"name", "Main"}}}, {"to_warehouse", json::object{{"name", "Back"}}}});
    EXPECT_TRUE(arabic.subtitle.startsWith(QStringLiteral("\u2068Main\u2069 \u2190 \u2068Back\u2069 • "))) << arabic.subtitle.toStdString();
    EXPECT_EQ(transfer.trailing, QStringLiteral("3 items"));

    const StaffRows::Look pending = StaffRows::payroll(en, json::object{{"period", "2026-11"}, {"status", "draft"}, {"net", 4200}});
    EXPECT_EQ(pending.chip, QStringLiteral("Payroll"));
    // Not yet paid is amber; the paid payroll on the next line is green, even without a period or
    // an amount.
    EXPECT_EQ(pending.chipTone, Tone::amber);
    EXPECT_EQ(StaffRows::payroll(en, json::object{{"status", "paid"}}).chipTone, Tone::green);

    const StaffRows::Look advance = StaffRows::adjustment(en, json::object{{"type", "advance"}, {"amount", 300}});
    // An advance lowers what is paid out, but only the red tone says so; the amount carries no
    // minus.
    EXPECT_EQ(advance.trailing, QStringLiteral("300")) << "no sign";
    EXPECT_EQ(advance.trailingTone, Tone::red);
    EXPECT_EQ(StaffRows::adjustment(en, json::object{{"type", "bonus"}}).iconTone, Tone::green);

    const StaffRows::Look untitled = StaffRows::expense(en, json::object{{"note", "Tea"}, {"amount", 20}});
    // With no title of its own the expense is called by its note; with neither, the title is empty
    // and no placeholder takes its place.
    EXPECT_EQ(untitled.title, QStringLiteral("Tea"));
    EXPECT_EQ(StaffRows::expense(en, json::object{}).title, QString());
}

} // namespace
