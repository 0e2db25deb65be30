/*
 * Checks that a workbook's bytes become rows of text, or are refused with an error that tells why.
 * Workbooks are built while the tests run, by handing Python source to XlsxTools::make and taking
 * the bytes it gives back; one more comes from a file in the source tree. XlsxReader::firstSheet
 * reads under limits the caller sets, readSheet also lists the formulas that have no result, and
 * parseSheet gives the rows alone. Refusals arrive as exceptions, and tests that need the limit or
 * the message catch them by hand.
 */
#include "core/errors/platform_errors.h"
#include "core/files/xlsx_reader.h"
#include "features/products/import/import_spec.h"
#include "features/products/import/parse_sheet.h"
#include "support/await_task.h"
#include "support/xlsx_tools.h"

#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// openpyxl's own workbook of three sheets, its first sheet in workbook order moved into the
// package as sheet3.xml; inline texts, one of them in rich runs with a phonetic hint;
// sparse cells, a wholly empty row (a styled cell without value) and column (D, G).
const char *kItemsScript = R"(
book = openpyxl.Workbook()
first = book.active
first.title = 'Items'
book.create_sheet('Other')['A1'] = 'not this sheet'
book.create_sheet('Third')['A1'] = 'nor this'
first['A1'] = 'Shop: Nile Market'
first['A3'] = datetime.date(2024, 5, 17)
for col, title in zip('ABCEF', ['Item', 'Barcode', 'Price', 'Active', 'Note']):
    first[col + '4'] = title
first['A5'] = 'RICH'
first['B5'] = 6221234567890
first['C5'] = 12.5
first['E5'] = True
first['F5'] = 'INLINE'
first['A6'] = '  Sugar  '
first['C6'] = 30
first['G7'].font = openpyxl.styles.Font(bold=True)
first['A8'] = 'Milk'
first['B8'] = 6221234567891.0
first['C8'] = 15.0
first['E8'] = False
first['F8'] = datetime.datetime(2024, 5, 17, 8, 30)
first['A9'] = 'Salt'
first['C9'] = -0.1
first['F9'] = datetime.time(8, 30)
save(book)
patch('xl/worksheets/sheet1.xml', lambda t: t
      .replace('<is><t>RICH</t></is>', '<is><r><t xml:space="preserve">Red </t></r><r><rPr><b/></rPr><t>Tea</t></r><rPh sb="0" eb="1"><t>X</t></rPh></is>')
      .replace('<is><t>INLINE</t></is>', '<is><t xml:space="preserve">  spaced inline </t></is>'))
rename('xl/worksheets/sheet1.xml', 'xl/worksheets/tmp.xml')
rename('xl/worksheets/sheet3.xml', 'xl/worksheets/sheet1.xml')
rename('xl/worksheets/tmp.xml', 'xl/worksheets/sheet3.xml')
patch('xl/_rels/workbook.xml.rels', lambda t: t.replace('sheet1.xml', 'TMP').replace('sheet3.xml', 'sheet1.xml').replace('TMP', 'sheet3.xml'))
)";

// What both forms of the workbook must give. Row 2 has no cells and row 7 only a styled one, so
// both drop out, as do columns D and G; what is left is filled up to five texts a row. Rich runs
// join to "Red Tea" without the phonetic hint, outer blanks go, 15.0 becomes 15, and a plain date
// shows no time.
const SheetRows kItemsRows = {
    {"Shop: Nile Market", "", "", "", ""},
    {"2024-05-17", "", "", "", ""},
    {"Item", "Barcode", "Price", "Active", "Note"},
    {"Red Tea", "6221234567890", "12.5", "TRUE", "spaced inline"},
    {"Sugar", "", "30", "", ""},
    {"Milk", "6221234567891", "15", "FALSE", "2024-05-17 08:30:00"},
    {"Salt", "", "-0.1", "", "08:30:00"},
};

