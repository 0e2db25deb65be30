/*
 * Checks payroll from month steps to dialogs: which months are worked out again, how rows and
 * slips are worded and signed, how pages add up, which keys the request bodies carry, and when the
 * dialogs allow an action. A month is passed around as a date, as a rule its first day. Amounts
 * may arrive as numbers or as text, and an amount that does not read counts as 0. The last test
 * runs a coroutine loader through gates it opens by hand, so answers can arrive in any order.
 */
#include "core/l10n/app_localizations.h"
#include "core/utils/fmt.h"
#include "features/hr/data/payroll_rules.h"
#include "support/await_signal.h"
#include "support/json_keys.h"

#include <QLocale>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const AppLocalizations &payEnglish()
{
    return AppLocalizations::forLocale(QLocale(QLocale::English));
}
const AppLocalizations &payArabic()
{
    return AppLocalizations::forLocale(QLocale(QLocale::Arabic));
}

// The day defaults to 1 because a month is held as its first day; give a day where a real date is
// meant.
QDate ym(int year, int month, int day = 1)
{
    return QDate(year, month, day);
}

// An empty date with its full type, for comparing with functions that return an optional date.
std::optional<QDate> none()
{
    return std::nullopt;
}

} // namespace

TEST(PayrollMonths, StepsRegenerationAndTheNextArrowOverYearEnds)
{
    // The day of the month is dropped, so 15 December becomes 1 December.
    EXPECT_EQ(PayrollMonths::thisMonth(ym(2026, 12, 15)), ym(2026, 12));
    EXPECT_EQ(PayrollMonths::previous(ym(2026, 1)), ym(2025, 12));
    EXPECT_EQ(PayrollMonths::moved(ym(2025, 12), 1), ym(2026, 1));
    // 2024 is a leap year, so a fixed 28 for February would fail here.
    EXPECT_EQ(PayrollMonths::lastDay(ym(2024, 2)), ym(2024, 2, 29));

    struct Case
    {
        QDate shown;
        QDate current;
        bool regenerates;
        bool next;
    };
    // A month is worked out again from the one before the current month onwards, and the next
    // arrow works until the current month is reached. The rows around January 2027 fail if months
    // are compared by number without the year, as 12 and 1 would be.
    const Case cases[] = {
        {ym(2027, 1), ym(2027, 1), true, false},   // the current month
        {ym(2026, 12), ym(2027, 1), true, true},   // January's previous month is last December
        {ym(2026, 11), ym(2027, 1), false, true},  // two back: shown as stored
        {ym(2026, 6), ym(2027, 1), false, true},
        {ym(2027, 2), ym(2027, 1), true, false},   // a month still to come
        {ym(2026, 11), ym(2026, 12), true, true},
        {ym(2026, 10), ym(2026, 12), false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown.toString(Qt::ISODate).toStdString() + " shown in " + c.current.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(PayrollMonths::regenerates(c.shown, c.current), c.regenerates);
        EXPECT_EQ(PayrollMonths::canGoNext(c.shown, c.current), c.next);
    }
}

TEST(PayrollMonths, AdjustmentAndBookingDates)
{
    // The date depends on where the month lies: none for the current month, the last day of a past
    // one, the first day of one to come.
    const QDate current = ym(2026, 12);
    EXPECT_EQ(PayrollMonths::adjustmentDate(current, current), none()) << "the service books today";
    EXPECT_EQ(PayrollMonths::adjustmentDate(ym(2026, 11), current), ym(2026, 11, 30));
    EXPECT_EQ(PayrollMonths::adjustmentDate(ym(2024, 2), current), ym(2024, 2, 29));
    EXPECT_EQ(PayrollMonths::adjustmentDate(ym(2027, 1), current), ym(2027, 1, 1));

    EXPECT_EQ(PayrollMonths::bookingDate(ym(2024, 2), current, false), ym(2024, 2, 29));
    // With the last argument true no date is sent, even though the month is past.
    EXPECT_EQ(PayrollMonths::bookingDate(ym(2024, 2), current, true), none());
    EXPECT_EQ(PayrollMonths::bookingDate(current, current, false), none()) << "the current month has no choice";
    EXPECT_FALSE(PayrollMonths::isPast(current, current));
    EXPECT_TRUE(PayrollMonths::isPast(ym(2026, 11), current));
}

// Amounts add up the same whether they come as numbers, as text or as null, and a zero is shown
// without a sign.
TEST(PayrollRows, SubtitleSignsAndZeroes)
{
    struct Case
    {
        const char *row;
        QString subtitle;
    };
    const QString lrm(Fmt::kLeftToRightMark);
    // In the second row the last figure joins three amounts: 100 + 183.33 + 50 = 333.33. In the
    // third the null bonuses read as 0.
    const Case cases[] = {
        {R"({"base":5500,"bonuses":0,"deductions":0,"absence_deduction":0,"advances":0})",
         "Base 5,500 \u2022 0 \u2022 0"},
        {R"({"base":"5500","bonuses":"200.5","deductions":100,"absence_deduction":183.33,"advances":50})",
         "Base 5,500 \u2022 " + lrm + "+200.5 \u2022 " + lrm + "-333.33"},
        {R"({"base":4000,"bonuses":null,"deductions":0,"absence_deduction":0,"advances":1000})",
         "Base 4,000 \u2022 0 \u2022 " + lrm + "-1,000"},
    };
    // Each amount is closed with the line's direction mark.
    for (const Case &c : cases) {
        // The marks are invisible and not under test here, so they are taken out of both sides.
        // QString::remove changes the string itself, hence the copy of the expected text.
        QString shown = PayrollRows::subtitle(payEnglish(), Json::parseObject(c.row));
        EXPECT_EQ(shown.remove(lrm), QString(c.subtitle).remove(lrm)) << c.row;
    }
    // In a right-to-left line each signed amount needs a left-to-right mark before it and a
    // right-to-left mark after it, or the sign could be drawn on the wrong side.
    const QString arabic = PayrollRows::subtitle(payArabic(), Json::parseObject(cases[1].row));
    EXPECT_TRUE(arabic.contains(lrm + "+200.5\u200F \u2022 " + lrm + "-333.33\u200F")) << "signs stay in front of their amounts";
    EXPECT_TRUE(PayrollRows::subtitle(payArabic(), Json::parseObject(cases[0].row)).startsWith(QStringLiteral("الأساسي ")));
}

TEST(PayrollRows, RowFacts)
{
    EXPECT_TRUE(PayrollRows::isPaid(Json::parseObject(R"({"status":"paid"})")));
    EXPECT_FALSE(PayrollRows::isPaid(Json::parseObject(R"({"status":"draft"})")));
    // The status is matched exactly, so a capital letter makes the row unpaid.
    EXPECT_FALSE(PayrollRows::isPaid(Json::parseObject(R"({"status":"Paid"})")));
    // The id inside the employee object comes first, then employee_id, which may be text. With
    // neither there is no id, and not 0.
    EXPECT_EQ(PayrollRows::employeeId(Json::parseObject(R"({"employee":{"id":4},"employee_id":9})")), 4);
    EXPECT_EQ(PayrollRows::employeeId(Json::parseObject(R"({"employee":null,"employee_id":"9"})")), 9);
    EXPECT_EQ(PayrollRows::employeeId(Json::parseObject(R"({})")), std::nullopt);
}

TEST(PayrollRows, TheSlipListsGroupsWithTheirItemsInOrder)
{
    // The slip prints item dates through Fmt, so the locale has to be fixed for "12 Nov 2026" to
    // match.
    Fmt::setDateLocale(QStringLiteral("en"));
    // The row has no days_late, and its day counts are text.
    const json::object row = Json::parseObject(R"({"id":7,"period":"2026-11","employee":{"id":3,"name":"Karim"},
        "base":4500,"bonuses":300,"deductions":0,"absence_deduction":300,"advances":1000,"net":3200,
        "days_present":"20","days_absent":"2"})");
    // The advance is listed first here but belongs last on the slip, so the items have to be
    // sorted into their groups, keeping their order within each.
    const json::object detail = Json::parseObject(R"({"daily_rate":"150","items":[
        {"type":"advance","reason":"Rent","date":"2026-11-03","amount":1000},
        {"type":"bonus","reason":"  ","date":"2026-11-12","amount":"200"},
        {"type":"bonus","reason":"Eid","date":"2026-11-20","amount":"x"},
        {"type":"bonus","reason":"Sales","date":"2026-11-21","amount":100}]})");
    const PayrollRows::Slip slip = PayrollRows::slip(payEnglish(), row, detail);
    EXPECT_EQ(slip.title, "Payroll 2026-11");
    const A4Facts meta{{"Employee", "Karim"}, {"Month", "2026-11"}, {"Days present", "20"}, {"Days late", "0"},
                       {"Days absent", "2"}};
    EXPECT_EQ(slip.section.meta, meta) << "days late absent reads 0";
    struct Line
    {
        QString label;
        QString value;
        // 0 is a group's own line, 1 an item indented under it.
        int level;
        bool strong;
    };
    // Net is the row's own 3200 and not a sum of the lines, which would give 4500 + 300 - 300 -
    // 1000 = 3500. The absence detail multiplies out to its group: 2 days at 150 make 300.
    const std::vector<Line> expected{
        {"Base", "4,500", 0, false},
        {"Bonus", "+300", 0, false},
        {"12 Nov 2026", "+200", 1, false}, // a blank reason gives the date
        {"Eid", "0", 1, false},            // an amount that does not read is 0
        {"Sales", "+100", 1, false},
        {"Deduction", "0", 0, false},
        {"Absence deduction", "-300", 0, false},
        {"2 absent day(s) \u00D7 150", "-300", 1, false},
        {"Advance", "-1,000", 0, false},
        {"Rent", "-1,000", 1, false},
        {"Net", "3,200 EGP", 0, true},
    };
    // Stops on a wrong count, because the loop indexes the slip's lines by the expected positions.
    ASSERT_EQ(slip.section.totals.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const A4Row &got = slip.section.totals[i];
        EXPECT_EQ(got.label, expected[i].label) << i;
        EXPECT_EQ(got.value, expected[i].value) << i;
        EXPECT_EQ(got.level, expected[i].level) << i;
        EXPECT_EQ(got.strong, expected[i].strong) << i;
    }
    EXPECT_TRUE(slip.section.headers.isEmpty()) << "a slip has no table";

    // No absence: no detail line under it; Arabic currency.
    json::object present = row;
    present["absence_deduction"] = 0;
    const PayrollRows::Slip arabic = PayrollRows::slip(payArabic(), present, {});
    // Without items the group lines remain: base, bonus, deduction, absence deduction, advance and
    // net.
    EXPECT_EQ(arabic.section.totals.size(), 6u);
    EXPECT_EQ(arabic.section.totals.back().value, "3,200 ج.م");
}

