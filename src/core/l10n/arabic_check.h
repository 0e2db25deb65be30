#pragma once

#include "core/l10n/app_localizations.h"

namespace ArabicCheck {
// Screens and printed documents choose right-to-left layout and Arabic labels with this.
inline bool isArabic(const AppLocalizations &l10n)
{
    return l10n.localeName().startsWith(QStringLiteral("ar"));
}
} // namespace ArabicCheck
