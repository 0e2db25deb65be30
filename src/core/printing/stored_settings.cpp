/*
 * Reads typed entries out of a JSON record in two steps: present folds a missing and a null entry
 * into one null pointer, then the reader checks the type before it takes the value. A mismatch
 * ends in wrongType, which throws, so no reader goes on with a bad entry.
 */
#include "core/printing/stored_settings.h"

#include "core/errors/platform_errors.h"

#include <cmath>
#include <limits>

namespace StoredSettings {

namespace {

[[noreturn]] void wrongType(const char *record, const char *key, const char *expected)
{
    throw DataFormatError(QStringLiteral("%1: \"%2\" is not %3")
                              .arg(QLatin1String(record), QLatin1String(key), QLatin1String(expected)));
}

const json::value *present(const json::object &map, const char *key)
{
    const json::value *value = map.if_contains(key);
    return value && !value->is_null() ? value : nullptr;
}

} // namespace

std::optional<QString> textAt(const json::object &map, const char *key, const char *record)
{
    const json::value *value = present(map, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        wrongType(record, key, "a text");
    return Json::qstr(value->get_string());
}

bool flagAt(const json::object &map, const char *key, bool fallback, const char *record)
{
    const json::value *value = present(map, key);
    if (!value)
        return fallback;
    if (!value->is_bool())
        wrongType(record, key, "a boolean");
    return value->get_bool();
}

std::optional<int> wholeAt(const json::object &map, const char *key, const char *record)
{
    const json::value *value = present(map, key);
    if (!value)
        return std::nullopt;
    if (!value->is_number())
        wrongType(record, key, "a number");
    // A value beyond an int (or not finite) is as unusable as a text would be.
    const double number = std::trunc(value->to_number<double>());
    // Truncation comes first, so 2147483647.9 passes as 2147483647 while 2147483648 throws. NaN
    // needs the finite test because both comparisons are false for it, and the cast below is
    // undefined for a value out of range.
    if (!std::isfinite(number) || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        wrongType(record, key, "a whole number in range");
    return int(number);
}

// No text becomes an explicit null, which textAt reads back as not set; an empty text stays a
// text.
json::value optionalText(const std::optional<QString> &text)
{
    return text ? Json::jval(*text) : json::value(nullptr);
}

} // namespace StoredSettings
