/*
 * Supplies the two text steps of a scan: layoutFreeChar translates single keys as they arrive, and
 * cleanScan filters the assembled text once the code is complete.
 */
#include "core/scanner/scan_text.h"

#include "core/scanner/physical_key.h"

#include <QRegularExpression>

namespace ScanText {

QString cleanScan(const QString &raw)
{
    static const QRegularExpression symbology(QStringLiteral("^\\][A-Za-z][0-9A-Za-z]"));
    // Trimming comes first because the pattern is anchored at the start, and a leading space would
    // hide the identifier. For example " ]C1AB 12" becomes "AB12".
    QString text = raw.trimmed();
    text.remove(symbology);
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool keep = (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z')
                          || u == u'-' || u == u'.' || u == u'/' || u == u'+' || u == u'%' || u == u'$' || u == u':';
        if (keep)
            out += c;
    }
    return out;
}

std::optional<QChar> layoutFreeChar(quint32 usage, bool shift)
{
    using namespace PhysicalKey;
    if (usage >= A && usage <= Z) {
        const char16_t base = shift ? u'A' : u'a';
        return QChar(char16_t(base + (usage - A)));
    }
    // What a shifted digit types depends on the layout, so none is returned and the caller
    // decides.
    if (usage >= Digit1 && usage <= Digit9)
        return shift ? std::nullopt : std::optional<QChar>(QChar(char16_t(u'1' + (usage - Digit1))));
    if (usage == Digit0)
        return shift ? std::nullopt : std::optional<QChar>(QChar(u'0'));
    // Shift is ignored on the keypad: Numpad5 gives '5' either way.
    if (usage >= Numpad1 && usage <= Numpad9)
        return QChar(char16_t(u'1' + (usage - Numpad1)));
    switch (usage) {
    case Numpad0: return QChar(u'0');
    case Space: return QChar(u' ');
    case Minus:
    case NumpadSubtract: return QChar(u'-');
    case Period:
    case NumpadDecimal: return QChar(u'.');
    case Slash: return QChar(u'/');
    default: return std::nullopt;
    }
}

} // namespace ScanText