// A deduction is shown with its sign turned, so -20 must read +20, while a bonus of -5 stays -5.
// The net agrees: 4000 - 5 + 20 = 4015.
TEST(PayrollRows, ANegativeAmountTurnsItsGroupsSign)
{
    // A bonus taken back, or a deduction given back, must not read as its opposite.
    const json::object row = Json::parseObject(R"({"period":"2026-11","base":4000,"bonuses":-5,
        "deductions":-20,"absence_deduction":0,"advances":0,"net":4015})");
    const json::object detail = Json::parseObject(R"({"items":[{"type":"bonus","reason":"Correction","amount":-5},
        {"type":"deduction","reason":"Refund","amount":"-20"}]})");
    const std::vector<A4Row> &rows = PayrollRows::slip(payEnglish(), row, detail).section.totals;
    const std::vector<std::pair<QString, QString>> expected{
        {"Bonus", "-5"}, {"Correction", "-5"}, {"Deduction", "+20"}, {"Refund", "+20"}};
    // Looked up by label, because the slip also holds lines that this test does not check.
    for (const auto &[label, value] : expected) {
        const auto found = std::find_if(rows.begin(), rows.end(), [&](const A4Row &r) { return r.label == label; });
        // Stops here when the label is missing; the next line would dereference the end iterator.
        ASSERT_NE(found, rows.end()) << label.toStdString();
        EXPECT_EQ(found->value, value) << label.toStdString();
    }
    const QString lrm(Fmt::kLeftToRightMark);
    QString subtitle = PayrollRows::subtitle(payEnglish(), row);
    EXPECT_EQ(subtitle.remove(lrm), "Base 4,000 \u2022 -5 \u2022 +20");
}

