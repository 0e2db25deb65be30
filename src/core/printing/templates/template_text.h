#pragma once

#include "core/utils/fmt.h"

#include <QString>

#include <algorithm>

// Small text helpers the printed documents share.
namespace TemplateText {

// Whether `text` holds a letter of the Arabic block: such a line is set right to left.
inline bool hasArabic(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x0600 && c.unicode() <= 0x06FF; });
}

inline QString money(double value) { return Fmt::plainMoney(value); }
inline QString qty(double value) { return Fmt::plainQty(value); }

} // namespace TemplateText
