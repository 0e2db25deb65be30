/*
 * Pins down the rules behind the staff screens: labels and tones, punch times and request bodies,
 * table cells, permissions, attendance editing and the kiosk. The tests pass literal values or
 * small JSON records to free functions and compare the result, and bodies are compared as written
 * text, so key order and left-out keys count. Times are picked in local time but stored and sent
 * in UTC. Tests that cross that line hold a CairoTime, which puts local time two hours ahead of
 * UTC on the December dates used here.
 */
#include "core/l10n/app_localizations.h"
#include "core/utils/fmt.h"
#include "features/hr/data/hr_rules.h"
#include "support/sessions.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <ctime>

namespace {

using HrLabels::Tone;

const AppLocalizations &hrEnglish()
{
    return AppLocalizations::forLocale(QLocale(QLocale::English));
}
// Arabic without a territory selects the Egyptian wording; the Saudi locale below selects the
// standard one. The label for "off" differs between the two.
const AppLocalizations &hrEgyptian()
{
    return AppLocalizations::forLocale(QLocale(QLocale::Arabic));
}
const AppLocalizations &hrStandard()
{
    return AppLocalizations::forLocale(QLocale(QLocale::Arabic, QLocale::SaudiArabia));
}

// Local time is Cairo's for the test's length, as on the shop's machine.
class CairoTime
{
public:
    // Whether TZ was set is kept apart from its value, because qgetenv gives an empty array both
    // for an unset and for an empty variable. Both are read before the body overwrites TZ.
    CairoTime() : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", "Africa/Cairo");
        // Makes the C library read TZ again; changing the variable alone need not move the zone
        // already in use.
        tzset();
    }
    // Puts the zone back for the tests that follow. An unset TZ is removed again and not set to
    // empty, since an empty value can mean UTC instead of the machine's own zone.
    ~CairoTime()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_old;
    // Tells an unset TZ from an empty one when restoring.
    bool m_had;
};

// A moment on a fixed day, 20 seconds into the minute, so a rule that compares whole minutes is
// tried against a clock that is not on the minute.
QDateTime at(int hour, int minute)
{
    return QDateTime(QDate(2026, 12, 15), QTime(hour, minute, 20));
}

} // namespace

TEST(HrLabels, StatusesReadWithTheirTones)
{
    struct Case
    {
        QString status;
        QString english;
        Tone tone;
    };
    // The last two rows show the fallback: an empty or unknown status reads as Absent in red, for
    // the label and the tone alike.
    const QList<Case> cases{{"present", "Present", Tone::green}, {"late", "Late", Tone::amber},
                            {"leave", "Leave", Tone::blue},      {"off", "Day off", Tone::blue},
                            {"absent", "Absent", Tone::red},     {"", "Absent", Tone::red},
                            {"sick", "Absent", Tone::red}};
    for (const Case &c : cases) {
        EXPECT_EQ(HrLabels::attendanceLabel(hrEnglish(), c.status), c.english) << c.status.toStdString();
        EXPECT_EQ(HrLabels::statusTone(c.status), c.tone) << c.status.toStdString();
    }
    // The same status in both Arabic wordings, which shows that the locale's territory reaches the
    // label.
    EXPECT_EQ(HrLabels::attendanceLabel(hrEgyptian(), "off"), QStringLiteral("راحة"));
    EXPECT_EQ(HrLabels::attendanceLabel(hrStandard(), "off"), QStringLiteral("عطلة أسبوعية"));
    EXPECT_EQ(HrLabels::attendanceLabel(hrStandard(), "absent"), QStringLiteral("غائب"));
}

TEST(HrLabels, WeekDaysAndAdjustments)
{
    // The list starts on Sunday, so index 0 is Sunday and index 5 is Friday. Code that looks a day
    // up by number depends on this order.
    EXPECT_EQ(HrLabels::weekDays(hrEnglish()), (QStringList{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}));
    EXPECT_EQ(HrLabels::weekDays(hrStandard()), HrLabels::weekDays(hrEgyptian()));
    EXPECT_EQ(HrLabels::weekDays(hrEgyptian()).first(), QStringLiteral("الأحد"));
    EXPECT_EQ(HrLabels::adjustmentLabel(hrEnglish(), "bonus"), "Bonus");
    EXPECT_EQ(HrLabels::adjustmentLabel(hrEnglish(), "advance"), "Advance");
    // Whatever is neither bonus nor advance reads as Deduction, the empty text and an unknown type
    // included.
    for (const char *other : {"deduction", "", "fine"})
        EXPECT_EQ(HrLabels::adjustmentLabel(hrEnglish(), other), "Deduction") << other;
}

