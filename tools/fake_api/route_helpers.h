#pragma once

// Small pieces every route file reads bodies and rows with, kept in one place so that two
// routes never read the same field two ways.

#include "fake_http.h"

#include <QString>

#include <optional>
#include <string_view>

namespace FakeApi {

inline json::string_view jkey(std::string_view key)
{
    return json::string_view(key.data(), key.size());
}

// A field as text the way a form field reads: a string as it is, any other value as its
// JSON text ("12", "true"), absent or null as empty.
QString textOf(const json::value *value);
inline QString textOf(const json::object &object, std::string_view key)
{
    return textOf(object.if_contains(jkey(key)));
}

// A field that must be a string (a uuid, a time): anything else reads as empty.
QString stringOf(const json::value *value);
inline QString stringOf(const json::object &object, std::string_view key)
{
    return stringOf(object.if_contains(jkey(key)));
}

// A number, or a string that holds one ("12.5", " 7 "), as form fields send them.
std::optional<double> numberOf(const json::value *value);
// The same for a number a person typed into a sheet, where "1,250" groups its thousands.
std::optional<double> typedNumberOf(const json::value *value);

// The text fields of a multipart body, bracketed names made nested again ("specs[size]",
// "settings[payment_methods][cash][enabled]"); maps whose keys are all 0, 1, 2, ... become
// lists in that order. `typed` turns a field's text into the stored value of its last key.
using FieldTyper = json::value (*)(std::string_view key, const QString &text);
json::object formFields(const Request &request, FieldTyper typed);

// The 422 answer of a refused body, with the message under the field it is about.
Response invalid(std::string_view field, const QString &message);

} // namespace FakeApi

namespace FakeApi {

class State;

// Whether the signed-in user's role holds a permission key.
bool userCan(const State &state, std::optional<qint64> userId, std::string_view permission);

} // namespace FakeApi
