/*
 * Checks the display rows that FinanceRows builds from the service's JSON for payments, shifts,
 * expenses and journal entries: their texts, signs, tones and flags. Expected texts come from
 * small helpers that add the same invisible direction marks as the rows, so a missing mark fails a
 * comparison even though the two strings look alike. Two tests go further and lay the text out
 * with QTextLayout, measuring where characters land on the line. The fixture pins the date locale
 * to English for every test and supplies the localizations and a session with one custom payment
 * method.
 */
#include "core/auth/session.h"
#include "core/l10n/app_localizations.h"
#include "core/utils/fmt.h"
#include "features/finance/data/finance_rows.h"
#include "support/utf8.h"

#include <QLocale>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

// The left-to-right mark, which is invisible. Signed amounts start with it so that the sign stays
// to the left of the digits in right-to-left text too; amounts without a sign, such as "0.5" or
// "8,000", are expected without it.
const QString kLrm = QString(QChar(0x200E));

// A row's parts as the list shows them: each isolated in its own direction, dots between.
QString financeRowParts(const QStringList &each)
{
    // U+2068 opens an isolate that takes its direction from its own first strong character, and
    // U+2069 closes it. An empty part still gets its pair and its dot, so a missing account leaves
    // a visible gap between two dots instead of shortening the row.
    QStringList isolated;
    for (const QString &part : each)
        isolated << QChar(0x2068) + part + QChar(0x2069);
    return isolated.join(QStringLiteral(" \u2022 "));
}

// A shift's span on an English row: each end isolated, the arrow pointing right.
QString financeSpan(const QString &from, const QString &to)
{
    // The string begins and ends with an invisible isolate mark, so its first visible character is
    // at index 1, not 0. The layout test below counts its positions with that in mind.
    return QChar(0x2068) + from + QChar(0x2069) + QStringLiteral(" \u2192 ") + QChar(0x2068) + to + QChar(0x2069);
}

class FinanceRowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The date locale is shared by the whole process; the old value is kept for TearDown.
        // Expected texts such as "11 Dec 2026 - 11:20 AM" hold only while it is English.
        m_dateLocale = Fmt::dateLocale();
        Fmt::setDateLocale(QStringLiteral("en"));
    }
    void TearDown() override { Fmt::setDateLocale(m_dateLocale); }

    const AppLocalizations &english = AppLocalizations::forLocale(QLocale(QLocale::English));
    // The method m_x is enabled but its name is only spaces, which is the input behind the "Other
    // method" case.
    const Session session{Json::parseObject(
        R"({"tenant":{"settings":{"payment_methods":{"m_x":{"enabled":true,"name":"  "}}}}})")};

private:
    QString m_dateLocale;
};

// The shape in which the service nests a contact, an account or a user: an object with its name
// inside.
json::object named(const char *name)
{
    return json::object{{"name", name}};
}

} // namespace

// The title is the contact's name, or the method's when there is no contact. The sign comes from
// the direction, not from the number: "out" with 50 reads -50.
TEST_F(FinanceRowsTest, PaymentRowsSignTheirAmountsAndFallBackToTheMethod)
{
    struct Case
    {
        const char *name;
        json::object row;
        bool incoming;
        QString title;
        QString subtitle;
        QString amount;
    };
    // The last case takes every fallback at once. The contact is null, so the title turns to the
    // method; m_x has a blank name, so it becomes "Other method"; the absent account leaves an
    // empty part and the absent date a dash. The second case gives its amount as text, which must
    // read the same as a number.
    const Case cases[] = {
        {"in with a contact and an invoice",
         json::object{{"direction", "in"}, {"contact", named("Sara")}, {"method", "card"}, {"account", named("Till")},
                      {"paid_at", "2026-12-11T11:20:00"}, {"invoice_number", "INV-7"}, {"amount", 50}},
         true, "Sara", financeRowParts({"Card", "Till", "11 Dec 2026 - 11:20 AM", "#INV-7"}), kLrm + "+50"},
        {"out without contact or invoice",
         json::object{{"direction", "out"}, {"method", "cash"}, {"account", named("Box")},
                      {"paid_at", "2026-12-11T15:00:00"}, {"amount", "50"}},
         false, "Cash", financeRowParts({"Cash", "Box", "11 Dec 2026 - 3:00 PM"}), kLrm + "-50"},
        {"a store method without a name",
         json::object{{"direction", "in"}, {"contact", nullptr}, {"method", "m_x"}, {"amount", 1234.5}},
         true, "Other method", financeRowParts({"Other method", "", "\u2014"}), kLrm + "+1,234.5"},
    };
    for (const Case &c : cases) {
        const FinanceRows::PaymentRow row = FinanceRows::payment(english, session, c.row);
        EXPECT_EQ(row.incoming, c.incoming) << c.name;
        EXPECT_EQ(row.title, c.title) << c.name;
        EXPECT_EQ(row.subtitle, c.subtitle) << c.name;
        EXPECT_EQ(row.amount, c.amount) << c.name;
    }
}

