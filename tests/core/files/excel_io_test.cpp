#include "core/files/excel_io.h"
#include "support/xlsx_tools.h"

#include <QJsonArray>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

ExcelSheet salesSheet()
{
    ExcelSheet sheet;
    sheet.headers = {QStringLiteral("Item"), QStringLiteral("Qty"), QStringLiteral("Amount"), QStringLiteral("Sold at")};
    sheet.rows = {
        {QStringLiteral("Denim shirt"), qint64(12), 750.0, QDateTime(QDate(2025, 5, 1), QTime(0, 0))},
        {QStringLiteral("Cotton T-shirt"), qint64(7), 1250000.0, QDateTime(QDate(2025, 5, 2), QTime(0, 0))},
        {QString(QLatin1Char('x')).repeated(60)},
    };
    sheet.storeName = QStringLiteral("Nile Mart");
    sheet.title = QStringLiteral("Sales [May]/2025");
    sheet.subtitle = QStringLiteral("Main branch  •  2025-05-01 09:30");
    sheet.totals = ExcelRow{QStringLiteral("Total"), qint64(19), 1250750.0, {}};
    return sheet;
}

QJsonObject cellOf(const QJsonObject &book, const char *at) { return book[QStringLiteral("cells")].toObject()[QLatin1String(at)].toObject(); }

TEST(ExcelIO, SafeAndSheetNames)
{
    EXPECT_EQ(ExcelIO::safeName(QStringLiteral(" a\\b/c:d*e?f\"g<h>i|j \t k ")), QStringLiteral("a b c d e f g h i j k"));
    EXPECT_EQ(ExcelIO::safeName(QStringLiteral("Sales [May]/2025 - 2025-05-01")),
              QStringLiteral("Sales [May] 2025 - 2025-05-01"));
    EXPECT_EQ(ExcelIO::sheetName(QStringLiteral("Sales [May]/2025")), QStringLiteral("Sales May 2025"));
    EXPECT_EQ(ExcelIO::sheetName(QString(QLatin1Char('a')).repeated(40)), QString(QLatin1Char('a')).repeated(31));
    // Code points, not UTF-16 units: a letter outside the basic plane counts once.
    const QString wide = QString::fromUcs4(U"\U0001D49C").repeated(40);
    EXPECT_EQ(ExcelIO::sheetName(wide).toUcs4().size(), 31);
    EXPECT_EQ(ExcelIO::sheetName(QStringLiteral(" [] ")), QString());
}