// Without a colon there is no time, so "9" gives nothing. With one, a part that is not a number
// counts as 0: "ab:cd" becomes 0:00 and "8:xx" becomes 8:00.
TEST(PunchRules, ExpectedTimesAreReadLeniently)
{
    struct Case
    {
        QString text;
        std::optional<QTime> expected;
    };
    const QList<Case> cases{{"09:00", QTime(9, 0)}, {"17:30", QTime(17, 30)}, {"9", std::nullopt},
                            {"", std::nullopt},     {"ab:cd", QTime(0, 0)},   {"8:xx", QTime(8, 0)}};
    for (const Case &c : cases)
        EXPECT_EQ(PunchRules::expectedTime(c.text), c.expected) << c.text.toStdString();
}

// The suggested time is the shift's, unless that is still to come; then it is the present cut to
// the minute. At 8:30:30 a 9:00 shift gives 8:30, and at 10:00:30 it gives 9:00.
TEST(PunchRules, AnotherTimeStartsAtTheShiftUnlessItLiesAhead)
{
    EXPECT_EQ(PunchRules::sane(QTime(9, 0), QTime(10, 0, 30)), QTime(9, 0));
    EXPECT_EQ(PunchRules::sane(QTime(9, 0), QTime(8, 30, 30)), QTime(8, 30)) << "the present, without seconds";
    EXPECT_EQ(PunchRules::sane(QTime(9, 0), QTime(9, 0, 59)), QTime(9, 0));
    // With no shift time to start from, the present minute is used: 14:05:10 gives 14:05.
    EXPECT_EQ(PunchRules::sane(std::nullopt, QTime(14, 5, 10)), QTime(14, 5));
}

// The picked time is placed on the day of now and checked against it. For a check-out, marked by
// false, it is also checked against the check-in.
TEST(PunchRules, AFutureTimeOrACheckOutBeforeTheCheckInIsRefused)
{
    // The clock reads 14:05:20, so 14:06 lies 40 seconds ahead and is refused, while 14:05 is
    // already past.
    const QDateTime now = at(14, 5);
    using PunchRules::PunchError;
    EXPECT_EQ(PunchRules::error(PunchRules::picked(now, QTime(14, 6)), now, true, std::nullopt), PunchError::notYet);
    EXPECT_EQ(PunchRules::error(PunchRules::picked(now, QTime(14, 5)), now, true, std::nullopt), std::nullopt)
        << "the present minute is accepted";
    const QDateTime checkIn = at(10, 0);
    EXPECT_EQ(PunchRules::error(PunchRules::picked(now, QTime(9, 59)), now, false, checkIn), PunchError::beforeCheckIn);
    EXPECT_EQ(PunchRules::error(PunchRules::picked(now, QTime(9, 59)), now, true, checkIn), std::nullopt)
        << "a check-in is never compared with one";
    // Between the check-in and the present, a check-out passes both checks.
    EXPECT_EQ(PunchRules::error(PunchRules::picked(now, QTime(13, 0)), now, false, checkIn), std::nullopt);
}

TEST(PunchRules, BodiesSendNowAsNothingAndOtherTimesInUtc)
{
    const CairoTime cairo;
    // No chosen time gives an empty object; the key is left out and not sent as null.
    EXPECT_EQ(Json::write(PunchRules::body(std::nullopt)), "{}");
    const QDateTime local(QDate(2026, 12, 15), QTime(14, 5));
    // 14:05 in Cairo is 12:05 in UTC in December, and the trailing Z marks it as such.
    EXPECT_EQ(Json::write(PunchRules::body(local)), R"({"at":"2026-12-15T12:05:00Z"})");
    // The way back: 07:00 UTC is read as 9:00 local time.
    EXPECT_EQ(PunchRules::checkInOf(Json::parseObject(R"({"today": {"check_in": "2026-12-15T07:00:00Z"}})"))->time(), QTime(9, 0));
    // An unreadable stamp, a null stamp and a null day all give no check-in, so callers have one
    // empty case to handle.
    EXPECT_FALSE(PunchRules::checkInOf(Json::parseObject(R"({"today": {"check_in": "soon"}})")));
    EXPECT_FALSE(PunchRules::checkInOf(Json::parseObject(R"({"today": {"check_in": null}})")));
    EXPECT_FALSE(PunchRules::checkInOf(Json::parseObject(R"({"today": null})")));
}

