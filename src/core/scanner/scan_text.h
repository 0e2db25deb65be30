#pragma once

#include <QChar>
#include <QString>

#include <optional>

// Rules for the text a keyboard-mode scanner types.
namespace ScanText {

// Trims, drops one leading symbology identifier ("]" then a letter and a letter or digit)
// and keeps only Latin letters, digits and - . / + % $ : (the colon keeps a receipt's QR
// payload whole).
QString cleanScan(const QString &raw);

// The character a physical key types whatever the keyboard layout: letters (capital with
// Shift), digits of the main row (without Shift) and of the keypad, space, "-", "." and
// "/". None for any other key.
std::optional<QChar> layoutFreeChar(quint32 usage, bool shift);

} // namespace ScanText