// The workbook as an independent reader finds it: layout, styles, formats and widths.
TEST(ExcelIO, WorkbookReadsBack)
{
    const QJsonObject book = XlsxTools::read(ExcelIO::build(salesSheet()));
    ASSERT_FALSE(book.isEmpty());
    EXPECT_EQ(book[QStringLiteral("sheet")].toString(), QStringLiteral("Sales May 2025"));
    EXPECT_FALSE(book[QStringLiteral("rightToLeft")].toBool());
    EXPECT_EQ(book[QStringLiteral("rtlMarks")].toInt(), 0);
    EXPECT_EQ(book[QStringLiteral("merges")].toArray(),
              QJsonArray({QStringLiteral("A11:D11"), QStringLiteral("A1:D1"), QStringLiteral("A2:D2"),
                          QStringLiteral("A3:D3")}));
    // Store, title, subtitle, gap, headers, three rows, totals, gap, footer.
    const QJsonObject heights = book[QStringLiteral("heights")].toObject();
    const double wanted[] = {34, 28, 20, 8, 30, 22, 22, 22, 26, 10, 18};
    for (int row = 1; row <= 11; ++row)
        EXPECT_EQ(heights[QString::number(row)].toDouble(), wanted[row - 1]) << row;

    struct Look
    {
        const char *cell;
        double size;
        bool bold;
        const char *color;
        const char *fill;
        const char *horizontal;
        const char *format;
    };
    const Look looks[] = {
        {"A1", 17, true, "FFFFFFFF", "FF13928C", "left", "General"},
        {"A2", 14, true, "FF12384A", "FFF8F6F1", "left", "General"},
        {"A3", 9, false, "FF64748B", "FFF8F6F1", "left", "General"},
        {"B5", 11, true, "FFFFFFFF", "FF12384A", "center", "General"},
        {"A6", 10, false, "DD000000", nullptr, "left", "General"},
        {"B6", 10, false, "DD000000", nullptr, "center", "#,##0;[Red]-#,##0"},
        {"C7", 10, false, "DD000000", "FFF8F6F1", "center", "#,##0;[Red]-#,##0"},
        {"D6", 10, false, "DD000000", nullptr, "center", "yyyy-mm-dd"},
        {"A9", 11, true, "FF12384A", "FFF1EDE3", "left", "General"},
        {"C9", 11, true, "FF12384A", "FFF1EDE3", "center", "#,##0;[Red]-#,##0"},
        {"A11", 8, false, "FF64748B", nullptr, "center", "General"},
    };
    for (const Look &look : looks) {
        const QJsonObject cell = cellOf(book, look.cell);
        EXPECT_EQ(cell[QStringLiteral("font")].toString(), QStringLiteral("Segoe UI")) << look.cell;
        EXPECT_EQ(cell[QStringLiteral("size")].toDouble(), look.size) << look.cell;
        EXPECT_EQ(cell[QStringLiteral("bold")].toBool(), look.bold) << look.cell;
        EXPECT_EQ(cell[QStringLiteral("color")].toString(), QLatin1String(look.color)) << look.cell;
        EXPECT_EQ(cell[QStringLiteral("fill")].toString(), look.fill ? QLatin1String(look.fill) : QString()) << look.cell;
        EXPECT_EQ(cell[QStringLiteral("horizontal")].toString(), QLatin1String(look.horizontal)) << look.cell;
        EXPECT_EQ(cell[QStringLiteral("vertical")].toString(), QStringLiteral("center")) << look.cell;
        EXPECT_EQ(cell[QStringLiteral("format")].toString(), QLatin1String(look.format)) << look.cell;
        // No text is made smaller to fit its cell: each keeps the size of its style.
        EXPECT_FALSE(cell[QStringLiteral("shrink")].toBool()) << look.cell;
    }
    EXPECT_TRUE(cellOf(book, "A11")[QStringLiteral("italic")].toBool());
    EXPECT_TRUE(cellOf(book, "A5")[QStringLiteral("wrap")].toBool());
    const QJsonObject a1 = cellOf(book, "A1");
    EXPECT_EQ(a1[QStringLiteral("bottom")].toString(), QStringLiteral("medium"));
    EXPECT_EQ(a1[QStringLiteral("bottomColor")].toString(), QStringLiteral("FFEF4B45"));
    EXPECT_EQ(cellOf(book, "A5")[QStringLiteral("bottomColor")].toString(), QStringLiteral("FF13928C"));
    const QJsonObject a6 = cellOf(book, "A6");
    EXPECT_EQ(a6[QStringLiteral("bottom")].toString(), QStringLiteral("thin"));
    EXPECT_EQ(a6[QStringLiteral("bottomColor")].toString(), QStringLiteral("FFE2E8F0"));
    const QJsonObject c9 = cellOf(book, "C9");
    EXPECT_EQ(c9[QStringLiteral("top")].toString(), QStringLiteral("medium"));
    EXPECT_EQ(c9[QStringLiteral("topColor")].toString(), QStringLiteral("FF13928C"));
    // The short row leaves its other cells empty; values come back as written.
    EXPECT_EQ(cellOf(book, "D6")[QStringLiteral("value")].toString(), QStringLiteral("2025-05-01T00:00:00"));
    EXPECT_EQ(cellOf(book, "C7")[QStringLiteral("value")].toDouble(), 1250000.0);
    EXPECT_EQ(cellOf(book, "B8")[QStringLiteral("value")], QJsonValue());

    // "Qty" and its values are short: the least width; 60 characters: the most; 1250000
    // counts 9, its total 9 as well: 9 x 1.2 + 4.
    // The file keeps a width as whole pixels of the default font plus its padding, a little
    // above the width asked.
    const QJsonObject widths = book[QStringLiteral("widths")].toObject();
    const std::pair<const char *, double> wantedWidths[] = {{"A", 52}, {"B", 12}, {"C", 14.8}, {"D", 24.4}};
    for (const auto &[column, width] : wantedWidths) {
        const double stored = widths[QLatin1String(column)].toDouble();
        EXPECT_GE(stored, width) << column;
        EXPECT_LT(stored, width + 1) << column;
    }
}