// A file that does not open is reported with EXPECT, since ASSERT cannot be used in a function
// that returns a value. The test then goes on with empty bytes.
QByteArray sourceFile(const char *path)
{
    // TAVLINO_SOURCE_DIR has to be a string literal set by the build, because the slash is joined
    // to it at compile time.
    QFile file(QStringLiteral(TAVLINO_SOURCE_DIR "/") + QLatin1String(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return file.readAll();
}

// A package of plain parts written by Python's zipfile: the shapes a hostile file could take.
QByteArray zipped(const QString &members)
{
    // `members` is Python source for a list of (name, data) pairs and is pasted into the script as
    // it stands.
    return XlsxTools::make(QStringLiteral("out = zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED)\n"
                                          "for name, data in %1:\n"
                                          "    out.writestr(name, data)\n"
                                          "out.close()\n")
                               .arg(members));
}

// The chain that leads to a sheet: the package points to the workbook, the workbook names its
// sheet by rId1, and the workbook's relations turn rId1 into sheet1.xml. SHEET is a Python name
// that the script has to set before this list is evaluated. There is no part for shared texts, so
// a cell of type s has nothing to refer to.
const char *kMinimalParts = R"([
 ('_rels/.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="r1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>'),
 ('xl/workbook.xml', '<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>'),
 ('xl/_rels/workbook.xml.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>'),
 ('xl/worksheets/sheet1.xml', SHEET)])";

// sheetExpression is a Python expression and not bare markup, so callers quote their XML and can
// repeat or join it there, which keeps large sheets out of the C++ source. The prelude runs first
// and holds the imports the expression needs.
QByteArray withSheet(const QString &sheetExpression, const QString &prelude = {})
{
    // arg applies to the last literal alone, so percent signs inside sheetExpression, such as the
    // %d of the row templates, reach Python untouched.
    return XlsxTools::make(prelude + QStringLiteral("\nSHEET = ") + sheetExpression
                           + QStringLiteral("\nout = zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED)\n"
                                            "for name, data in %1:\n"
                                            "    out.writestr(name, data)\n"
                                            "out.close()\n")
                                 .arg(QLatin1String(kMinimalParts)));
}

} // namespace

TEST(ParseSheet, ReadsTheFirstSheetOfAnOpenpyxlWorkbook)
{
    const QByteArray book = XlsxTools::make(QString::fromUtf8(kItemsScript));
    // Stops here when the script gave no bytes, which would otherwise look like a failure of the
    // parser.
    ASSERT_FALSE(book.isEmpty());
    EXPECT_EQ(parseSheet(book), kItemsRows);
}

// The expected rows are shared with the test above, so a change to kItemsScript or kItemsRows
// means saving this file anew from the changed workbook.
TEST(ParseSheet, ReadsSharedAndRichTextsOfAWorkbookSavedByCalc)
{
    // The same workbook opened and saved again by LibreOffice Calc: shared texts, rich runs in
    // the shared table, booleans as formulas with their stored results.
    EXPECT_EQ(parseSheet(sourceFile("tests/features/products/import/items_saved_by_calc.xlsx")), kItemsRows);
}

TEST(ParseSheet, RunsOnAWorkerAndCarriesItsFailureBack)
{
    const QByteArray book = XlsxTools::make(QString::fromUtf8(kItemsScript));
    EXPECT_EQ(TestSupport::await(parseSheetInBackground(book)).rows, kItemsRows);
    // An exception thrown on the worker has to come out of await in this thread. The bytes start
    // with PK, as a zip does, but hold no archive.
    EXPECT_THROW(TestSupport::await(parseSheetInBackground(QByteArray("PK not really a zip"))), ArchiveFormatError);
}

TEST(ParseSheet, GivesOneRowForATitleRowAndNoneForAnEmptySheet)
{
    // None leaves B1 without a value, so the whole column is empty and Price moves next to Name.
    const QByteArray titles = XlsxTools::make(QStringLiteral(
        "book = openpyxl.Workbook()\nbook.active.append(['Name', None, 'Price'])\nsave(book)\n"));
    EXPECT_EQ(parseSheet(titles), (SheetRows{{"Name", "Price"}}));
    const QByteArray empty = XlsxTools::make(QStringLiteral("book = openpyxl.Workbook()\nsave(book)\n"));
    EXPECT_TRUE(parseSheet(empty).isEmpty());
}

