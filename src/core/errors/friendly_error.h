#pragma once

#include <QString>

#include <exception>

class AppLocalizations;
namespace StickerFit {
struct Report;
}

// The one sentence a user sees for any failure, in the language of `l10n`. Never throws: a
// failure it cannot name (or no failure at all) gets the general text.
QString friendlyError(const AppLocalizations &l10n, std::exception_ptr error);

// Which stickers' codes will not scan on the size asked for, and the size that takes them:
// the sentence of a StickerFitError, also shown by a screen before it prints.
QString stickerFitText(const AppLocalizations &l10n, const StickerFit::Report &report);

// The failure's text form for the debug log: its type and its own message, never more. A
// failure carries no session data, so this is safe to log; callers must not add to it.
QString errorText(std::exception_ptr error);