// An advance carries account_id even when there is no box, as null. A bonus leaves the key out
// although box 7 is passed in. The date and the reason are left out when not given.
TEST(PunchRules, AdjustmentBodiesCarryACashBoxOnlyForAnAdvance)
{
    EXPECT_EQ(Json::write(PunchRules::adjustmentBody("advance", 250.5, std::nullopt, "", std::nullopt)),
              R"({"type":"advance","amount":250.5,"account_id":null})");
    EXPECT_EQ(Json::write(PunchRules::adjustmentBody("advance", 100, QDate(2026, 12, 1), "rent", 7)),
              R"({"type":"advance","amount":100,"date":"2026-12-01","reason":"rent","account_id":7})");
    EXPECT_EQ(Json::write(PunchRules::adjustmentBody("bonus", 100, std::nullopt, "", 7)), R"({"type":"bonus","amount":100})");
}

TEST(EmployeeRows, RolesTodayAndPunchCells)
{
    const AppLocalizations &en = hrEnglish();
    // An employee without a login gets a dash, and the none flag lets the caller tell it from a
    // real role name.
    const EmployeeRows::RolesCell none = EmployeeRows::rolesCell(en, Json::parseObject("{}"));
    EXPECT_TRUE(none.none);
    EXPECT_EQ(none.text, QStringLiteral("\u2014"));
    // The owner's login has no role object here; the text comes from the is_owner flag.
    EXPECT_EQ(EmployeeRows::rolesCell(en, Json::parseObject(R"({"login": {"is_owner": true, "is_active": true}})")).text,
              "Store owner");
    const EmployeeRows::RolesCell off = EmployeeRows::rolesCell(
        en, Json::parseObject(R"({"login": {"is_owner": false, "is_active": false, "role": {"name": "Cashier"}}})"));
    EXPECT_EQ(off.text, QStringLiteral("Cashier \u2022 Inactive"));
    EXPECT_TRUE(off.inactive);

    const EmployeeRows::TodayCell absent = EmployeeRows::todayCell(en, Json::parseObject("{}"));
    EXPECT_EQ(absent.text, "Absent");
    EXPECT_FALSE(absent.tone) << "no record today is grey, not red";
    const EmployeeRows::TodayCell late = EmployeeRows::todayCell(en, Json::parseObject(R"({"today": {"status": "late"}})"));
    EXPECT_EQ(late.text, "Late");
    EXPECT_EQ(late.tone, Tone::amber);

    struct Case
    {
        const char *employee;
        bool checkedIn;
        bool done;
    };
    // Null stamps count the same as no record. A check-in alone is checked in but not done, and
    // done needs the check-out as well.
    for (const Case &c : {Case{"{}", false, false}, Case{R"({"today": {"check_in": null, "check_out": null}})", false, false},
                          Case{R"({"today": {"check_in": "2026-12-15T07:00:00Z", "check_out": null}})", true, false},
                          Case{R"({"today": {"check_in": "2026-12-15T07:00:00Z", "check_out": "2026-12-15T15:00:00Z"}})", true, true}}) {
        const EmployeeRows::PunchState state = EmployeeRows::punchState(Json::parseObject(c.employee));
        EXPECT_EQ(state.checkedIn, c.checkedIn) << c.employee;
        EXPECT_EQ(state.done, c.done) << c.employee;
    }
}

TEST(HrAccess, PermissionsChooseTabsAndActions)
{
    using HrAccess::Tab;
    // Recording attendance opens the employees tab and the kiosk but gives no right to manage
    // employees.
    const Session record = TestSessions::withPermissions({"attendance.record"});
    EXPECT_EQ(HrAccess::tabsFor(record), QList<Tab>{Tab::employees});
    EXPECT_TRUE(HrAccess::canUseKiosk(record));
    EXPECT_FALSE(HrAccess::canManageEmployees(record));
    // Viewing attendance opens its tab without allowing punches at the kiosk.
    const Session view = TestSessions::withPermissions({"attendance.view"});
    EXPECT_EQ(HrAccess::tabsFor(view), QList<Tab>{Tab::attendance});
    EXPECT_FALSE(HrAccess::canUseKiosk(view));
    const Session all = TestSessions::withPermissions({"employees.view", "attendance.view", "payroll.manage", "employees.manage"});
    EXPECT_EQ(HrAccess::tabsFor(all), (QList<Tab>{Tab::employees, Tab::attendance, Tab::payroll}));
    EXPECT_TRUE(HrAccess::canManageEmployees(all));
}

