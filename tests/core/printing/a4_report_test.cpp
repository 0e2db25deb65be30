/*
 * Builds A4 reports as PDF bytes and reads them back with the PdfTools helpers: as text, as word
 * and line boxes, as fonts and as rendered images. The helpers at the top make the store, the
 * session and a sample section, which the tests vary one fact at a time. Positions are in points
 * from the page's top left corner, so they are compared with sums of margins and paddings. The
 * last tests skip the PDF and measure layout nodes directly. Tests that check a printed date first
 * set the date language through a guard, as that language is shared by the whole program.
 */
#include "core/l10n/app_localizations.h"
#include "core/printing/pdf_brand.h"
#include "core/utils/fmt.h"
#include "core/printing/templates/a4_report.h"
#include "core/printing/templates/a4_report_p.h"
#include "support/await_task.h"
#include "support/pdf_tools.h"
#include "support/widget_helpers.h"

#include <QBuffer>
#include <QFile>
#include <QDir>
#include <QPdfWriter>

#include <gtest/gtest.h>

using namespace Pdf;

namespace {

// Fixed so that the printed time is known beforehand: "5 Mar 2024 - 2:30 PM" in English.
const QDateTime kPrintedAt(QDate(2024, 3, 5), QTime(14, 30));
// The width of A4 in points: 210 mm / 25.4 * 72 = 595.276.
constexpr double kPageWidth = 595.276;
// The margin at either side in points, which leaves 595.276 - 2 * 28 = 539.276 for the content.
constexpr double kMargin = 28;

// The plain store most cases start from. It returns a map, not a brand, so that a test can add a
// tax number or settings, or replace the phone, before the brand is made.
json::object tenant(const QString &name)
{
    return json::object{{"name", Json::jstr(name)}, {"phone", "0100 555"}, {"address", "12 Nile St"}};
}

// The current branch id matches the single branch listed, so its name can stand before the address
// and phone in the report's heading.
Session sessionOf(json::object tenantMap)
{
    return Session(json::object{{"token", "t"},
                                {"user", json::object{{"id", 1}, {"name", "Owner"}}},
                                {"tenant", std::move(tenantMap)},
                                {"branches", json::array{json::object{{"id", 1}, {"name", "Main branch"}}}},
                                {"current_branch_id", 1}});
}

PdfBrand brandOf(json::object tenantMap)
{
    // The cache is made for this one call, and await finishes before that temporary is destroyed
    // at the end of the statement.
    return TestSupport::await(PdfBrandCache().brandFor(sessionOf(std::move(tenantMap))));
}

const AppLocalizations &english() { return AppLocalizations::forLocale(TestUi::english()); }

// Dates follow the interface language, which the language holder sets for the whole program.
class DateLanguage
{
public:
    // The member initialiser runs before the body, so the old language is saved before the new one
    // replaces it. The destructor puts it back even when a fatal assertion leaves the test early;
    // otherwise the next test would print its dates in this one's language.
    explicit DateLanguage(const QString &code) : m_saved(Fmt::dateLocale()) { Fmt::setDateLocale(code); }
    ~DateLanguage() { Fmt::setDateLocale(m_saved); }

private:
    QString m_saved;
};
const AppLocalizations &arabic() { return AppLocalizations::forLocale(TestUi::egyptian()); }

// A band of one colour across most of the content width: a table head or a totals box.
bool hasBand(const QImage &page, const QColor &colour)
{
    for (int y = 0; y < page.height(); ++y) {
        int same = 0;
        for (int x = 0; x < page.width(); ++x)
            same += page.pixelColor(x, y) == colour ? 1 : 0;
        // Matching pixels are counted over the whole row and need not touch, so text printed on
        // the band does not hide it. At a resolution of 36 the page is about 298 pixels wide, so a
        // row needs some 150 pixels of exactly this colour; coloured letters or a short mark do
        // not reach that.
        if (same > page.width() / 2)
            return true;
    }
    return false;
}

// The table head's colour, and below it the totals box's. hasBand compares for equality, so a
// change of shade in the report has to be made here too.
const QColor kNavy(0x12, 0x38, 0x4A);
const QColor kSand(0xF1, 0xED, 0xE3);

// A section with a table of the given length and a box of three totals: a plain main row, a strong
// main row and a detail row at level 1. The totals are fixed text and not sums of the rows, so
// tests can look for the same words at any length.
A4Section statement(int rows)
{
    A4Section section;
    section.meta = {{QStringLiteral("Customer"), QStringLiteral("Mona Adel")}, {QStringLiteral("Period"), QStringLiteral("March 2024")}};
    section.headers = {QStringLiteral("Date"), QStringLiteral("Reference"), QStringLiteral("Amount")};
    // References are padded to three digits, as in ref-007, so each row up to 999 has its own text
    // of equal length; amounts run 10, 20, 30.
    for (int i = 1; i <= rows; ++i)
        section.rows.push_back({QStringLiteral("2024-03-01"), QStringLiteral("ref-%1").arg(i, 3, 10, QLatin1Char('0')),
                                QString::number(i * 10)});
    section.totals = {{QStringLiteral("Opening"), QStringLiteral("100")},
                      {QStringLiteral("Closing"), QStringLiteral("2,100"), 0, true},
                      {QStringLiteral("Cash"), QStringLiteral("50"), 1}};
    return section;
}

// Adds up the nodes' heights at the content width of 539.276 points. Its result is used as a
// difference between two bodies, in which the parts they share cancel out.
double bodyHeight(const std::vector<NodePtr> &body, const Context &context)
{
    double total = 0;
    for (const NodePtr &node : body)
        total += node->height(context, kPageWidth - 2 * kMargin);
    return total;
}

// Leaves a picture for a person to look at. No test reads it back and the result of saving is
// ignored, so a folder that cannot be written fails nothing.
void saveRender(const QByteArray &pdf, const QString &name)
{
    const QString folder = QStringLiteral(TAVLINO_BINARY_DIR "/screenshots/printing");
    QDir().mkpath(folder);
    PdfTools::render(pdf, 110).save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace

TEST(A4ReportPdf, MetaOnlyIsOnePageWithoutTableOrBox)
{
    // Needed for the footer below, whose month and PM are expected in English.
    const DateLanguage dates(QStringLiteral("en"));
    A4Section section;
    section.meta = {{QStringLiteral("Period"), QStringLiteral("March 2024")}};
    const QByteArray pdf = buildA4Pdf(brandOf(tenant(QStringLiteral("Nile Mart"))), english(), section,
                                      QStringLiteral("Account statement"), kPrintedAt);
    ASSERT_EQ(PdfTools::pageCount(pdf), 1);
    const QString text = PdfTools::text(pdf);
    for (const char *expected : {"Nile Mart", "Main branch | 12 Nile St | 0100 555", "Account statement", "Period: March 2024",
                                 "Tavlino", "5 Mar 2024 - 2:30 PM", "1 / 1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << " in\n" << text.toStdString();
    // Half a pixel to a point is coarse, but a band keeps its colour and width at this size and
    // the pixel scan stays short.
    const QImage page = PdfTools::render(pdf, 36);
    EXPECT_FALSE(hasBand(page, kNavy)) << "no table";
    EXPECT_FALSE(hasBand(page, kSand)) << "no box";
}

// A viewer's title bar and a search of saved files find the document by the name its file
// is saved under: the title it prints, or the name given.
TEST(A4ReportPdf, TheDocumentIsTitledByItsName)
{
    const PdfBrand brand = brandOf(tenant(QStringLiteral("Nile Mart")));
    A4Section section;
    section.meta = {{QStringLiteral("Period"), QStringLiteral("March 2024")}};
    EXPECT_EQ(PdfTools::title(buildA4Pdf(brand, english(), section, QStringLiteral("Sales by day"), kPrintedAt)),
              QStringLiteral("Sales by day"));
    EXPECT_EQ(PdfTools::title(buildA4Pdf(brand, arabic(), section, QStringLiteral("كشف حساب - منى عادل"), kPrintedAt)),
              QStringLiteral("كشف حساب - منى عادل"));
    // The last argument names the document, while the printed title stays the one passed before
    // it.
    EXPECT_EQ(PdfTools::title(buildA4Pdf(brand, english(), section, QStringLiteral("Tax invoice #7"), kPrintedAt,
                                         QStringLiteral("invoice-7"))),
              QStringLiteral("invoice-7"));
}

TEST(A4ReportPdf, AShownLogoStandsBeforeTheStoreFacts)
{
    QImage logo(96, 48, QImage::Format_RGB32);
    logo.fill(Qt::red);
    struct Case
    {
        bool showLogo;
        // The left edge expected for the store's name: 28 + 8 + 96 + 8 = 140 points after the
        // logo, or the bare margin of 28 without one.
        double storeLeft;
    };
    // 48 points high is 96 wide, with 8 points either side.
    const Case cases[] = {{true, kMargin + 8 + 96 + 8}, {false, kMargin}};
    const DateLanguage dates(QStringLiteral("en"));
    for (const Case &c : cases) {
        json::object map = tenant(QStringLiteral("Nile Mart"));
        map["settings"] = json::object{{"show_logo", c.showLogo}};
        const PdfBrand made = brandOf(map);
        // The brand is rebuilt around the test's own image, keeping the theme, session and mark
        // already made. Both cases carry the logo, so the show_logo setting alone decides whether
        // it is drawn.
        const PdfBrand brand(made.theme(), logo, made.session(), made.mark());
        const QByteArray pdf = buildA4Pdf(brand, english(), statement(3), QStringLiteral("Statement"), kPrintedAt);
        // Only the first "Nile" counts, because the address "12 Nile St" holds the word again
        // further on. If the word is missing the value stays -1, which is far from either expected
        // edge and fails the check.
        double storeLeft = -1;
        for (const PdfTools::Word &word : PdfTools::words(pdf))
            if (word.text == QLatin1String("Nile") && storeLeft < 0)
                storeLeft = word.box.left();
        EXPECT_NEAR(storeLeft, c.storeLeft, 0.5) << c.showLogo;
        if (c.showLogo)
            saveRender(pdf, QStringLiteral("a4_report_logo_en"));
    }
}

// A table needs headers: rows alone print nothing. The box shows the totals if there are some, and
// the extra facts only when there are none. Text shows which content was printed; the coloured
// bands show whether the table and the box were drawn.
TEST(A4ReportPdf, WhatTheSectionHoldsDecidesTableAndBox)
{
    const PdfBrand brand = brandOf(tenant(QStringLiteral("Nile Mart")));
    struct Case
    {
        const char *name;
        A4Section section;
        QStringList present;
        QStringList absent;
        bool table;
        bool box;
    };
    A4Section rowsWithoutHeaders;
    rowsWithoutHeaders.rows = {{QStringLiteral("orphan-cell")}};
    A4Section both = statement(2);
    // Both lists are filled here, so the absence of "Extra fact" in the text proves which of them
    // the box took.
    both.extra = {{QStringLiteral("Extra fact"), QStringLiteral("9")}};
    A4Section extraOnly;
    extraOnly.extra = {{QStringLiteral("Days worked"), QStringLiteral("22")}};
    const Case cases[] = {
        {"rows without headers", rowsWithoutHeaders, {}, {QStringLiteral("orphan-cell")}, false, false},
        {"totals win over extra", both, {QStringLiteral("Closing"), QStringLiteral("ref-002")}, {QStringLiteral("Extra fact")}, true, true},
        {"extra alone", extraOnly, {QStringLiteral("Days worked"), QStringLiteral("22")}, {}, false, true},
    };
    for (const Case &c : cases) {
        const QByteArray pdf = buildA4Pdf(brand, english(), c.section, QStringLiteral("Report"), kPrintedAt);
        const QString text = PdfTools::text(pdf);
        for (const QString &expected : c.present)
            EXPECT_TRUE(text.contains(expected)) << c.name << ": " << expected.toStdString();
        for (const QString &unexpected : c.absent)
            EXPECT_FALSE(text.contains(unexpected)) << c.name << ": " << unexpected.toStdString();
        const QImage page = PdfTools::render(pdf, 36);
        EXPECT_EQ(hasBand(page, kNavy), c.table) << c.name;
        EXPECT_EQ(hasBand(page, kSand), c.box) << c.name;
    }
}

TEST(A4ReportPdf, TaxLineFollowsTheTenant)
{
    struct Case
    {
        const char *name;
        json::object extra;
        // No value means that the words "Tax number" must not appear at all, which differs from a
        // line that ends after its label.
        std::optional<QString> line;
    };
    // It is the presence of the key that brings the line, not its content: an empty number still
    // prints the label. The commercial register follows on the same line after a bar.
    const Case cases[] = {
        {"no tax number", {}, std::nullopt},
        {"an empty tax number still prints", {{"tax_number", ""}}, QStringLiteral("Tax number:")},
        {"with the register", {{"tax_number", "300-111"}, {"commercial_register", "55"}},
         QStringLiteral("Tax number: 300-111 | Commercial register: 55")},
    };
    for (const Case &c : cases) {
        // Each case starts from a fresh store, so a tax number from the case before cannot linger.
        json::object map = tenant(QStringLiteral("Nile Mart"));
        for (const auto &entry : c.extra)
            map[entry.key()] = entry.value();
        const QString text = PdfTools::text(buildA4Pdf(brandOf(map), english(), A4Section{.meta = {{"a", "b"}}}, "T", kPrintedAt));
        if (c.line)
            EXPECT_TRUE(text.contains(*c.line)) << c.name << "\n" << text.toStdString();
        else
            EXPECT_FALSE(text.contains(QStringLiteral("Tax number"))) << c.name;
    }
}

TEST(A4ReportPdf, LongTableRunsOverPagesWithItsHeadAndTheRealCount)
{
    const DateLanguage dates(QStringLiteral("en"));
    const QByteArray pdf = buildA4Pdf(brandOf(tenant(QStringLiteral("Nile Mart"))), english(), statement(200),
                                      QStringLiteral("Account statement"), kPrintedAt);
    const int count = PdfTools::pageCount(pdf);
    // At least three pages give a first, a middle and a last one, so the head is checked on a page
    // that neither starts nor ends the table.
    ASSERT_GE(count, 3);
    // Counted over all pages: a row lost or drawn twice at a page break would move the sum away
    // from 200.
    int rowsSeen = 0;
    for (int page = 1; page <= count; ++page) {
        const QString text = PdfTools::text(pdf, page);
        // The total stands on the first page too, so it has to be the final count and not the
        // number of pages begun so far.
        EXPECT_TRUE(text.contains(QStringLiteral("%1 / %2").arg(page).arg(count))) << "page " << page;
        EXPECT_TRUE(text.contains(QStringLiteral("Account statement"))) << "page " << page;
        for (const char *title : {"Date", "Reference", "Amount"})
            EXPECT_TRUE(text.contains(QString::fromLatin1(title))) << title << " on page " << page;
        rowsSeen += int(text.count(QStringLiteral("ref-")));
    }
    EXPECT_EQ(rowsSeen, 200) << "every row once";
    // The totals come after the last row, so they are looked for on the last page.
    EXPECT_TRUE(PdfTools::text(pdf, count).contains(QStringLiteral("Closing")));
    saveRender(pdf, QStringLiteral("a4_report_en"));
}

// A table's amounts, quantities and dates are never broken across lines. A long description
// gives up its width to them; a report of many amount columns too wide for the page draws each
// amount that does not fit its column smaller, on its line, and keeps the others' size.
TEST(A4ReportPdf, FiguresStayWholeInTheirColumns)
{
    const DateLanguage dates(QStringLiteral("en"));
    const PdfBrand brand = brandOf(tenant(QStringLiteral("Nile Mart")));
    struct Case
    {
        const char *name;
        int amountColumns;
        QString description;
        const AppLocalizations *texts;
        double leastSize; // of the widest amounts', against an amount that fits
    };
    const QString longText = QStringLiteral("Imported olive oil in glass bottles of one litre, extra virgin, cold pressed, "
                                            "packed for the winter season offer");
    const Case cases[] = {{"long description", 6, longText, &english(), 1},
                          {"many columns", 11, QStringLiteral("Oil"), &english(), 0.5},
                          {"many columns, Arabic", 11, QStringLiteral("زيت"), &arabic(), 0.5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        A4Section section;
        section.headers = {QStringLiteral("Item")};
        QStringList wide{c.description};
        QStringList narrow{QStringLiteral("Sum")};
        // The wide amounts differ in their last digit, from -1,234,567.81 to -1,234,567.80 in the
        // tenth column; an eleventh column says the same as the first. The narrow ones, 1.5 to
        // 11.5, sit in the same columns and show the size of an amount that needs no shrinking.
        for (int i = 1; i <= c.amountColumns; ++i) {
            section.headers << QStringLiteral("Q%1").arg(i);
            wide << QStringLiteral("-1,234,567.8%1").arg(i % 10);
            narrow << QStringLiteral("%1.5").arg(i);
        }
        // The last row has only two cells, fewer than the headers, and puts a date in a column of
        // amounts.
        section.rows = {wide, narrow, {QStringLiteral("Date"), QStringLiteral("2024-03-05")}};
        const QByteArray pdf = buildA4Pdf(brand, *c.texts, section, QStringLiteral("Report"), kPrintedAt);
        const QList<PdfTools::Word> words = PdfTools::words(pdf);
        // Compares whole words, so an amount broken over two lines is found under neither half and
        // the search returns the end.
        const auto find = [&words](const QString &said) {
            return std::find_if(words.begin(), words.end(), [&](const PdfTools::Word &w) { return w.text == said; });
        };
        // An amount that fits its column, at the table's size.
        const auto fits = find(narrow[1]);
        // Fatal, because the iterator is dereferenced for each figure below.
        ASSERT_NE(fits, words.end());
        const QString mupdf = PdfTools::mupdfText(pdf);
        QStringList figures{QStringLiteral("2024-03-05")};
        for (int i = 1; i <= c.amountColumns; ++i)
            figures << wide[i] << narrow[i];
        for (const QString &figure : figures) {
            const auto found = find(figure);
            ASSERT_NE(found, words.end()) << figure.toStdString() << "\n" << PdfTools::text(pdf).toStdString();
            // A second reader must see the figure whole as well; where mupdf is not installed the
            // check passes without it.
            EXPECT_TRUE(mupdf.contains(figure) || !PdfTools::hasMupdf()) << figure.toStdString();
            // The height of a word's box stands in for its font size. No figure may be taller than
            // the one that fits, with half a point allowed for rounding.
            EXPECT_LE(found->box.height(), fits->box.height() + 0.5) << figure.toStdString();
            // Narrow amounts must keep the full size, and only the wide ones and the date may
            // shrink to the case's limit. If a fitting amount were 10 points high, a wide one at
            // 0.5 would have to be at least 4.5 and a narrow one at least 9.5.
            const double least = narrow.contains(figure) ? 1 : c.leastSize;
            EXPECT_GE(found->box.height(), least * fits->box.height() - 0.5) << figure.toStdString();
        }
    }
}

TEST(A4ReportPdf, DetailRowsAreIndentedUnderTheirMainRow)
{
    const QByteArray pdf = buildA4Pdf(brandOf(tenant(QStringLiteral("Nile Mart"))), english(), statement(1),
                                      QStringLiteral("Account statement"), kPrintedAt);
    // Both boxes start null, so a word that is never met is caught by the assertions below and not
    // measured as if it stood at 0.
    QRectF closing;
    QRectF cash;
    for (const PdfTools::Word &word : PdfTools::words(pdf)) {
        if (word.text == QLatin1String("Closing"))
            closing = word.box;
        if (word.text == QLatin1String("Cash"))
            cash = word.box;
    }
    ASSERT_FALSE(closing.isNull());
    ASSERT_FALSE(cash.isNull());
    // "Closing" is a main row and starts at 28 + 14 = 42 points; "Cash" is at level 1 and starts
    // 16 further in, at 58.
    EXPECT_NEAR(cash.left() - closing.left(), 16, 0.2);
    EXPECT_NEAR(closing.left(), kMargin + 14, 0.5) << "inside the box's 14 points";
}

// Checks the mirrored page twice: the text must read back, and each part must sit at the opposite
// side from its place in an English report.
TEST(A4ReportPdf, ArabicRunsRightToLeftAndReadsBack)
{
    A4Section section;
    section.meta = {{QStringLiteral("العميل"), QStringLiteral("منى عادل")}, {QStringLiteral("الكود"), QStringLiteral("C-17")}};
    section.headers = {QStringLiteral("التاريخ"), QStringLiteral("البيان"), QStringLiteral("المبلغ")};
    section.rows = {{QStringLiteral("2024-03-01"), QStringLiteral("فاتورة بيع"), QStringLiteral("150")},
                    {QStringLiteral("2024-03-02"), QStringLiteral("دفعة نقدية"), QStringLiteral("-50")}};
    section.totals = {{QStringLiteral("الرصيد"), QStringLiteral("100"), 0, true}};
    const DateLanguage dates(QStringLiteral("ar"));
    const QString store = QStringLiteral("سوبر ماركت النور");
    const QByteArray pdf = buildA4Pdf(brandOf(tenant(store)), arabic(), section, QStringLiteral("كشف حساب"), kPrintedAt);
    saveRender(pdf, QStringLiteral("a4_report_ar"));

    const QString text = PdfTools::text(pdf);
    for (const QString &expected : {store, QStringLiteral("كشف حساب"), QStringLiteral("منى عادل"), QStringLiteral("فاتورة بيع"),
                                    QStringLiteral("الرصيد")})
        EXPECT_TRUE(text.contains(PdfTools::normalised(expected))) << expected.toStdString() << " in\n" << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("2024")) && text.contains(QStringLiteral("2:30"))) << "digits beside Arabic read back";

    // Arabic reads back a glyph at a time, so lines are found by where they sit or by a Latin
    // word they hold.
    const double contentRight = kPageWidth - kMargin;
    QList<PdfTools::Line> lines = PdfTools::lines(pdf);
    ASSERT_FALSE(lines.isEmpty());
    // Sorted from top to bottom so that the first line is the store's name at the head of the
    // page.
    std::sort(lines.begin(), lines.end(), [](const auto &a, const auto &b) { return a.box.top() < b.box.top(); });
    // Everything on the same level as the line holding `word`, as one box.
    const auto lineWith = [&](const QString &word) {
        // A label and its value may come back as separate lines. The one holding the Latin word is
        // found first, then each line whose middle lies between its top and bottom is joined to
        // it, so the box returned spans the whole level.
        QRectF found;
        for (const PdfTools::Line &line : lines)
            if (line.words.contains(word))
                found = line.box;
        if (found.isNull()) {
            ADD_FAILURE() << "no line holds " << word.toStdString();
            return found;
        }
        QRectF level = found;
        for (const PdfTools::Line &line : lines)
            if (line.box.center().y() > found.top() && line.box.center().y() < found.bottom())
                level |= line.box;
        return level;
    };
    EXPECT_NEAR(lines.front().box.right(), contentRight, 1.0) << "store name at the right";
    EXPECT_NEAR(lineWith(QStringLiteral("C-17")).right(), contentRight, 1.0) << "facts start at the right";
    // Cells keep 5 points of padding, so the first column's text ends at 562.276 and not at the
    // content's edge.
    EXPECT_NEAR(lineWith(QStringLiteral("2024-03-01")).right(), contentRight - 5, 1.0) << "first column at the right";
    // The word 100 is the value at the left; the joined box reaches over to the label at the
    // right, so one call gives both edges.
    const QRectF totals = lineWith(QStringLiteral("100"));
    EXPECT_NEAR(totals.right(), contentRight - 14, 1.0) << "box labels at the right";
    EXPECT_NEAR(totals.left(), kMargin + 14, 1.0) << "box values at the left";
    EXPECT_NEAR(lineWith(QStringLiteral("/")).left(), kMargin, 1.0) << "the page count at the left";
}

// In an Arabic document a fact typed left to right (a tax number, a phone, a document number
// with its sign, a Latin address) reads as typed: laid out inside the Arabic line its digit
// groups came out from the right ("789-456-123", "1024-S#"). mupdf reads the glyphs in the
// order they are drawn; Poppler reads the text each piece is marked with.
TEST(A4ReportPdf, LeftToRightFactsReadAsTypedInAnArabicDocument)
{
    // Replaces the plain store's address and phone and adds two numbers, so the heading alone
    // holds four facts that run left to right.
    json::object map = tenant(QStringLiteral("سوبر ماركت النور"));
    map["address"] = "12 Tahrir St";
    map["phone"] = "02-2345-6789";
    map["tax_number"] = "123-456-789";
    map["commercial_register"] = "CR 9/2024";
    A4Section section;
    // Each place that prints text gets one such fact, alone or after Arabic words: the facts, the
    // title, the totals and the notes. A part that skipped the treatment would show up as its own
    // missing phrase.
    section.meta = {{QStringLiteral("العميل"), QStringLiteral("منى عادل")},
                    {QStringLiteral("الموبايل"), QStringLiteral("0100-555-1234")},
                    {QStringLiteral("المرجع"), QStringLiteral("فاتورة S-1024")}};
    section.headers = {QStringLiteral("البيان"), QStringLiteral("المبلغ")};
    section.rows = {{QStringLiteral("قميص أزرق"), QStringLiteral("150")}};
    section.totals = {{QStringLiteral("الإجمالي"), QStringLiteral("150 ج.م"), 0, true},
                      {QStringLiteral("مرتجع R-5"), QStringLiteral("-50")}};
    section.notes = QStringLiteral("للاستفسار: 0100-123-4567");
    const DateLanguage dates(QStringLiteral("ar"));
    const QByteArray pdf = buildA4Pdf(brandOf(map), arabic(), section, QStringLiteral("فاتورة بيع #S-1024"), kPrintedAt);
    saveRender(pdf, QStringLiteral("a4_report_ar_ltr_facts"));

    // Phrases are searched with their signs and separators: "-50" must keep its minus in front,
    // and "#S-1024" its hash.
    const QStringList typed{"123-456-789", "CR 9/2024", "02-2345-6789", "12 Tahrir St", "#S-1024", "0100-555-1234",
                            "S-1024",      "R-5",       "-50",          "0100-123-4567"};
    // Poppler's reading is checked before the possible skip, so that half of the test runs without
    // mutool too.
    const QString poppler = PdfTools::text(pdf);
    for (const QString &phrase : typed)
        EXPECT_TRUE(poppler.contains(phrase)) << phrase.toStdString() << " in\n" << poppler.toStdString();
    if (!PdfTools::hasMupdf())
        GTEST_SKIP() << "mutool is not installed (scripts/setup installs mupdf-tools)";
    const QString drawn = PdfTools::mupdfText(pdf);
    for (const QString &phrase : typed)
        EXPECT_TRUE(drawn.contains(phrase)) << phrase.toStdString() << " in\n" << drawn.toStdString();
    // The Arabic around the facts must stay readable as well; keeping Latin text in order must not
    // turn these words round.
    for (const char16_t *arabicWord : {u"الرقم الضريبي", u"السجل التجاري", u"فاتورة بيع", u"للاستفسار", u"مرتجع"})
        EXPECT_TRUE(drawn.contains(QString::fromUtf16(arabicWord))) << QString::fromUtf16(arabicWord).toStdString();
}

TEST(A4ReportPdf, FontsAreEmbeddedSubsetsWithUnicode)
{
    const QByteArray pdf = buildA4Pdf(brandOf(tenant(QStringLiteral("سوبر ماركت النور"))), arabic(), statement(3),
                                      QStringLiteral("كشف حساب"), kPrintedAt);
    const QList<PdfTools::Font> fonts = PdfTools::fonts(pdf);
    // An empty list would let the loop below pass without checking one font.
    ASSERT_FALSE(fonts.isEmpty());
    for (const PdfTools::Font &font : fonts) {
        EXPECT_TRUE(font.embedded) << font.name.toStdString();
        EXPECT_TRUE(font.subset) << font.name.toStdString();
        // Without a map back to Unicode the page would look right, but its text could not be
        // searched or copied.
        EXPECT_TRUE(font.unicode) << font.name.toStdString();
        EXPECT_TRUE(font.name.contains(QLatin1String("IBMPlexSansArabic"))) << font.name.toStdString();
    }
}

// Measures layout nodes without building a document. The writer on a memory buffer serves as the
// paint device that text is measured against, and nothing is read from the buffer.
class A4ReportLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_buffer.open(QIODevice::WriteOnly);
        // At 72 dots to the inch one device unit is one point, the unit the expected heights are
        // written in.
        m_device.setResolution(72);
    }
    // The context is given a pointer to the fixture's writer, so it must not be kept beyond the
    // test.
    Context context() { return Context(brandOf({}).theme(), Direction::ltr, &m_device); }
    // Expected line heights are measured from the font and not written as numbers, so only the
    // spacing around the lines is fixed by the tests.
    double lineHeight(double size, bool bold)
    {
        return Pdf::text(QStringLiteral("x"), {.size = size, .bold = bold})->height(context(), 500);
    }

private:
    // Declared before the writer, which is constructed with its address; members are destroyed in
    // reverse order, so the writer goes first.
    QBuffer m_buffer;
    QPdfWriter m_device{&m_buffer};
};

TEST_F(A4ReportLayout, NotesAsEmptyTextAddALineAndNoneAddsNothing)
{
    A4Section none = statement(1);
    A4Section empty = none;
    // Notes that are set but empty are not the same as no notes.
    empty.notes = QString();
    const Context ctx = context();
    // Everything else is equal in the two sections and cancels out, which leaves a gap of 16
    // points and one line at size 9.
    EXPECT_DOUBLE_EQ(bodyHeight(A4Report::body(empty), ctx) - bodyHeight(A4Report::body(none), ctx), 16 + lineHeight(9, false));
}

TEST_F(A4ReportLayout, TotalsRowsTakeTheirRoomByKind)
{
    struct Case
    {
        const char *name;
        A4Row row;
        double above;
        double size; // the larger of label and value
        bool bold;
        double below;
    };
    // Level 0 is a main row with 5 points above; other levels, -1 included, are detail rows with
    // 1.5. Strong raises the size to 12.5 and adds 2 points below. A strong main row is therefore
    // 5 + a bold line at 12.5 + 2, and a plain detail row 1.5 + a line at 9.
    const Case cases[] = {
        {"main", {"Subtotal", "100"}, 5, 10.5, true, 0},
        {"strong main", {"Total", "100", 0, true}, 5, 12.5, true, 2},
        {"detail", {"Cash", "100", 1}, 1.5, 9, false, 0},
        {"strong detail", {"Due", "100", 1, true}, 1.5, 12.5, false, 2},
        {"detail without indent", {"Note", "", -1}, 1.5, 9, false, 0},
    };
    const Context ctx = context();
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(A4Report::totalsLine(c.row)->height(ctx, 400), c.above + lineHeight(c.size, c.bold) + c.below) << c.name;
}
