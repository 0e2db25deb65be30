/*
 * Checks how print settings move between JSON, the local database and the answers the printing
 * code asks of them. Most cases go through readPrint, which turns a literal into settings with no
 * database, so they test fromJson and the derived width and printer checks alone. The others open
 * a database in a temporary folder and cover save, load and a stored value of the wrong type. A
 * default-built PrintSettings is the yardstick for absent or unknown input.
 */
#include "core/errors/platform_errors.h"
#include "core/printing/print_settings.h"
#include "core/storage/local_db.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

PrintSettings readPrint(const char *json)
{
    return PrintSettings::fromJson(Json::parseObject(QByteArray(json)));
}

TEST(PrintSettings, NothingStoredGivesTheDefaults)
{
    // The folder is declared first, so it is removed only after the database in it has closed.
    QTemporaryDir dir;
    const std::unique_ptr<LocalDb> db = LocalDb::open(dir.path());
    const PrintSettings s = PrintSettings::load(*db);
    EXPECT_EQ(s, PrintSettings{});
    EXPECT_EQ(s.mode, PrinterMode::system);
    EXPECT_EQ(s.paper, PaperSize::mm80);
    EXPECT_EQ(s.printWidthMm(), 72);
    EXPECT_TRUE(s.autoPrint);
    EXPECT_EQ(s.copies, 1);
    EXPECT_FALSE(s.cashDrawer);
    EXPECT_EQ(s.leftMm, 3);
    EXPECT_FALSE(s.hasPrinter());
    EXPECT_FALSE(s.printsAfterSale());
}

TEST(PrintSettings, WrittenInKeyOrderAndReadBack)
{
    QTemporaryDir dir;
    const std::unique_ptr<LocalDb> db = LocalDb::open(dir.path());
    PrintSettings s;
    s.mode = PrinterMode::network;
    s.paper = PaperSize::mm58;
    s.address = QStringLiteral("10.0.0.5:9101");
    s.cashDrawer = true;
    s.drawerPin = 1;
    s.contentMm = 50;
    s.save(*db);
    // The text is compared as a whole, so this also fixes the order of the keys and that an unset
    // name is written as null, not left out.
    EXPECT_EQ(Json::write(s.toJson()),
              R"({"mode":"network","paper":"mm58","printer_name":null,"address":"10.0.0.5:9101","auto_print":true,)"
              R"("copies":1,"cash_drawer":true,"drawer_pin":1,"content_mm":50,"left_mm":3})");
    EXPECT_EQ(PrintSettings::load(*db), s);
}

TEST(PrintSettings, ReadingIsTolerantOfNamesAndStrictOfTypes)
{
    EXPECT_EQ(readPrint(R"({"paper":"mm58"})").printWidthMm(), 48);
    EXPECT_EQ(readPrint(R"({"paper":"mm58","content_mm":50})").printWidthMm(), 50);
    EXPECT_EQ(readPrint(R"({"paper":"a4"})").printWidthMm(), 210);
    EXPECT_EQ(readPrint(R"({"mode":"laser","paper":"a3"})"), PrintSettings{});
    EXPECT_EQ(readPrint(R"({"mode":null,"auto_print":null,"copies":null,"left_mm":null})"), PrintSettings{});
    // Fractions are cut towards zero: 2.7 copies become 2, and -1.5 becomes -1, where rounding
    // down would give -2.
    EXPECT_EQ(readPrint(R"({"copies":2.7,"drawer_pin":1.0,"left_mm":-1.5})").copies, 2);
    EXPECT_EQ(readPrint(R"({"left_mm":-1.5})").leftMm, -1);

    // 1e300 is a number, but too large for the whole number the field needs, so it fails like a
    // wrong type.
    for (const char *wrong : {R"({"copies":"2"})", R"({"auto_print":1})", R"({"printer_name":7})",
                              R"({"cash_drawer":"yes"})", R"({"content_mm":1e300})"})
        EXPECT_THROW(readPrint(wrong), DataFormatError) << wrong;
}

TEST(PrintSettings, StoredValueThatIsNotAMapFails)
{
    QTemporaryDir dir;
    const std::unique_ptr<LocalDb> db = LocalDb::open(dir.path());
    db->setMeta(QString::fromLatin1(PrintSettings::kMetaKey), "system");
    EXPECT_THROW(PrintSettings::load(*db), LocalDbTypeError);
}

TEST(PrintSettings, APrinterIsSetByModeAndPrintingAfterASaleNeedsOne)
{
    struct Case
    {
        const char *json;
        bool hasPrinter;
        bool printsAfterSale;
    };
    // In system mode a stored name counts even when empty, while a network address must have text
    // in it. Bluetooth looks at the address, so a printer name alone gives no printer.
    const Case cases[] = {
        {R"({"mode":"system","printer_name":"Counter"})", true, true},
        {R"({"mode":"system","printer_name":""})", true, true},
        {R"({"mode":"usb"})", false, false},
        {R"({"mode":"network","address":""})", false, false},
        {R"({"mode":"network","address":"10.0.0.5"})", true, true},
        {R"({"mode":"bluetooth","address":"AA:BB"})", true, true},
        {R"({"mode":"bluetooth","printer_name":"Counter"})", false, false},
        {R"({"mode":"system","printer_name":"Counter","auto_print":false})", true, false},
    };
    for (const Case &c : cases) {
        const PrintSettings s = readPrint(c.json);
        EXPECT_EQ(s.hasPrinter(), c.hasPrinter) << c.json;
        EXPECT_EQ(s.printsAfterSale(), c.printsAfterSale) << c.json;
    }
}

TEST(PrintSettings, WithPrinterIsOneCopyOnTheGivenOrStoredPrinter)
{
    PrintSettings s = readPrint(R"({"printer_name":"Counter","copies":3})");
    EXPECT_EQ(s.withPrinter(std::nullopt).printerName, QStringLiteral("Counter"));
    // The stored 3 copies do not carry over.
    EXPECT_EQ(s.withPrinter(std::nullopt).copies, 1);
    EXPECT_EQ(s.withPrinter(QStringLiteral("Office")).printerName, QStringLiteral("Office"));
}

} // namespace