TEST(AttendanceRules, TheEditorsBodyDependsOnTheStatus)
{
    const CairoTime cairo;
    // The record's date is a full UTC stamp, yet the bodies below must carry just the day,
    // 2026-12-14.
    const json::object record = Json::parseObject(R"({"date": "2026-12-14T00:00:00Z", "status": "present",
        "check_in": "2026-12-14T07:00:00Z", "check_out": null, "employee_id": 5})");
    EXPECT_EQ(AttendanceRules::timeOf(Json::textOpt(record, "check_in")), QTime(9, 0));
    EXPECT_EQ(AttendanceRules::timeOf(Json::textOpt(record, "check_out")), std::nullopt);
    EXPECT_EQ(AttendanceRules::timeOf(QStringLiteral("garbage")), std::nullopt);
    // Both times are put on the record's day and converted, so 17:30 local becomes 15:30 UTC. The
    // late field is trimmed and sent as a number, " 7 " as 7.
    EXPECT_EQ(Json::write(*AttendanceRules::body(record, "present", QTime(9, 0), QTime(17, 30), " 7 ")),
              R"({"date":"2026-12-14","status":"present","check_in":"2026-12-14T07:00:00Z","check_out":"2026-12-14T15:30:00Z","late_minutes":7})");
    EXPECT_EQ(Json::write(*AttendanceRules::body(record, "late", QTime(9, 0), std::nullopt, "")),
              R"({"date":"2026-12-14","status":"late","check_in":"2026-12-14T07:00:00Z"})")
        << "an empty late field sends no minutes";
    // These statuses have no working hours, so the times and late minutes passed in are dropped
    // from the body.
    for (const char *status : {"absent", "leave", "off"})
        EXPECT_EQ(Json::write(*AttendanceRules::body(record, status, QTime(9, 0), QTime(17, 0), "5")),
                  QByteArray(R"({"date":"2026-12-14","status":")") + status + R"("})");
    // "2026-12" lacks a day, so there is no body. A caller must check for that before
    // dereferencing the result.
    EXPECT_FALSE(AttendanceRules::body(Json::parseObject(R"({"date": "2026-12"})"), "off", std::nullopt, std::nullopt, ""))
        << "a short day cannot be saved";
}

TEST(AttendanceRules, TimesIdsAndTheTileSubtitle)
{
    // Equal times count as not after, so a shift of zero minutes is caught. With the check-in
    // missing there is nothing to compare and the answer is false.
    EXPECT_TRUE(AttendanceRules::outNotAfterIn(QTime(9, 0), QTime(9, 0)));
    EXPECT_FALSE(AttendanceRules::outNotAfterIn(QTime(9, 0), QTime(9, 1)));
    EXPECT_FALSE(AttendanceRules::outNotAfterIn(std::nullopt, QTime(9, 0)));
    // The id inside the employee object wins; employee_id is used when that object has none.
    EXPECT_EQ(AttendanceRules::employeeId(Json::parseObject(R"({"employee": {"id": 4}, "employee_id": 9})")), 4);
    EXPECT_EQ(AttendanceRules::employeeId(Json::parseObject(R"({"employee": {"name": "x"}, "employee_id": 9})")), 9);

    // The date locale is shared by the whole process. It is saved here and put back at the end, so
    // later tests read dates as before.
    const QString saved = Fmt::dateLocale();
    Fmt::setDateLocale(QStringLiteral("en"));
    const CairoTime cairo;
    const json::object record = Json::parseObject(R"({"date": "2026-12-14", "status": "late",
        "check_in": "2026-12-14T07:12:00Z", "check_out": "bad", "late_minutes": 12})");
    // 07:12 UTC shows as 9:12 AM, and the unreadable check-out shows as a dash. The last argument
    // decides whether the day is put in front.
    EXPECT_EQ(AttendanceRules::subtitle(hrEnglish(), record, false),
              QStringLiteral("Check in 9:12 AM \u2022 Check out \u2014 \u2022 Late 12"));
    EXPECT_TRUE(AttendanceRules::subtitle(hrEnglish(), record, true).startsWith(QStringLiteral("14 Dec 2026 \u2022 Check in")));
    // Zero, null and text that is not a number all leave the late part out.
    for (const char *late : {"0", "null", "\"x\""}) {
        const json::object other = Json::parseObject(QByteArray(R"({"date": "2026-12-14", "late_minutes": )") + late + "}");
        EXPECT_FALSE(AttendanceRules::subtitle(hrEnglish(), other, false).contains("Late")) << late;
    }
    Fmt::setDateLocale(saved);
}