// addPage adds one page to the summary and the running row count, and its result tells whether to
// ask for another page.
TEST(PayrollSummaryPages, CountAndTotalCoverEveryPage)
{
    const auto page = [](int number, int last, qint64 total, std::vector<double> nets) {
        json::array rows;
        for (double net : nets)
            rows.push_back(json::object{{"net", net}});
        return json::object{{"data", rows},
                            {"meta", json::object{{"total", total}, {"page", number}, {"last_page", last}, {"per_page", 2}}}};
    };
    PayrollSummary summary;
    // Counts the rows over the whole walk, so it is carried from call to call and set back to 0
    // before a new walk.
    qint64 received = 0;
    EXPECT_TRUE(PayrollCalls::addPage(summary, received, page(1, 3, 5, {100, 200})));
    EXPECT_TRUE(PayrollCalls::addPage(summary, received, page(2, 3, 5, {300, 400})));
    EXPECT_FALSE(PayrollCalls::addPage(summary, received, page(3, 3, 5, {500})));
    // The count is the server's total of 5, and the amount is the sum over the three pages: 300 +
    // 700 + 500 = 1500.
    EXPECT_EQ(summary, (PayrollSummary{5, 1500}));

    // Without paging facts the rows received are the count, and nothing more is asked.
    PayrollSummary bare;
    received = 0;
    EXPECT_FALSE(PayrollCalls::addPage(bare, received, Json::parseObject(R"({"data":[{"net":"10.5"},{"net":2}]})")));
    // Two rows came without a total, so the count is 2, and the text "10.5" plus 2 gives 12.5.
    EXPECT_EQ(bare, (PayrollSummary{2, 12.5}));

    // An empty page ends the walk even if the server promised more.
    PayrollSummary cut;
    received = 0;
    EXPECT_FALSE(PayrollCalls::addPage(cut, received, page(1, 4, 8, {})));
    // The server's total still stands as the count, although no rows arrived.
    EXPECT_EQ(cut.count, 8);
}