TEST(ExcelIO, ColumnFormatsFollowTheirValues)
{
    struct Case
    {
        const char *name;
        std::vector<ExcelRow> rows;
        std::optional<ExcelRow> totals;
        const char *format;
    };
    const QDateTime midnight(QDate(2025, 5, 1), QTime(0, 0));
    const QDateTime afternoon(QDate(2025, 5, 2), QTime(14, 30));
    const Case cases[] = {
        {"whole", {{qint64(12)}, {7.0}}, std::nullopt, "#,##0;[Red]-#,##0"},
        {"a half in the rows", {{qint64(12)}, {2.5}}, std::nullopt, "#,##0.00;[Red]-#,##0.00"},
        {"a half only in the totals", {{qint64(12)}, {qint64(7)}}, ExcelRow{2.5}, "#,##0.00;[Red]-#,##0.00"},
        {"midnights", {{midnight}, {midnight}}, std::nullopt, "yyyy-mm-dd"},
        {"one at 14:30", {{midnight}, {afternoon}}, std::nullopt, "yyyy-mm-dd hh:mm"},
    };
    for (const Case &c : cases) {
        ExcelSheet sheet;
        sheet.headers = {QStringLiteral("Value")};
        sheet.rows = c.rows;
        sheet.totals = c.totals;
        const QJsonObject book = XlsxTools::read(ExcelIO::build(sheet));
        // Bands of store and title, gap, header: the data starts on row 5.
        EXPECT_EQ(cellOf(book, "A5")[QStringLiteral("format")].toString(), QLatin1String(c.format)) << c.name;
        EXPECT_EQ(cellOf(book, "A6")[QStringLiteral("format")].toString(), QLatin1String(c.format)) << c.name;
    }
}

TEST(ExcelIO, EdgesOfTheSheet)
{
    // No headers: one column, bands not merged; no subtitle: no third band.
    ExcelSheet bare;
    bare.title = QStringLiteral("'Quoted'");
    bare.rows = {{std::numeric_limits<double>::quiet_NaN()}, {std::numeric_limits<double>::infinity()},
                 {-std::numeric_limits<double>::infinity()}};
    const QJsonObject book = XlsxTools::read(ExcelIO::build(bare));
    EXPECT_EQ(book[QStringLiteral("maxColumn")].toInt(), 1);
    EXPECT_TRUE(book[QStringLiteral("merges")].toArray().isEmpty());
    // A name the writer refuses keeps the default one rather than failing the export.
    EXPECT_EQ(book[QStringLiteral("sheet")].toString(), QStringLiteral("Sheet1"));
    EXPECT_EQ(book[QStringLiteral("heights")].toObject()[QStringLiteral("3")].toDouble(), 8);
    for (const char *at : {"A5", "A6", "A7"}) {
        const QJsonObject cell = cellOf(book, at);
        // The writer keeps an empty text as a blank cell in its style: no number is left.
        EXPECT_TRUE(cell[QStringLiteral("value")].isNull() || cell[QStringLiteral("value")].toString().isEmpty()) << at;
        EXPECT_EQ(cell[QStringLiteral("font")].toString(), QStringLiteral("Segoe UI")) << at;
    }

    // Arabic: right to left once, the text cells aligned right, the name cut to 31 code points.
    ExcelSheet arabic = salesSheet();
    arabic.rightToLeft = true;
    arabic.title = QStringLiteral("تقرير المبيعات الشهري لفرع وسط البلد - مايو");
    const QJsonObject rtl = XlsxTools::read(ExcelIO::build(arabic));
    EXPECT_TRUE(rtl[QStringLiteral("rightToLeft")].toBool());
    EXPECT_EQ(rtl[QStringLiteral("rtlMarks")].toInt(), 1);
    EXPECT_EQ(rtl[QStringLiteral("sheet")].toString(), arabic.title.left(31));
    EXPECT_EQ(cellOf(rtl, "A6")[QStringLiteral("horizontal")].toString(), QStringLiteral("right"));
    EXPECT_EQ(cellOf(rtl, "B6")[QStringLiteral("horizontal")].toString(), QStringLiteral("center"));
}