TEST(KioskRules, TheBadgeUuidAndTheOfflinePunch)
{
    // The uuid is the text before the first dot, or all of it when there is no dot.
    EXPECT_EQ(KioskRules::badgeUuid("abc-123.sig.more"), "abc-123");
    EXPECT_EQ(KioskRules::badgeUuid("abc-123"), "abc-123");
    const CairoTime cairo;
    // The seconds are kept here, so 9:05:30 local is sent as 07:05:30 UTC.
    EXPECT_EQ(Json::write(KioskRules::offlinePayload(6, QDateTime(QDate(2026, 12, 15), QTime(9, 5, 30)))),
              R"({"employee_id":6,"method":"qr","at":"2026-12-15T07:05:30Z"})");
}

// After a scan whose answer was lost, the service's employee list is read again: only a punch
// the day read before the scan did not hold is the scan's, however close an earlier one came.
TEST(KioskRules, APunchIsTheScansOnlyWhenTheDayBeforeDidNotHoldIt)
{
    const CairoTime cairo;
    // Employee 2 stands first with no record, so dayOf has to find employee 3 by id and not by
    // position.
    const auto listing = [](const json::value &today) {
        return json::object{{"data", json::array{json::object{{"id", 2}, {"today", nullptr}},
                                                 json::object{{"id", 3}, {"today", today}}}}};
    };
    // The dereference relies on employee 3 being in the listing, which is true for any day passed
    // in.
    const auto day = [&](const json::value &today) { return *KioskRules::dayOf(listing(today), 3); };
    const json::object none;
    const json::object in{{"check_in", "2026-12-15T07:00:00Z"}, {"check_out", nullptr}};
    const json::object inTwoMinutesLater{{"check_in", "2026-12-15T07:02:00Z"}, {"check_out", nullptr}};
    const json::object inAndOut{{"check_in", "2026-12-15T07:00:00Z"}, {"check_out", "2026-12-15T07:02:00Z"}};
    struct Case
    {
        const char *what;
        json::value before;
        json::value after;
        bool punched;
    };
    // Both stamps are compared between the two readings. In the sixth row 09:00+02:00 and 07:00Z
    // are one instant, so comparing the raw texts would report a punch that did not happen.
    const Case cases[] = {
        {"no record before, none after", nullptr, nullptr, false},
        {"no record before, a check-in after", nullptr, in, true},
        {"an empty record before, a check-in after", none, in, true},
        {"checked in two minutes before the scan, nothing more after", in, in, false},
        {"checked in before, checked out after", in, inAndOut, true},
        {"the same instant written another way", in,
         json::object{{"check_in", "2026-12-15T09:00:00+02:00"}, {"check_out", nullptr}}, false},
        {"the check-in moved (a correction) reads as a punch", in, inTwoMinutesLater, true},
        {"checked in and out before: nothing new after", inAndOut, inAndOut, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KioskRules::punchedSince(day(c.before), day(c.after)), c.punched) << c.what;

    // A readable stamp is stored in one form, UTC with milliseconds, which is what makes stamps
    // with different offsets equal.
    EXPECT_EQ(KioskRules::dayOf(listing(in), 3), (KioskRules::Day{"2026-12-15T07:00:00.000Z", {}}));
    // An empty day and no day are different answers: the first means he has not punched, the
    // second that nothing is known about him.
    EXPECT_EQ(KioskRules::dayOf(listing(nullptr), 2), KioskRules::Day{}) << "no record today is an empty day";
    EXPECT_EQ(KioskRules::dayOf(listing(nullptr), 4), std::nullopt) << "the list does not hold him";
    // Data that is not a list gives no day, the same as an employee who is not listed.
    EXPECT_EQ(KioskRules::dayOf(json::object{{"data", "?"}}, 3), std::nullopt);
    EXPECT_EQ(day(json::object{{"check_in", "soon"}}).checkIn, "soon") << "an unreadable stamp is still a punch";
    EXPECT_EQ(Json::write(KioskRules::employeeQuery(QStringLiteral("Karim"))), R"({"search":"Karim","per_page":100})");
}
