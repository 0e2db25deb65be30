/*
 * Each check returns the message to show, or nullopt when the text passes.
 */
#include "features/settings/data/account_form.h"

#include "features/settings/texts.h"

namespace AccountForm {

std::optional<QString> currentPasswordError(const QString &text, const SettingsTexts &texts)
{
    if (text.trimmed().isEmpty())
        return texts.required();
    return std::nullopt;
}

std::optional<QString> newPasswordError(const QString &text, const SettingsTexts &texts)
{
    // The text is measured untrimmed, so eight spaces pass and seven letters don't.
    if (text.size() < kMinPasswordLength)
        return texts.atLeast8();
    return std::nullopt;
}

} // namespace AccountForm