// Money is stored as it is shown, to the cent, so the sheet's own sums agree with its cells;
// quantities keep the thousandth a weighed unit needs.
TEST(ExcelIO, MoneyAndQuantitiesAreStoredAsShown)
{
    ExcelSheet sheet;
    sheet.headers = {QStringLiteral("Price"), QStringLiteral("Qty"), QStringLiteral("Pieces")};
    sheet.rows = {
        {ExcelMoney{78.57000000000001}, ExcelQuantity{67.363}, ExcelQuantity{3}},
        {ExcelMoney{969.875}, ExcelQuantity{2.5}, ExcelQuantity{4}},
        {ExcelMoney{-0.125}, ExcelQuantity{0.0004999}, ExcelQuantity{5}},
    };
    sheet.totals = ExcelRow{ExcelMoney{1048.32}, ExcelQuantity{69.8630000001}, ExcelQuantity{12}};
    const QJsonObject book = XlsxTools::read(ExcelIO::build(sheet));
    ASSERT_FALSE(book.isEmpty());
    struct Case
    {
        const char *cell;
        double value;
        const char *format;
    };
    const Case cases[] = {
        {"A5", 78.57, "#,##0.00;[Red]-#,##0.00"},
        {"A6", 969.88, "#,##0.00;[Red]-#,##0.00"},
        {"A7", -0.13, "#,##0.00;[Red]-#,##0.00"},
        {"A8", 1048.32, "#,##0.00;[Red]-#,##0.00"},
        {"B5", 67.363, "#,##0.000;[Red]-#,##0.000"},
        {"B6", 2.5, "#,##0.000;[Red]-#,##0.000"},
        {"B7", 0, "#,##0.000;[Red]-#,##0.000"},
        {"B8", 69.863, "#,##0.000;[Red]-#,##0.000"},
        {"C5", 3, "#,##0;[Red]-#,##0"},
        {"C8", 12, "#,##0;[Red]-#,##0"},
    };
    for (const Case &c : cases) {
        const QJsonObject cell = cellOf(book, c.cell);
        EXPECT_EQ(cell[QStringLiteral("value")].toDouble(), c.value) << c.cell;
        EXPECT_EQ(cell[QStringLiteral("format")].toString(), QLatin1String(c.format)) << c.cell;
    }
    // The weighed column is wide enough for its thousandths: "67.363" counts 6 + 3.
    const double qtyWidth = book[QStringLiteral("widths")].toObject()[QStringLiteral("B")].toDouble();
    EXPECT_GE(qtyWidth, 14.8);
}

// Read as a list: the head stays while the rows scroll, the filter covers the head and the
// rows but not the totals, and a printout is one page wide.
TEST(ExcelIO, TheTableReadsAsAListAndPrintsOnePageWide)
{
    struct Case
    {
        const char *name;
        ExcelSheet sheet;
        const char *freeze;
        const char *filter;
    };
    ExcelSheet untitled = salesSheet();
    untitled.subtitle.clear();
    untitled.totals.reset();
    ExcelSheet empty = salesSheet();
    empty.rows.clear();
    const Case cases[] = {
        {"bands, three rows, totals", salesSheet(), "A6", "A5:D8"},
        {"no subtitle, no totals", untitled, "A5", "A4:D7"},
        {"no rows", empty, "A6", "A5:D5"},
    };
    for (const Case &c : cases) {
        const QJsonObject book = XlsxTools::read(ExcelIO::build(c.sheet));
        ASSERT_FALSE(book.isEmpty()) << c.name;
        EXPECT_EQ(book[QStringLiteral("freeze")].toString(), QLatin1String(c.freeze)) << c.name;
        EXPECT_EQ(book[QStringLiteral("autoFilter")].toString(), QLatin1String(c.filter)) << c.name;
        EXPECT_TRUE(book[QStringLiteral("fitToPage")].toBool()) << c.name;
        EXPECT_EQ(book[QStringLiteral("fitToWidth")].toInt(), 1) << c.name;
        EXPECT_EQ(book[QStringLiteral("fitToHeight")].toInt(), 0) << c.name;
    }
}

// A spreadsheet program finds the same cells.
TEST(ExcelIO, LibreOfficeReadsTheSameCells)
{
    const std::optional<QList<QStringList>> rows = XlsxTools::libreOfficeCsv(ExcelIO::build(salesSheet()));
    if (!rows)
        GTEST_SKIP() << "LibreOffice is not installed";
    ASSERT_GE(rows->size(), 9);
    EXPECT_EQ(rows->at(0).value(0), QStringLiteral("Nile Mart"));
    EXPECT_EQ(rows->at(4), QStringList({"Item", "Qty", "Amount", "Sold at"}));
    EXPECT_EQ(rows->at(5), QStringList({"Denim shirt", "12", "750", "2025-05-01"}));
    EXPECT_EQ(rows->at(6), QStringList({"Cotton T-shirt", "7", "1,250,000", "2025-05-02"}));
    EXPECT_EQ(rows->at(8), QStringList({"Total", "19", "1,250,750", ""}));
}

} // namespace