TEST(ParseSheet, RefusesWhatIsNotAReadableWorkbook)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    // The cases go from the container inwards: no archive, an archive without a workbook, a
    // workbook without sheets, then a sheet whose markup or references do not hold. Shared text 4
    // is asked for in a package that has no shared texts at all.
    const QList<Case> cases = {
        {"not a zip", QByteArray("Name,Price\nTea,12\n")},
        {"empty file", QByteArray()},
        {"a zip without a workbook", zipped(QStringLiteral("[('hello.txt', 'hi')]"))},
        {"a workbook without sheets",
         zipped(QStringLiteral("[('xl/workbook.xml', '<workbook><sheets/></workbook>')]"))},
        {"a sheet that is not XML", withSheet(QStringLiteral("'<worksheet><sheetData><row>'"))},
        {"a shared text that does not exist",
         withSheet(QStringLiteral("'<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>4</v></c></row></sheetData></worksheet>'"))},
        // Entities are refused before any is expanded: nothing outside the package is read.
        {"a document type with entities",
         withSheet(QStringLiteral(
             "'<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
             "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&e;</t></is></c>"
             "<c r=\"B1\" t=\"inlineStr\"><is><t>x</t></is></c></row></sheetData></worksheet>'"))},
    };
    // One type covers every case, so a caller can catch DataFormatError alone for a file that
    // cannot be read.
    for (const Case &c : cases)
        EXPECT_THROW(parseSheet(c.bytes), DataFormatError) << c.name;
}

