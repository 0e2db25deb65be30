#pragma once

#include "core/l10n/app_localizations.h"

#include <QString>

#include <optional>

// Form validators: each takes the field's text (none counts as empty) and gives none when it
// is valid, else the message in the language of the catalogue it was made with.
class Validators
{
public:
    explicit Validators(const AppLocalizations &l10n) : m_l10n(&l10n) {}

    using Result = std::optional<QString>;
    using Text = std::optional<QString>;

    Result required(const Text &text) const;
    Result email(const Text &text) const;
    // An Egyptian mobile number: 01, then 0, 1, 2 or 5, then eight digits.
    Result phone(const Text &text, bool optional = false) const;
    // At least 8 characters, spaces included.
    Result password(const Text &text) const;
    // A real number in Latin digits (number fields make typed digits Latin as they go).
    Result number(const Text &text, bool optional = false) const;
    Result optionalNumber(const Text &text) const { return number(text, true); }

private:
    const AppLocalizations *m_l10n;
};