TEST(PayrollBodies, KeysInOrderAndOnlyWhenGiven)
{
    // The account is named even when there is none, as null, while the date key appears just when
    // a date is given.
    EXPECT_EQ(Json::write(PayrollCalls::payBody(12, std::nullopt)), R"({"account_id":12})");
    EXPECT_EQ(Json::write(PayrollCalls::payBody(std::nullopt, ym(2024, 2, 29))), R"({"account_id":null,"date":"2024-02-29"})");
    // Paying a whole month sends year and month alone, without the day.
    EXPECT_EQ(Json::write(PayrollCalls::payAllBody(ym(2026, 11), 12)), R"({"period":"2026-11","account_id":12})");

    MassAdjustment bonus{QStringLiteral("bonus"), 250, std::nullopt, {3, 5}};
    // Box 12 is passed in but left out, since this is a bonus and not an advance.
    EXPECT_EQ(Json::write(PayrollCalls::massBody(bonus, std::nullopt, 12)), R"({"type":"bonus","amount":250,"employee_ids":[3,5]})");
    MassAdjustment advance{QStringLiteral("advance"), 100, QStringLiteral("Eid"), {5}};
    const json::object body = PayrollCalls::massBody(advance, ym(2026, 11, 30), std::nullopt);
    // The keys are compared as a list, so their order is checked as well as their presence.
    EXPECT_EQ(jsonKeys(body), (QStringList{"type", "amount", "reason", "employee_ids", "date", "account_id"}));
    EXPECT_EQ(Json::text(body, "date"), "2026-11-30");
    EXPECT_TRUE(body.at("account_id").is_null()) << "an advance names the box, null when the branch has none";
}

TEST(MassDialogRules, SelectionAmountAndReason)
{
    // One state goes through the whole test, so later steps build on the selection and amount left
    // by earlier ones.
    MassDialogState state;
    EXPECT_TRUE(state.loading);
    state.loaded({Json::parseObject(R"({"id":5,"name":"Sami"})"), Json::parseObject(R"({"id":3,"name":"Karim"})")});
    EXPECT_FALSE(state.loading);
    EXPECT_EQ(state.selected, (QList<qint64>{5, 3})) << "everyone starts ticked";

    struct Case
    {
        const char *amount;
        bool applies;
    };
    // Zero in any spelling, empty and unreadable amounts block the action, while spaces and Arabic
    // digits are accepted. The last row leaves "١٠٠" in the field, which the result below reads as
    // 100.
    for (const Case c : {Case{"", false}, Case{"0", false}, Case{"0.00", false}, Case{"abc", false}, Case{" 12.5 ", true},
                         Case{"١٠٠", true}})
        EXPECT_EQ((state.amountText = QString::fromUtf8(c.amount), state.canApply()), c.applies) << c.amount;

    state.selectAll();
    EXPECT_TRUE(state.selected.isEmpty()) << "with everyone ticked, it clears";
    EXPECT_FALSE(state.canApply()) << "nobody chosen";
    state.toggle(3);
    state.selectAll();
    // Employee 3 was ticked first and 5 added after it, so the order is no longer the loaded 5, 3.
    EXPECT_EQ(state.selected, (QList<qint64>{3, 5})) << "with someone unticked, it ticks everyone, in the order ticked";

    state.reasonText = QStringLiteral("   ");
    // A reason of spaces counts as none, so no blank text reaches the request.
    EXPECT_EQ(state.result().reason, std::nullopt);
    state.reasonText = QStringLiteral("  Eid ");
    state.type = QStringLiteral("deduction");
    const MassAdjustment result = state.result();
    EXPECT_EQ(result.reason, QStringLiteral("Eid"));
    EXPECT_EQ(result.type, "deduction");
    EXPECT_DOUBLE_EQ(result.amount, 100);
    EXPECT_EQ(result.employeeIds, (QList<qint64>{3, 5}));
}