TEST_F(FinanceRowsTest, ShiftDifferencesAreRedFromOneCentAsComputed)
{
    struct Case
    {
        const char *name;
        // Kept as JSON values, not doubles, so that a case can pass amounts as text, as the last
        // one does.
        json::value expected;
        json::value closing;
        QString difference;
        FinanceRows::Tone tone;
    };
    const Case cases[] = {
        {"short by half", 999.5, 1000, "0.5", FinanceRows::Tone::red},
        {"rounding noise", 1000.004, 1000, "0", FinanceRows::Tone::green},
        {"short by a cent", 100.01, 100, kLrm + "-0.01", FinanceRows::Tone::red},
        {"balanced, amounts as text", "250", "250", "0", FinanceRows::Tone::green},
    };
    for (const Case &c : cases) {
        const FinanceRows::ShiftRow row = FinanceRows::shift(
            english, json::object{{"user", named("Mona")}, {"opened_at", "2026-12-13T09:00:00"},
                                  {"closed_at", "2026-12-13T17:05:00"}, {"opening_amount", 500},
                                  {"expected_amount", c.expected}, {"closing_amount", c.closing}});
        EXPECT_FALSE(row.open) << c.name;
        EXPECT_EQ(row.difference, c.difference) << c.name;
        EXPECT_EQ(row.differenceTone, c.tone) << c.name;
        EXPECT_EQ(row.period, financeSpan("13 Dec 2026 - 9:00 AM", "13 Dec 2026 - 5:05 PM")) << c.name;
        EXPECT_EQ(row.opening, "Cash in drawer at start: 500") << c.name;
    }
    // A null closed_at is what makes a shift open: the closing amount of 9 does not close it. The
    // word "Open" then takes the place of the end time, and the difference holds no value at all,
    // which is not the same as "0".
    const FinanceRows::ShiftRow open = FinanceRows::shift(
        english, json::object{{"opened_at", "2026-12-14T09:02:00"}, {"closed_at", nullptr}, {"closing_amount", 9}});
    EXPECT_TRUE(open.open);
    EXPECT_EQ(open.period, financeSpan("14 Dec 2026 - 9:02 AM", "Open"));
    EXPECT_FALSE(open.difference);
}

// Read in its own direction, a shift's span runs from its start through the arrow to its end,
// and the arrow points that way: to the left on an Arabic row, whose start is at the right.
TEST_F(FinanceRowsTest, AShiftsArrowPointsFromItsStartToItsEnd)
{
    struct Case
    {
        const char *name;
        QLocale locale;
        Qt::LayoutDirection direction;
    };
    const Case cases[] = {{"English", QLocale(QLocale::English), Qt::LeftToRight},
                          {"Egyptian", QLocale(QLocale::Arabic), Qt::RightToLeft},
                          {"standard Arabic", QLocale(QLocale::Arabic, QLocale::SaudiArabia), Qt::RightToLeft}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const AppLocalizations &l10n = AppLocalizations::forLocale(c.locale);
        // An open shift ends in a translated word and a closed one in a date, so the text after
        // the arrow may run in either direction.
        for (const bool open : {true, false}) {
            const FinanceRows::ShiftRow row = FinanceRows::shift(
                l10n, json::object{{"opened_at", "2026-12-14T09:02:00"},
                                   {"closed_at", open ? json::value(nullptr) : json::value("2026-12-14T17:30:00")}});
            // indexOf() gives -1 for the arrow that is absent, so the larger result is the
            // position of the one present. With neither there it stays -1 and the ASSERT stops the
            // test before it is used as an index.
            const int arrowAt = int(std::max(row.period.indexOf(QChar(0x2192)), row.period.indexOf(QChar(0x2190))));
            ASSERT_GE(arrowAt, 0) << row.period.toStdString();
            QTextLayout layout(row.period);
            QTextOption option;
            // Set by hand because the text cannot tell it: under the Unicode rules isolated parts
            // are passed over when a paragraph's direction is sought, and outside them there are
            // only spaces and an arrow.
            option.setTextDirection(c.direction);
            layout.setTextOption(option);
            // No line width is given, so the whole span stays on one line and lineAt(0) covers
            // every position measured below.
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            const QTextLine line = layout.lineAt(0);
            // The middle of the first and of the last character of the two ends.
            const qreal start = (line.cursorToX(1) + line.cursorToX(2)) / 2;
            const qreal end = (line.cursorToX(int(row.period.size()) - 3) + line.cursorToX(int(row.period.size()) - 2)) / 2;
            const qreal arrow = (line.cursorToX(arrowAt) + line.cursorToX(arrowAt + 1)) / 2;
            // Taking the smaller and the larger x lets one check serve both directions, as the
            // start is at the right on an Arabic row.
            EXPECT_TRUE(std::min(start, end) < arrow && arrow < std::max(start, end)) << "the arrow stands between the ends";
            const bool pointsLeft = row.period.at(arrowAt) == QChar(0x2190);
            // When the end lies left of the start the arrow must be U+2190, otherwise U+2192. The
            // expectation comes from the measured layout, not from the case's language.
            EXPECT_EQ(pointsLeft, end < start) << row.period.toStdString();
        }
    }
}