// A part whose bytes no longer match its checksum is damaged: refused, not read as good,
// even when the reader needs nothing after the end of the sheet's markup. The parts are
// stored uncompressed, so one digit can change with the markup still whole.
TEST(ParseSheet, RefusesAPartThatFailsItsChecksum)
{
    const QByteArray book = XlsxTools::make(QStringLiteral(R"py(
SHEET = '<worksheet><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1"><v>12.5</v></c></row></sheetData></worksheet>'
parts = [
 ('_rels/.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="r1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>'),
 ('xl/workbook.xml', '<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>'),
 ('xl/_rels/workbook.xml.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>'),
 ('xl/sharedStrings.xml', '<sst><si><t>Red Tea</t></si></sst>'),
 ('xl/worksheets/sheet1.xml', SHEET)]
out = zipfile.ZipFile(path, 'w', zipfile.ZIP_STORED)
for name, data in parts:
    out.writestr(name, data)
out.close()
)py"));
    ASSERT_FALSE(book.isEmpty());
    // The untouched book must read first; otherwise a refusal below could come from something
    // other than the changed byte.
    EXPECT_EQ(parseSheet(book), (SheetRows{{"Red Tea", "12.5"}}));

    // Both texts of a pair have the same length, so sizes and offsets in the archive stay right
    // and only the stored checksum no longer fits.
    const std::pair<const char *, const char *> changes[] = {
        {"<v>12.5</v>", "<v>92.5</v>"},  // the sheet: a price that was never in the file
        {"<t>Red Tea</t>", "<t>Rod Tea</t>"}, // the shared texts
    };
    for (const auto &[from, to] : changes) {
        QByteArray damaged = book;
        // Exactly one hit shows that the part is stored as plain text and that nothing else gets
        // changed. With no hit, replace would do nothing and the book would rightly be read.
        ASSERT_EQ(damaged.count(from), 1) << from;
        damaged.replace(from, to);
        // Caught by hand and not with EXPECT_THROW, because the message is checked too.
        try {
            const SheetRows rows = parseSheet(damaged);
            // value(0) gives an empty row when there is none, so the report itself cannot run past
            // the end.
            ADD_FAILURE() << "read as good: " << to << " " << rows.value(0).join(QLatin1Char(',')).toStdString();
        } catch (const ArchiveFormatError &refused) {
            // The wording tells a failed checksum from other reasons for the same exception type.
            EXPECT_NE(std::string(refused.what()).find("damaged part"), std::string::npos) << refused.what();
        }
    }
}

TEST(ParseSheet, RefusesZipBombsAndGiantSheetsWithoutReadingThemWhole)
{
    // 64 MB of one repeated row inflating from a few hundred KB: far past the ratio a
    // workbook's markup reaches.
    const QByteArray bomb = withSheet(
        QStringLiteral("'<worksheet><sheetData>' + '<row><c t=\"inlineStr\"><is><t>a</t></is></c></row>' * 1400000 "
                       "+ '</sheetData></worksheet>'"));
    ASSERT_FALSE(bomb.isEmpty());
    // The repeated row is 49 characters, so 1,400,000 of them make 68.6 million. Staying under 2
    // MB when packed means a ratio above 32 to 1.
    EXPECT_LT(bomb.size(), 2 * 1024 * 1024);
    EXPECT_THROW(parseSheet(bomb), ArchiveFormatError);

    // A sheet of more cells than allowed is refused as soon as it passes the bound.
    const QByteArray wide = withSheet(QStringLiteral(
        "'<worksheet><sheetData>' + ''.join('<row r=\"%d\"><c r=\"A%d\"><v>1</v></c><c r=\"B%d\"><v>2</v></c></row>' "
        "% (i, i, i) for i in range(1, 3001)) + '</sheetData></worksheet>'"));
    XlsxReader::Limits limits;
    // The sheet has 3,000 rows of 2 cells, 6,000 in all: a bound of 5,000 is passed on the way,
    // while one of 6,000 is just met and still reads.
    limits.cells = 5000;
    // Passing the cell bound is caught as LimitError further down, so LimitError has to stay a
    // kind of ArchiveFormatError for both checks to hold.
    EXPECT_THROW(XlsxReader::firstSheet(wide, limits), ArchiveFormatError);
    limits.cells = 6000;
    EXPECT_EQ(XlsxReader::firstSheet(wide, limits).size(), 3000);

    // A cell placed at the last column of the last row costs nothing beyond its own text.
    const QByteArray far = withSheet(QStringLiteral(
        "'<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"XFD1\"><v>2</v></c></row>"
        "<row r=\"1048576\"><c r=\"C1048576\"><v>3</v></c></row></sheetData></worksheet>'"));
    // Only columns A, C and XFD hold anything, so the table is 2 rows by 3 columns. The 3 from
    // C1048576 lands in the middle column, and the gaps become empty texts.
    EXPECT_EQ(parseSheet(far), (SheetRows{{"1", "", "2"}, {"", "3", ""}}));
}

TEST(XlsxNumbers, CellNumbersReadAsTheSheetShowsThem)
{
    // An exponent is written out and a zero fraction dropped, but no digit is rounded away. The
    // twenty-digit number could not pass through a double and come out the same, since a double
    // holds about 15 to 17 significant digits.
    const QList<std::pair<const char *, const char *>> cases = {
        {"6221234567890", "6221234567890"},   {"6.22123456789E+12", "6221234567890"},
        {"12.5", "12.5"},                     {"15.0", "15"},
        {"-3", "-3"},                         {"-0.1", "-0.1"},
        {"0.30000000000000004", "0.30000000000000004"},
        {"12345678901234567890", "12345678901234567890"},
    };
    for (const auto &[stored, shown] : cases)
        EXPECT_EQ(XlsxReader::numberText(QLatin1String(stored)), QLatin1String(shown)) << stored;
}

TEST(ParseSheet, RefusesAtEachLimitAndNamesTheLimit)
{
    using Limit = XlsxReader::LimitError::Limit;
    // `text` is Python source again. Its value becomes an inline text in A1, with a plain number
    // beside it in B1.
    const auto inlineCell = [](const QString &text) {
        return QStringLiteral("'<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>' + %1 + "
                              "'</t></is></c><c r=\"B1\"><v>1</v></c></row></sheetData></worksheet>'")
            .arg(text);
    };
    // Each row has two cells, the number 1 and the text ab. Python's range leaves out its end,
    // hence count + 1.
    const auto rows = [](int count) {
        return QStringLiteral("'<worksheet><sheetData>' + ''.join('<row r=\"%d\"><c r=\"A%d\"><v>1</v></c>"
                              "<c r=\"B%d\" t=\"inlineStr\"><is><t>ab</t></is></c></row>' % (i, i, i) "
                              "for i in range(1, %1)) + '</sheetData></worksheet>'")
            .arg(count + 1);
    };
    struct Case
    {
        const char *name;
        QByteArray book;
        // An empty {} in the table below means the reader's default limits.
        XlsxReader::Limits limits;
        Limit limit;
    };
    // Each of these lowers one bound and leaves the others at their defaults, so that bound is the
    // one the refusal must name. rows(4) has a fourth filled row against 3, and its four ab make 8
    // characters against 7; rows(3) has 6 cells against 5. The zip headers of four parts alone
    // take more than 100 bytes.
    XlsxReader::Limits threeRows;
    threeRows.filledRows = 3;
    XlsxReader::Limits fiveCells;
    fiveCells.cells = 5;
    XlsxReader::Limits littleText;
    littleText.textChars = 7;
    XlsxReader::Limits smallFile;
    smallFile.fileBytes = 100;
    // The five million characters are random hex digits, which pack to about half at best, so they
    // stay far from the ratio of the repeated row in the bomb test and it is the cell bound that
    // stops them. The formula of 40,000 characters meets that same bound although its cell holds
    // no text.
    const QList<Case> cases = {
        {"a cell one character past a spreadsheet's own limit", withSheet(inlineCell(QStringLiteral("'x' * 32768"))), {},
         Limit::CellChars},
        // Refused while still streaming in: the text never reaches memory whole.
        {"a text of five million characters",
         withSheet(inlineCell(QStringLiteral("os.urandom(2500000).hex()")), QStringLiteral("import os")), {},
         Limit::CellChars},
        {"a formula longer than a cell",
         withSheet(QStringLiteral("'<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><f>' + 'A' * 40000 + "
                                  "'</f></c></row></sheetData></worksheet>'")),
         {}, Limit::CellChars},
        {"more filled rows than allowed", withSheet(rows(4)), threeRows, Limit::Rows},
        {"more cells than allowed", withSheet(rows(3)), fiveCells, Limit::Cells},
        {"more text than allowed", withSheet(rows(4)), littleText, Limit::TextChars},
        {"a larger file than allowed", withSheet(rows(1)), smallFile, Limit::FileBytes},
    };
    for (const Case &c : cases) {
        ASSERT_FALSE(c.book.isEmpty()) << c.name;
        // EXPECT_THROW would show the type alone; here the refusal is also asked which limit it
        // met.
        try {
            XlsxReader::firstSheet(c.book, c.limits);
            ADD_FAILURE() << "read: " << c.name;
        } catch (const XlsxReader::LimitError &refusal) {
            EXPECT_EQ(refusal.limit(), c.limit) << c.name;
        }
    }

    // Right at the limits the sheet reads.
    EXPECT_EQ(parseSheet(withSheet(inlineCell(QStringLiteral("'x' * 32767"))))[0][0].size(), 32767);
    // Three filled rows against a bound of 3 still pass, so the bound is inclusive.
    EXPECT_EQ(XlsxReader::firstSheet(withSheet(rows(3)), threeRows).size(), 3);

    // Cells scattered one a row over far columns: few cells, but rows as long as the widest
    // would make a table of millions.
    const QByteArray scattered = withSheet(
        QStringLiteral("'<worksheet><sheetData>' + ''.join('<row r=\"%d\"><c r=\"%s%d\"><v>1</v></c></row>' "
                       "% (i, get_column_letter(i), i) for i in range(1, 2001)) + '</sheetData></worksheet>'"),
        QStringLiteral("from openpyxl.utils import get_column_letter"));
    // Every one of the 2,000 rows uses a column of its own, so dropping empty columns saves
    // nothing: 2,000 cells would become a table of 4,000,000 texts. That is why the refusal names
    // the cell limit although the cells themselves are few.
    try {
        readSheet(scattered);
        ADD_FAILURE() << "a 2000 by 2000 table was read";
    } catch (const XlsxReader::LimitError &refusal) {
        EXPECT_EQ(refusal.limit(), Limit::Cells);
        // Compared with a default Limits and not with a number, so the check follows a changed
        // default. A default above 4,000,000 would need a larger sheet here.
        EXPECT_EQ(refusal.bound(), XlsxReader::Limits{}.cells);
    }
}

TEST(ParseSheet, MarksFormulasSavedWithoutTheirResult)
{
    const QByteArray book = withSheet(QStringLiteral(
        "'<worksheet><sheetData>"
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Tea</t></is></c><c r=\"B1\"><f>SUM(C1:C3)</f><v></v></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>Milk</t></is></c><c r=\"B2\"><f>C2*2</f><v>6</v></c></row>"
        "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>Rice</t></is></c><c r=\"B3\" t=\"str\"><f>\"\"</f><v></v></c>"
        "<c r=\"C3\"><v>4</v></c></row>"
        "</sheetData></worksheet>'"));
    // B1 has a formula and an empty value, so the formula's own text is shown. B2 has a stored 6
    // and shows that. B3 is of type str, where an empty value is a real result, so it stays empty.
    const ParsedSheet sheet = readSheet(book);
    // In the list of marks, x is the column and y the row, both from 0, so QPoint(1, 0) is B1.
    EXPECT_EQ(sheet.rows, (SheetRows{{"Tea", "=SUM(C1:C3)", ""}, {"Milk", "6", ""}, {"Rice", "", "4"}}));
    // Not the text formula whose stored result is an empty text.
    EXPECT_EQ(sheet.formulasWithoutResult, (QList<QPoint>{QPoint(1, 0)}));
}