TEST(PayAllDialogRules, OnlyTheLatestLoadIsShown)
{
    // Each month's answer waits for its gate, so loads can answer in any order.
    std::map<QDate, std::unique_ptr<QObject>> gates;
    for (int m = 9; m <= 12; ++m)
        gates[ym(2026, m)] = std::make_unique<QObject>();
    // Numbers the openings: Qt emits objectNameChanged just when the name really changes, so a
    // gate opened twice needs a new name each time.
    int opened = 0;
    const auto open = [&gates, &opened](int month) {
        gates[ym(2026, month)]->setObjectName(QString::number(++opened));
        // Lets the waiting coroutine resume and the state take in the answer before the checks
        // that follow.
        QCoreApplication::processEvents();
    };
    std::map<QDate, PayrollSummary> answers{{ym(2026, 9), {9, 900}}, {ym(2026, 10), {10, 1000}}, {ym(2026, 11), {0, 0}}};
    bool failDecember = true;
    // The loader captures by reference, so switching failDecember later also affects the copy the
    // state holds.
    PayAllDialogState::Loader loader = [&](QDate month) -> QCoro::Task<PayrollSummary> {
        QObject *gate = gates.at(month).get();
        // Holds the answer back until this month's gate is opened; the failure below therefore
        // arrives late too.
        co_await TestSupport::nextEmission(gate, &QObject::objectNameChanged);
        if (month == ym(2026, 12) && failDecember)
            throw std::runtime_error("offline");
        co_return answers.at(month);
    };
    // Shown and current month are both December, so there is no later month to move to.
    PayAllDialogState state(ym(2026, 12), ym(2026, 12), loader);
    EXPECT_FALSE(state.canGoNext());
    // One load and three moves start four loads, all still waiting at their gates when September
    // becomes the month shown.
    state.load();
    state.move(-1);
    state.move(-1);
    state.move(-1);
    EXPECT_EQ(state.month(), ym(2026, 9));
    EXPECT_EQ(state.loads(), 4);
    // The September answer arrives last but is the only one kept.
    for (int m = 12; m >= 9; --m)
        open(m);
    // Stops the test when no summary arrived, since the next line dereferences it.
    ASSERT_TRUE(state.summary());
    EXPECT_EQ(*state.summary(), (PayrollSummary{9, 900}));
    EXPECT_FALSE(state.error());
    EXPECT_TRUE(state.canPay());
    EXPECT_TRUE(state.canGoNext());

    // From September two months on is November, whose answer holds no drafts.
    state.move(2);
    EXPECT_FALSE(state.summary()) << "a new load clears the last summary";
    open(11);
    // An empty month is still an answer: the summary is there with a count of 0, unlike while
    // loading.
    EXPECT_EQ(state.summary()->count, 0);
    EXPECT_FALSE(state.canPay()) << "no drafts, nothing to pay";

    // December's loader throws, which must end up as an error in the state and block paying.
    state.move(1);
    open(12);
    EXPECT_TRUE(state.error());
    EXPECT_FALSE(state.canPay());

    // Closed: a late answer changes nothing.
    failDecember = false;
    state.load();
    // Closed while the load is still waiting at its gate, so whatever the load brings afterwards
    // must be ignored.
    state.close();
    open(12);
    EXPECT_FALSE(state.summary());
}

