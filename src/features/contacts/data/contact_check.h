#pragma once

#include "core/network/unsure_write.h"
#include "core/utils/json.h"

#include <QString>

#include <optional>

class ApiClient;

// How the contact form learns what became of a new contact whose answer was lost: the contacts
// found by its phone (or, without one, by its name), newest first, before it went out and after.
namespace ContactCheck {

// A new contact is kept in doubt under its type and its phone, or without one its name: the
// contact it would make.
inline constexpr auto kKind = "contact";
QString target(const json::object &body);

UnsureWrite::Check created(ApiClient &api, json::object body);
// Over two GET /contacts replies.
UnsureWrite::Verdict judge(const json::object &body, const std::optional<json::object> &before, const json::object &now);

} // namespace ContactCheck
