#pragma once

#include <QString>

#include <optional>

class SettingsTexts;

// The checks of the change-password form, made before anything is sent.
namespace AccountForm {

inline constexpr int kMinPasswordLength = 8;

// "Required" for an empty or blank current password.
std::optional<QString> currentPasswordError(const QString &text, const SettingsTexts &texts);
// "At least 8 characters" for a shorter new password; blanks count, as the service counts them.
std::optional<QString> newPasswordError(const QString &text, const SettingsTexts &texts);

} // namespace AccountForm
