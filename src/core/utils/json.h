#pragma once

#include <QByteArray>
#include <QString>

#include <boost/json.hpp>

#include <optional>
#include <stdexcept>

// Server data and stored records stay Boost.JSON values: objects keep insertion order, which
// request bodies, report columns and payment-method order rely on.
namespace json = boost::json;

namespace Json {

// A reply or stored text that is not valid JSON (or is nested absurdly deep).
class FormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Parses UTF-8 JSON text; throws FormatError on anything malformed, invalid UTF-8 included.
json::value parse(const QByteArray &text);
json::value parse(std::string_view text);
// The object form of `parse`: anything that is not an object throws FormatError.
json::object parseObject(const QByteArray &text);

// Writes compact JSON with every number in its shortest round-trip form (12.5, never 1.25E1).
// Every body sent and every record stored goes through here.
QByteArray write(const json::value &value);
std::string writeStd(const json::value &value);

// Number rules used everywhere: a number, or text that parses as one, else the fallback.
double num(const json::value &value, double fallback = 0);
double num(const json::object &object, std::string_view key, double fallback = 0);
// The same, but none when the value is absent or does not read as a number.
std::optional<double> numOpt(const json::value *value);
std::optional<double> numOpt(const json::object &object, std::string_view key);
// Whole numbers: a number or numeric text with no fraction; 7.0 reads as 7.
std::optional<qint64> intOpt(const json::value *value);
std::optional<qint64> intOpt(const json::object &object, std::string_view key);
qint64 integer(const json::object &object, std::string_view key, qint64 fallback = 0);

// Text rules: a string as is, a number in its shortest form, a bool as "true"/"false", else empty.
QString text(const json::value &value);
QString text(const json::object &object, std::string_view key);
// None for an absent key or null; otherwise `text`.
std::optional<QString> textOpt(const json::object &object, std::string_view key);

// The one on/off rule of stored settings: false for false, 0, "0" and "false"; true for any
// other value ("no" included). Absent or null keys give the fallback.
bool flag(const json::value &value);
bool flag(const json::object &object, std::string_view key, bool fallback = false);

// Nested look-ups that never throw; none when missing or of another kind.
const json::object *objectAt(const json::object &object, std::string_view key);
const json::array *arrayAt(const json::object &object, std::string_view key);
const json::value *find(const json::object &object, std::string_view key);

// Text conversions between Qt and Boost.JSON (UTF-8 both ways).
QString qstr(json::string_view s);
json::string jstr(const QString &s);
json::value jval(const QString &s);
inline std::string_view sv(const json::string &s) { return {s.data(), s.size()}; }

} // namespace Json
