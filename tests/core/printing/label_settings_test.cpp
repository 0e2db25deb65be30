/*
 * Pins down how label settings travel between JSON, the local database and the printing code.
 * Small JSON texts check the reading rules by themselves, while tests with a temporary database
 * save and load whole settings, directly or through the printer service. Other tests cover copying
 * with changes, resolving the automatic print route from a printer name, and the translated
 * labels. Every test builds its own data, so they can run in any order.
 */
#include "core/errors/platform_errors.h"
#include "core/l10n/app_localizations.h"
#include "core/printing/label_settings.h"
#include "core/printing/printer_service.h"
#include "core/storage/local_db.h"
#include "support/await_task.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Goes through the JSON parser and fromJson without a database, so an exception from either
// reaches the calling test.
LabelSettings read(const char *json)
{
    return LabelSettings::fromJson(Json::parseObject(QByteArray(json)));
}

TEST(LabelSettings, NothingStoredGivesTheDefaults)
{
    // Declared before the database so that it is destroyed after it: the directory is removed only
    // once the database object is gone.
    QTemporaryDir dir;
    const std::unique_ptr<LocalDb> db = LocalDb::open(dir.path());
    const LabelSettings s = LabelSettings::load(*db);
    EXPECT_EQ(s, LabelSettings{});
    // The values are spelled out because comparing with LabelSettings{} alone would still pass if
    // a default changed.
    EXPECT_EQ(s.template_, LabelTemplate::standard);
    EXPECT_EQ(s.widthMm, 50);
    EXPECT_EQ(s.heightMm, 30);
    EXPECT_TRUE(s.showStore && s.showName && s.showPrice);
    EXPECT_FALSE(s.showSku);
    EXPECT_EQ(s.printerName, std::nullopt);
    EXPECT_EQ(s.direct, LabelDirect::auto_);
    EXPECT_FALSE(s.flip);
    // Comparing the whole text fixes the key order too, and shows that a missing printer is
    // written as null, not left out.
    EXPECT_EQ(Json::write(s.toJson()),
              R"({"template":"standard","width_mm":50,"height_mm":30,"show_store":true,"show_name":true,)"
              R"("show_price":true,"show_sku":false,"printer_name":null,"direct":"auto","flip":false})");
}

TEST(LabelSettings, WrittenInKeyOrderWithTheDriverStoredAsWindows)
{
    QTemporaryDir dir;
    const std::unique_ptr<LocalDb> db = LocalDb::open(dir.path());
    // Designated initializers must follow the declaration order of the fields, so reordering that
    // struct stops this from compiling. showName and showPrice are not given and therefore appear
    // as true in the text below.
    const LabelSettings s = LabelSettings{}.copyWith({.template_ = LabelTemplate::price,
                                                      .widthMm = 40,
                                                      .heightMm = 25,
                                                      .showStore = false,
                                                      .showSku = true,
                                                      .printerName = QStringLiteral("XP-365B"),
                                                      .direct = LabelDirect::driver,
                                                      .flip = true});
    s.save(*db);
    EXPECT_EQ(Json::write(s.toJson()),
              R"({"template":"price","width_mm":40,"height_mm":25,"show_store":false,"show_name":true,)"
              R"("show_price":true,"show_sku":true,"printer_name":"XP-365B","direct":"windows","flip":true})");
    // Closes the circle: the stored "windows" has to come back as the driver value.
    EXPECT_EQ(LabelSettings::load(*db), s);
}

TEST(LabelSettings, ReadingIsTolerantOfKeysAndStrictOfTypes)
{
    struct Case
    {
        const char *json;
        LabelDirect direct;
        LabelTemplate template_;
    };
    // Unknown keys, keys in the wrong case, numbers, booleans and null all fall back to the
    // default here instead of throwing. "TSPL" gives auto_, for example, because matching is
    // case-sensitive.
    const Case keys[] = {
        {R"({"direct":"windows"})", LabelDirect::driver, LabelTemplate::standard},
        // The value's name is not its key.
        {R"({"direct":"driver"})", LabelDirect::auto_, LabelTemplate::standard},
        {R"({"direct":"tspl","template":"minimal"})", LabelDirect::tspl, LabelTemplate::minimal},
        {R"({"direct":"escpos","template":"price"})", LabelDirect::escpos, LabelTemplate::price},
        {R"({"direct":"TSPL","template":"Price"})", LabelDirect::auto_, LabelTemplate::standard},
        {R"({"direct":3,"template":true})", LabelDirect::auto_, LabelTemplate::standard},
        {R"({"direct":null,"template":null})", LabelDirect::auto_, LabelTemplate::standard},
    };
    for (const Case &c : keys) {
        EXPECT_EQ(read(c.json).direct, c.direct) << c.json;
        EXPECT_EQ(read(c.json).template_, c.template_) << c.json;
    }

    // Fractions are cut off, not rounded: 40.9 becomes 40, where rounding would give 41.
    EXPECT_EQ(read(R"({"width_mm":40.9,"height_mm":25.2})").widthMm, 40);
    EXPECT_EQ(read(R"({"width_mm":40.9,"height_mm":25.2})").heightMm, 25);
    // A stored null counts the same as an absent key.
    EXPECT_EQ(read(R"({"width_mm":null,"height_mm":null,"show_store":null,"show_sku":null,"flip":null})"),
              LabelSettings{});

    // Unlike the two keyed choices above, these fields reject a wrong type. Nothing is converted,
    // so "50" is no width and 0 is no false.
    for (const char *wrong : {R"({"width_mm":"50"})", R"({"show_price":"yes"})", R"({"flip":0})",
                              R"({"printer_name":5})", R"({"height_mm":true})"})
        EXPECT_THROW(read(wrong), DataFormatError) << wrong;
}

