/*
 * Checks how a change is merged into the device's print settings, how wide the printed content is
 * shown to be, how a listed printer is matched with the stored choice, and when a sticker preview
 * must be redrawn. Settings go in as values and a new value comes out, so no printer or database
 * is needed. A change carries only the fields being altered, and what it leaves out must survive
 * the merge.
 */
#include "features/settings/data/print_settings_edit.h"

#include <gtest/gtest.h>

namespace {

// No width means an automatic one that follows the paper. Printer name and address are filled in
// each time so that a merge that loses either of them is noticed.
PrintSettings printSettingsOf(PaperSize paper, std::optional<int> width = std::nullopt, int left = 3, int copies = 1)
{
    PrintSettings settings;
    settings.paper = paper;
    settings.contentMm = width;
    settings.leftMm = left;
    settings.copies = copies;
    settings.printerName = QStringLiteral("Counter");
    settings.address = QStringLiteral("192.168.1.50:9100");
    return settings;
}

} // namespace

TEST(PrintSettingsEdit, MergeKeepsWhatIsNotGivenAndBoundsWhatIs)
{
    struct Case
    {
        const char *what;
        PrintSettings current;
        PrintSettingsChange change;
        // Empty when the merged settings should be back on the automatic width.
        std::optional<int> width;
        int left;
        int copies;
        PaperSize paper;
    };
    // Order of precedence for the width: a given paper clears it, even when it is the same paper
    // as before, and resetWidth beats a width given along with it. Otherwise the width is held
    // between 30 and the paper, so on 58 mm paper 29 becomes 30 and 59 becomes 58. The margin is
    // held within 0 to 12, and copies have only a lower bound of 1.
    const Case cases[] = {
        {"plus on an automatic 80 mm width", printSettingsOf(PaperSize::mm80), {.width = 73}, 73, 3, 1, PaperSize::mm80},
        {"a paper change drops a chosen width", printSettingsOf(PaperSize::mm80, 76), {.paper = PaperSize::mm58},
         std::nullopt, 3, 1, PaperSize::mm58},
        {"a paper change wins over a width given with it", printSettingsOf(PaperSize::mm80, 76),
         {.paper = PaperSize::mm80, .width = 70}, std::nullopt, 3, 1, PaperSize::mm80},
        {"Auto", printSettingsOf(PaperSize::mm58, 50), {.width = 51, .resetWidth = true}, std::nullopt, 3, 1,
         PaperSize::mm58},
        {"the width stops at its minimum", printSettingsOf(PaperSize::mm58, 30), {.width = 29}, 30, 3, 1,
         PaperSize::mm58},
        {"zero and below never reach the printer", printSettingsOf(PaperSize::mm58, 30), {.width = -5}, 30, 3, 1,
         PaperSize::mm58},
        {"no wider than the paper", printSettingsOf(PaperSize::mm58, 58), {.width = 59}, 58, 3, 1, PaperSize::mm58},
        {"margin below 0", printSettingsOf(PaperSize::mm80, std::nullopt, 0), {.left = -1}, std::nullopt, 0, 1,
         PaperSize::mm80},
        {"margin above 12", printSettingsOf(PaperSize::mm80, std::nullopt, 12), {.left = 13}, std::nullopt, 12, 1,
         PaperSize::mm80},
        {"copies below 1", printSettingsOf(PaperSize::mm80), {.copies = 0}, std::nullopt, 3, 1, PaperSize::mm80},
        {"copies have no upper bound", printSettingsOf(PaperSize::mm80, std::nullopt, 3, 40), {.copies = 41},
         std::nullopt, 3, 41, PaperSize::mm80},
    };
    for (const Case &c : cases) {
        // Adds the case's description to a failure of whichever check below.
        SCOPED_TRACE(c.what);
        const PrintSettings next = PrintSettingsEdit::merge(c.current, c.change);
        EXPECT_EQ(next.contentMm, c.width);
        EXPECT_EQ(next.leftMm, c.left);
        EXPECT_EQ(next.copies, c.copies);
        EXPECT_EQ(next.paper, c.paper);
        // No case changes the printer or the address, so both must equal those of the current
        // settings.
        EXPECT_EQ(next.printerName, c.current.printerName);
        EXPECT_EQ(next.address, c.current.address);
    }
}

