#pragma once

#include "core/printing/label_settings.h"
#include "core/printing/print_settings.h"

#include <QString>

#include <optional>

// One change made on the printing page; every member left unset keeps the current value.
struct PrintSettingsChange
{
    std::optional<QString> address = std::nullopt;
    std::optional<bool> autoPrint = std::nullopt;
    std::optional<int> copies = std::nullopt;
    std::optional<bool> drawer = std::nullopt;
    std::optional<int> left = std::nullopt;
    std::optional<PrinterMode> mode = std::nullopt;
    std::optional<QString> name = std::nullopt;
    std::optional<PaperSize> paper = std::nullopt;
    std::optional<int> pin = std::nullopt;
    std::optional<int> width = std::nullopt;
    // Back to the paper's own printable width.
    bool resetWidth = false;
};

namespace PrintSettingsEdit {

// Below this the receipt has no room for its columns, and a zero or negative width would
// reach the raster encoder as an empty page.
inline constexpr int kMinWidthMm = 30;
inline constexpr int kMaxLeftMm = 12;

// The new settings: a paper change or `resetWidth` makes the width automatic whatever width
// came with it. Values are kept within what a printer can do: the width between
// `kMinWidthMm` and the paper's width, the left margin 0 to 12, at least one copy.
PrintSettings merge(const PrintSettings &current, const PrintSettingsChange &change);

// The width the page shows: the chosen one, else the paper's printable width.
int shownWidthMm(const PrintSettings &settings);

// Bluetooth entries read "name|address"; a name may itself hold "|", the address never does.
QString entryTitle(const QString &entry);
QString entryAddress(const QString &entry);
// Whether `entry` is the printer the settings point at: by its address in Bluetooth mode,
// else by its whole text as the printer's name.
bool isChosenEntry(const PrintSettings &settings, const QString &entry);

} // namespace PrintSettingsEdit

namespace LabelSettingsEdit {

// What the test sticker's document depends on: the printer, the path and flip do not change
// the document, so a change of those keeps the preview as it is.
QString previewKey(const LabelSettings &settings);

} // namespace LabelSettingsEdit