TEST(LabelSettings, CopyWithKeepsWhatItIsNotGivenAndClearPrinterWins)
{
    const LabelSettings base = read(R"({"printer_name":"Zebra ZD220","width_mm":60,"flip":true})");
    EXPECT_EQ(base.copyWith({}), base);
    EXPECT_EQ(base.copyWith({.heightMm = 40}).widthMm, 60);
    EXPECT_EQ(base.copyWith({.heightMm = 40}).printerName, QStringLiteral("Zebra ZD220"));
    EXPECT_EQ(base.copyWith({.printerName = QStringLiteral("GK420d")}).printerName, QStringLiteral("GK420d"));
    // Leaving printerName out means "keep it", so removing the printer needs a flag of its own.
    EXPECT_EQ(base.copyWith({.clearPrinter = true}).printerName, std::nullopt);
    EXPECT_EQ(base.copyWith({.printerName = QStringLiteral("GK420d"), .clearPrinter = true}).printerName, std::nullopt);
    EXPECT_TRUE(base.copyWith({.clearPrinter = true}).flip);
}

TEST(LabelDirect, AutoResolvesByThePrinterName)
{
    struct Case
    {
        std::optional<QString> printer;
        LabelDirect resolved;
    };
    // Matching ignores case and looks at later words too: "Shop gp-1324d" resolves to tspl through
    // its second word. A null string and no printer at all both end at the driver.
    const Case cases[] = {
        {QStringLiteral("XP-365B"), LabelDirect::tspl},
        {QStringLiteral("TSC TTP-244 Pro"), LabelDirect::tspl},
        {QStringLiteral("Zebra ZD220"), LabelDirect::tspl},
        {QStringLiteral("GK420d"), LabelDirect::tspl},
        {QStringLiteral("Xprinter XP-D463B"), LabelDirect::tspl},
        {QStringLiteral("Shop gp-1324d"), LabelDirect::tspl},
        {QStringLiteral("BARCODE printer"), LabelDirect::tspl},
        {QStringLiteral("EPSON TM-T20II"), LabelDirect::driver},
        // The model prefixes count only at the start of a word.
        {QStringLiteral("HPGK420"), LabelDirect::driver},
        {QString(), LabelDirect::driver},
        {std::nullopt, LabelDirect::driver},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LabelDirect(LabelDirect::auto_).resolve(c.printer), c.resolved) << c.printer.value_or("none").toStdString();
    // A choice made by hand is kept whatever the printer is called.
    for (const LabelDirect::Value chosen : {LabelDirect::driver, LabelDirect::tspl, LabelDirect::escpos})
        EXPECT_EQ(LabelDirect(chosen).resolve(QStringLiteral("Zebra ZD220")), chosen);
}

TEST(KeyedEnumerations, LabelsFollowTheLanguage)
{
    const AppLocalizations &en = AppLocalizations::forLocale(QLocale(QLocale::English));
    const AppLocalizations &ar = AppLocalizations::forLocale(QLocale(QLocale::Arabic, QLocale::Egypt));
    QStringList english, arabic;
    // The lists below depend on the order of kAll; index 1 is the driver.
    for (const LabelDirect::Value d : LabelDirect::kAll) {
        english << LabelDirect(d).label(en);
        arabic << LabelDirect(d).label(ar);
    }
    EXPECT_EQ(english, QStringList({"Automatic (by printer)", "Windows driver", "Direct TSPL (label printers)",
                                    "Direct ESC/POS (receipt printers)"}));
    EXPECT_EQ(arabic.at(1), QStringLiteral("تعريف الويندوز"));
    EXPECT_EQ(LabelTemplate(LabelTemplate::price).label(en), QStringLiteral("Big price"));
    EXPECT_EQ(ReceiptTemplate(ReceiptTemplate::compact).label(ar), QStringLiteral("مختصر"));
    // The key is what identifies a choice, so it takes no language, unlike the label.
    EXPECT_EQ(ReceiptTemplate(ReceiptTemplate::elegant).key(), "elegant");
}

TEST(LabelSettings, ServiceReadsTheStoreOnEveryCall)
{
    QTemporaryDir dir;
    const std::unique_ptr<LocalDb> db = LocalDb::open(dir.path());
    PrinterService service(*db);
    EXPECT_EQ(TestSupport::await(service.labelSettings()), LabelSettings{});
    // Waiting for the save to finish matters, since the next read must find the new width.
    TestSupport::await(service.saveLabelSettings(LabelSettings{}.copyWith({.widthMm = 40})));
    EXPECT_EQ(TestSupport::await(service.labelSettings()).widthMm, 40);
    // Written behind the service's back (another window, a restore): seen at once.
    LabelSettings{}.copyWith({.widthMm = 58}).save(*db);
    // A service holding on to its own saved copy would still answer 40.
    EXPECT_EQ(TestSupport::await(service.labelSettings()).widthMm, 58);
}

} // namespace
