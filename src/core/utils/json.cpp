/*
 * Parses JSON text strictly, writes values back as compact text, and reads numbers, integers, text
 * and flags leniently from values of mixed kinds. Parsing and writing report bad input by throwing
 * FormatError, while the readers answer a missing or unsuitable value with none, a fallback, or an
 * empty or false result. The keyed readers look their member up with find and share the conversion
 * rules of the single-value readers.
 */
#include "core/utils/json.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace Json {

namespace {

// Deep enough for any real document, shallow enough that a hostile reply cannot exhaust the stack.
constexpr std::size_t kMaxDepth = 256;

json::value parseImpl(std::string_view text)
{
    json::parse_options options;
    options.max_depth = kMaxDepth;
    options.allow_invalid_utf8 = false;
    // With an error code passed in, bad syntax, excess depth and malformed UTF-8 are reported
    // through it and leave here as one exception type.
    std::error_code ec;
    json::value value = json::parse(json::string_view(text.data(), text.size()), ec, {}, options);
    if (ec)
        throw FormatError("Invalid JSON: " + ec.message());
    return value;
}

void appendNumber(std::string &out, double d)
{
    if (!std::isfinite(d)) {
        // JSON has no NaN or infinity; null is the least surprising stand-in.
        out += "null";
        return;
    }
    // Negative zero compares equal too, so it is written as 0 and not as -0.
    if (d == 0) {
        out += '0';
        return;
    }
    char buffer[32];
    // Without a precision this gives the shortest text that reads back as the same double, so 2.50
    // becomes 2.5 and 3.0 becomes 3. That takes at most 24 characters, so the buffer is large
    // enough.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d);
    out.append(buffer, end);
}

void appendString(std::string &out, json::string_view s)
{
    out += json::serialize(json::value(s));
}

// Recurses once per nesting level, with the root at depth 0. A throw leaves `out` half written;
// writeStd keeps it in a local, so its callers never see that.
void writeValue(std::string &out, const json::value &value, std::size_t depth)
{
    if (depth > kMaxDepth)
        throw FormatError("JSON nested too deep to write");
    switch (value.kind()) {
    case json::kind::null: out += "null"; break;
    case json::kind::bool_: out += value.get_bool() ? "true" : "false"; break;
    case json::kind::int64: out += std::to_string(value.get_int64()); break;
    case json::kind::uint64: out += std::to_string(value.get_uint64()); break;
    case json::kind::double_: appendNumber(out, value.get_double()); break;
    case json::kind::string: appendString(out, value.get_string()); break;
    case json::kind::array: {
        out += '[';
        bool first = true;
        for (const auto &item : value.get_array()) {
            if (!first)
                out += ',';
            first = false;
            writeValue(out, item, depth + 1);
        }
        out += ']';
        break;
    }
    case json::kind::object: {
        out += '{';
        bool first = true;
        for (const auto &entry : value.get_object()) {
            if (!first)
                out += ',';
            first = false;
            appendString(out, entry.key());
            out += ':';
            writeValue(out, entry.value(), depth + 1);
        }
        out += '}';
        break;
    }
    }
}

// from_chars skips no white space and takes no leading plus, so both are removed first. The number
// must then fill the rest: " +12.5 " gives 12.5, while "12abc" and "1,5" give none. Texts such as
// "nan" do parse, hence the finite check.
std::optional<double> parseNumberText(json::string_view s)
{
    std::string_view view(s.data(), s.size());
    while (!view.empty() && std::isspace(static_cast<unsigned char>(view.front())))
        view.remove_prefix(1);
    while (!view.empty() && std::isspace(static_cast<unsigned char>(view.back())))
        view.remove_suffix(1);
    if (view.empty())
        return std::nullopt;
    if (view.front() == '+')
        view.remove_prefix(1);
    double d = 0;
    auto [end, ec] = std::from_chars(view.data(), view.data() + view.size(), d);
    if (ec != std::errc() || end != view.data() + view.size() || !std::isfinite(d))
        return std::nullopt;
    return d;
}

} // namespace

