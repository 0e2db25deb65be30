#pragma once

#include <QString>

#include <exception>

class AppLocalizations;

// The one sentence a user sees for any failure, in the language of `l10n`. Never throws: a
// failure it cannot name (or no failure at all) gets the general text.
QString friendlyError(const AppLocalizations &l10n, std::exception_ptr error);

// The failure's text form for the debug log: its type and its own message, never more. A
// failure carries no session data, so this is safe to log; callers must not add to it.
QString errorText(std::exception_ptr error);