// Covers the names nested one level down in expenses and two levels down in journal lines, and
// what absent texts become: an empty string.
TEST_F(FinanceRowsTest, ExpenseAndJournalRowsReadNestedNames)
{
    const FinanceRows::ExpenseRow expense = FinanceRows::expense(
        json::object{{"expense_account", named("Rent")}, {"paid_from", named("Main box")},
                     {"spent_at", "2026-12-01T10:15:00"}, {"user", named("Owner")}, {"amount", 8000}});
    EXPECT_EQ(expense.title, "Rent");
    EXPECT_EQ(expense.note, "") << "no note leaves its line empty";
    // spent_at carries a time, 10:15, yet the row shows only the day.
    EXPECT_EQ(expense.details, financeRowParts({"Main box", "1 Dec 2026", "Owner"}));
    EXPECT_EQ(expense.amount, "8,000");

    // Each journal line shows just its non-zero side: debit 0 with credit 200 reads "Credit 200"
    // in amber, and debit "200" with credit 0 reads "Debit 200" in blue. Here too an amount may
    // come as text.
    const FinanceRows::JournalRow journal = FinanceRows::journal(
        english,
        json::object{{"number", "JV-1"}, {"date", "2026-12-01"}, {"user", named("Owner")},
                     {"lines", json::array{json::object{{"account", json::object{{"code", "1001"}, {"name", "Box"}}},
                                                        {"debit", 0}, {"credit", 200}},
                                           json::object{{"account", json::object{{"code", "rent"}, {"name", "Rent"}}},
                                                        {"debit", "200"}, {"credit", 0}}}}});
    EXPECT_EQ(journal.title, "") << "a missing description is empty";
    EXPECT_EQ(journal.subtitle, financeRowParts({"JV-1", "1 Dec 2026", "Owner"}));
    ASSERT_EQ(journal.lines.size(), 2);
    EXPECT_EQ(journal.lines[0].account, "1001 - Box");
    EXPECT_EQ(journal.lines[0].amount, "Credit 200");
    EXPECT_EQ(journal.lines[0].tone, FinanceRows::Tone::amber);
    EXPECT_EQ(journal.lines[1].amount, "Debit 200");
    EXPECT_EQ(journal.lines[1].tone, FinanceRows::Tone::blue);
}

// Without isolation the Unicode rules treat digits that follow Arabic letters as part of the
// right-to-left run, so the leading 11 could be drawn on the far side of the name, away from "Dec
// 2026".
TEST_F(FinanceRowsTest, ADateAfterAnArabicBoxNameStaysWholeOnAnEnglishRow)
{
    const FinanceRows::PaymentRow row = FinanceRows::payment(
        english, session,
        json::object{{"direction", "in"}, {"method", "cash"}, {"account", named("خزينة وسط البلد")},
                     {"paid_at", "2026-12-11T11:20:00"}, {"amount", 450}});
    QTextLayout layout(row.subtitle);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QString date = QStringLiteral("11 Dec 2026 - 11:20 AM");
    // These are positions in the stored string, where the order is the same however the line is
    // drawn. Only the x positions taken from the layout can show a date that was broken up.
    const int dateAt = int(row.subtitle.indexOf(date));
    const int nameAt = int(row.subtitle.indexOf(QStringLiteral("خزينة")));
    ASSERT_GE(dateAt, 0);
    // Read from left to right, the date's characters come in their own order, all after the name.
    qreal previous = -1;
    // Each x must be strictly greater than the one before; starting from -1 lets the first
    // character pass at x = 0. EXPECT is used so that every misplaced character is reported, not
    // just the first.
    for (int i = dateAt; i < dateAt + date.size(); ++i) {
        const qreal x = layout.lineAt(0).cursorToX(i);
        EXPECT_GT(x, previous) << "character " << i - dateAt << " of the date";
        previous = x;
    }
    // The first letter of an Arabic run stands at its right end, so a date that starts to the
    // right of that letter is clear of the whole name.
    EXPECT_GT(layout.lineAt(0).cursorToX(dateAt), layout.lineAt(0).cursorToX(nameAt)) << "the date follows the box name";
}
