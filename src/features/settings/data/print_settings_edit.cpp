/*
 * Applies partial changes to the print settings and interprets printer entries. merge() edits a
 * copy, so the current settings stay untouched. An unset contentMm stands for automatic width,
 * which shownWidthMm() resolves from the paper. The label part condenses its settings into one
 * string that can be compared.
 */
#include "features/settings/data/print_settings_edit.h"

#include "core/utils/take_if_given.h"

#include <algorithm>

namespace PrintSettingsEdit {

PrintSettings merge(const PrintSettings &current, const PrintSettingsChange &change)
{
    PrintSettings next = current;
    takeIfGiven(next.mode, change.mode);
    takeIfGiven(next.paper, change.paper);
    takeIfGiven(next.printerName, change.name);
    takeIfGiven(next.address, change.address);
    takeIfGiven(next.autoPrint, change.autoPrint);
    if (change.copies)
        next.copies = std::max(1, *change.copies);
    takeIfGiven(next.cashDrawer, change.drawer);
    // Any given pin other than 1 is stored as 0.
    if (change.pin)
        next.drawerPin = *change.pin == 1 ? 1 : 0;
    if (change.left)
        next.leftMm = std::clamp(*change.left, 0, kMaxLeftMm);
    // This test comes before the width, so a change holding both a paper and width 60 still stores
    // nullopt. A width of 10 sent alone becomes 30.
    if (change.resetWidth || change.paper)
        next.contentMm = std::nullopt;
    else if (change.width)
        next.contentMm = std::clamp(*change.width, kMinWidthMm, PaperSizes::paperWidthMm(next.paper));
    return next;
}

int shownWidthMm(const PrintSettings &settings)
{
    return settings.contentMm.value_or(PaperSizes::printWidthMm(settings.paper));
}

QString entryTitle(const QString &entry)
{
    const qsizetype bar = entry.indexOf(QLatin1Char('|'));
    return bar < 0 ? entry : entry.left(bar);
}

QString entryAddress(const QString &entry)
{
    // Searching from the end keeps bars in the name out of the address: "Front|Desk|AA" gives
    // "AA". An entry without a bar is returned whole.
    const qsizetype bar = entry.lastIndexOf(QLatin1Char('|'));
    return bar < 0 ? entry : entry.mid(bar + 1);
}

bool isChosenEntry(const PrintSettings &settings, const QString &entry)
{
    // The name is ignored in this mode, so a renamed device still matches by address. An unset
    // address matches nothing.
    if (settings.mode == PrinterMode::bluetooth)
        return settings.address && *settings.address == entryAddress(entry);
    return settings.printerName && *settings.printerName == entry;
}

} // namespace PrintSettingsEdit

namespace LabelSettingsEdit {

QString previewKey(const LabelSettings &settings)
{
    const std::string_view key = settings.template_.key();
    // The four flags are single digits and need no separators: a 40 by 30 label showing all but
    // the SKU ends in "|40x30|1101".
    return QStringLiteral("%1|%2x%3|%4%5%6%7")
        .arg(QString::fromLatin1(key.data(), qsizetype(key.size())))
        .arg(settings.widthMm)
        .arg(settings.heightMm)
        .arg(int(settings.showName))
        .arg(int(settings.showPrice))
        .arg(int(settings.showSku))
        .arg(int(settings.showStore));
}

} // namespace LabelSettingsEdit