TEST(PrintSettingsEdit, AModeChangeKeepsThePrinterAndTheAddress)
{
    const PrintSettings current = printSettingsOf(PaperSize::mm80);
    const PrintSettings next = PrintSettingsEdit::merge(current, {.mode = PrinterMode::bluetooth});
    EXPECT_EQ(next.mode, PrinterMode::bluetooth);
    EXPECT_EQ(next.printerName, current.printerName);
    EXPECT_EQ(next.address, current.address);
    // Picking a device gives only an address, so the printer name chosen for another mode is still
    // there when the user switches back.
    const PrintSettings picked =
        PrintSettingsEdit::merge(next, {.address = QStringLiteral("AA:BB:CC:DD:EE:FF")});
    EXPECT_EQ(picked.address, QStringLiteral("AA:BB:CC:DD:EE:FF"));
    EXPECT_EQ(picked.printerName, current.printerName);
}

TEST(PrintSettingsEdit, ShownWidthIsTheChosenOneElseThePapers)
{
    // The automatic widths are 72 mm on 80 mm paper and 48 mm on 58 mm paper. This is where the 73
    // in the merge cases comes from: one step up from 72.
    EXPECT_EQ(PrintSettingsEdit::shownWidthMm(printSettingsOf(PaperSize::mm80)), 72);
    EXPECT_EQ(PrintSettingsEdit::shownWidthMm(printSettingsOf(PaperSize::mm58)), 48);
    EXPECT_EQ(PrintSettingsEdit::shownWidthMm(printSettingsOf(PaperSize::mm58, 50)), 50);
}

TEST(PrintSettingsEdit, EntriesAreChosenByAddressInBluetoothModeElseByFullName)
{
    struct Case
    {
        PrinterMode mode;
        const char *name;
        const char *address;
        const char *entry;
        bool chosen;
    };
    // A Bluetooth entry is written as name, "|" and address, and only the address decides: the
    // third row has the right name but another address and is not chosen. In the other modes the
    // whole entry must equal the stored name, so "XP-80" does not match "XP-80C", and the address
    // is ignored.
    const Case cases[] = {
        {PrinterMode::bluetooth, nullptr, "00:11:22:33:44:55", "MTP-II|00:11:22:33:44:55", true},
        // A device name holding "|": the address is what follows the last one.
        {PrinterMode::bluetooth, nullptr, "00:11:22:33:44:55", "Kitchen|Bar|00:11:22:33:44:55", true},
        {PrinterMode::bluetooth, "MTP-II", "00:11:22:33:44:66", "MTP-II|00:11:22:33:44:55", false},
        {PrinterMode::system, "XP-80C", nullptr, "XP-80C", true},
        {PrinterMode::system, "XP-80", nullptr, "XP-80C", false},
        {PrinterMode::usb, "XP-80C", "XP-80C", "XP-80C (copy 1)", false},
    };
    for (const Case &c : cases) {
        PrintSettings settings;
        settings.mode = c.mode;
        // A null leaves the field as a new PrintSettings has it, instead of setting it to an empty
        // text.
        if (c.name)
            settings.printerName = QString::fromUtf8(c.name);
        if (c.address)
            settings.address = QString::fromUtf8(c.address);
        EXPECT_EQ(PrintSettingsEdit::isChosenEntry(settings, QString::fromUtf8(c.entry)), c.chosen) << c.entry;
    }
    // The title ends at the first "|" and the address starts after the last, so "Bar" appears in
    // neither. An entry without "|" is all title.
    EXPECT_EQ(PrintSettingsEdit::entryTitle(QStringLiteral("Kitchen|Bar|00:11")), QStringLiteral("Kitchen"));
    EXPECT_EQ(PrintSettingsEdit::entryAddress(QStringLiteral("Kitchen|Bar|00:11")), QStringLiteral("00:11"));
    EXPECT_EQ(PrintSettingsEdit::entryTitle(QStringLiteral("XP-80C")), QStringLiteral("XP-80C"));
}

TEST(LabelSettingsEdit, ThePreviewKeyFollowsOnlyWhatTheStickerShows)
{
    const LabelSettings base;
    const QString key = LabelSettingsEdit::previewKey(base);
    // Each change must differ from the default in base, or the key would rightly stay the same and
    // the check fail. A new default in LabelSettings can therefore require another value here.
    const LabelSettings::Changes redraw[] = {
        {.template_ = LabelTemplate::price}, {.widthMm = 40}, {.heightMm = 25}, {.showStore = false},
        {.showName = false}, {.showPrice = false}, {.showSku = true},
    };
    for (const LabelSettings::Changes &change : redraw)
        EXPECT_NE(LabelSettingsEdit::previewKey(base.copyWith(change)), key);
    // Printer, path and flip affect how the sticker is sent and not how it looks, so an equal key
    // spares the preview a redraw.
    const LabelSettings::Changes same[] = {
        {.printerName = QStringLiteral("XP-365B")}, {.direct = LabelDirect::tspl}, {.flip = true},
    };
    for (const LabelSettings::Changes &change : same)
        EXPECT_EQ(LabelSettingsEdit::previewKey(base.copyWith(change)), key);
}