json::value parse(const QByteArray &text)
{
    return parseImpl(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

json::value parse(std::string_view text)
{
    return parseImpl(text);
}

json::object parseObject(const QByteArray &text)
{
    json::value value = parse(text);
    if (!value.is_object())
        throw FormatError("Expected a JSON object");
    return std::move(value.get_object());
}

std::string writeStd(const json::value &value)
{
    std::string out;
    writeValue(out, value, 0);
    return out;
}

QByteArray write(const json::value &value)
{
    const std::string out = writeStd(value);
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

// Numeric text counts as a number here; booleans, null, arrays and objects do not.
std::optional<double> numOpt(const json::value *value)
{
    if (!value)
        return std::nullopt;
    switch (value->kind()) {
    case json::kind::int64: return static_cast<double>(value->get_int64());
    case json::kind::uint64: return static_cast<double>(value->get_uint64());
    case json::kind::double_: return value->get_double();
    case json::kind::string: return parseNumberText(value->get_string());
    default: return std::nullopt;
    }
}

std::optional<double> numOpt(const json::object &object, std::string_view key)
{
    return numOpt(find(object, key));
}

double num(const json::value &value, double fallback)
{
    return numOpt(&value).value_or(fallback);
}

double num(const json::object &object, std::string_view key, double fallback)
{
    return numOpt(find(object, key)).value_or(fallback);
}

std::optional<qint64> intOpt(const json::value *value)
{
    if (!value)
        return std::nullopt;
    if (value->is_int64())
        return value->get_int64();
    // A value above the signed maximum gives none rather than wrapping to a negative number.
    if (value->is_uint64())
        return value->get_uint64() > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())
            ? std::nullopt
            : std::optional<qint64>(static_cast<qint64>(value->get_uint64()));
    const auto d = numOpt(value);
    // Doubles and numeric text count only when whole: 5.0 and "42" pass, 2.5 does not. The bound
    // is 2^53, past which a double no longer holds every integer, so the value might already have
    // been rounded.
    if (!d || std::trunc(*d) != *d || std::fabs(*d) > 9.007199254740992e15)
        return std::nullopt;
    return static_cast<qint64>(*d);
}

std::optional<qint64> intOpt(const json::object &object, std::string_view key)
{
    return intOpt(find(object, key));
}

qint64 integer(const json::object &object, std::string_view key, qint64 fallback)
{
    return intOpt(find(object, key)).value_or(fallback);
}

QString text(const json::value &value)
{
    switch (value.kind()) {
    case json::kind::string: return qstr(value.get_string());
    case json::kind::int64:
    case json::kind::uint64:
    case json::kind::double_: return QString::fromStdString(writeStd(value));
    case json::kind::bool_: return value.get_bool() ? QStringLiteral("true") : QStringLiteral("false");
    default: return {};
    }
}

QString text(const json::object &object, std::string_view key)
{
    const json::value *value = find(object, key);
    return value ? text(*value) : QString();
}

std::optional<QString> textOpt(const json::object &object, std::string_view key)
{
    const json::value *value = find(object, key);
    // A null member counts as absent here, whereas an array or object is present and gives an
    // empty text.
    if (!value || value->is_null())
        return std::nullopt;
    return text(*value);
}

bool flag(const json::value &value)
{
    switch (value.kind()) {
    case json::kind::bool_: return value.get_bool();
    case json::kind::int64: return value.get_int64() != 0;
    case json::kind::uint64: return value.get_uint64() != 0;
    case json::kind::double_: return value.get_double() != 0;
    case json::kind::string: {
        const json::string_view s = value.get_string();
        // The match is exact, so "False" and "0.0" count as true.
        return !(s == "0" || s == "false");
    }
    default: return false;
    }
}

bool flag(const json::object &object, std::string_view key, bool fallback)
{
    const json::value *value = find(object, key);
    // The fallback covers only an absent or null member; an array or object gives false even when
    // the fallback is true.
    return (value && !value->is_null()) ? flag(*value) : fallback;
}

// The pointer leads into `object` itself, so it must not outlive it; null means the key is absent.
const json::value *find(const json::object &object, std::string_view key)
{
    return object.if_contains(json::string_view(key.data(), key.size()));
}

// Null both when the key is absent and when its value is of another kind.
const json::object *objectAt(const json::object &object, std::string_view key)
{
    const json::value *value = find(object, key);
    return value ? value->if_object() : nullptr;
}

const json::array *arrayAt(const json::object &object, std::string_view key)
{
    const json::value *value = find(object, key);
    return value ? value->if_array() : nullptr;
}

QString qstr(json::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

json::string jstr(const QString &s)
{
    const QByteArray utf8 = s.toUtf8();
    // Passing the size keeps embedded null characters, and the json::string copies the bytes
    // before `utf8` is destroyed.
    return json::string(json::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

json::value jval(const QString &s)
{
    return json::value(jstr(s));
}

} // namespace Json
