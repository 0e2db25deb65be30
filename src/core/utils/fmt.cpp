#include "core/utils/fmt.h"

#include "core/utils/money.h"

#include <QTimeZone>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Qt's "AP" is the locale's upper-case AM/PM marker, which is what the "a" of the date
// patterns means ("3:05 PM", "3:05 م"); Qt's own "a" would give "pm".
const QString kDatePattern = QStringLiteral("d MMM yyyy");
const QString kDateTimePattern = QStringLiteral("d MMM yyyy - h:mm AP");
const QString kTimePattern = QStringLiteral("h:mm AP");
const QString kMonthPattern = QStringLiteral("MMMM yyyy");
const QString kApiDatePattern = QStringLiteral("yyyy-MM-dd");
const QString kApiMonthPattern = QStringLiteral("yyyy-MM");

const QString kArabic = QStringLiteral("ar");
const QString kEnglish = QStringLiteral("en");

// Set from the UI thread only (the language holder); read from the UI thread only, or from work
// it waits for.
QString s_dateLocaleCode = kArabic;
QLocale s_dateLocale{QLocale::Arabic, QLocale::Egypt};

// "1234567.5" -> "1,234,567.5": thousands grouping of the whole part, English style.
QString group(const QString &plain)
{
    const qsizetype start = plain.startsWith(u'-') ? 1 : 0;
    qsizetype end = plain.indexOf(u'.');
    if (end < 0)
        end = plain.size();
    QString out = plain;
    for (qsizetype at = end - 3; at > start; at -= 3)
        out.insert(at, u',');
    return out;
}

// "12.50" -> "12.5", "3.000" -> "3".
QString dropTrailingZeros(QString fixed)
{
    if (!fixed.contains(u'.'))
        return fixed;
    while (fixed.endsWith(u'0'))
        fixed.chop(1);
    if (fixed.endsWith(u'.'))
        fixed.chop(1);
    return fixed;
}

QString moneyPlain(std::optional<double> value)
{
    if (!value || *value == 0 || !std::isfinite(*value))
        return QStringLiteral("0");
    // The one money text helper: cent rounding, ties away from zero.
    QString text = dropTrailingZeros(fixedMoneyText(*value));
    return text == u"0" ? text : group(text);
}

QString qtyPlain(std::optional<double> value)
{
    if (!value || *value == 0 || !std::isfinite(*value))
        return QStringLiteral("0");
    QString text = dropTrailingZeros(QString::number(*value, 'f', 3));
    // A tiny negative quantity rounds to "-0"; it is shown as the zero it displays as.
    if (text == u"-0")
        return QStringLiteral("0");
    return group(text);
}

QString marked(const QString &text)
{
    return text.startsWith(u'-') ? Fmt::kLeftToRightMark + text : text;
}

QString formatDate(const QDateTime &value, const QString &pattern)
{
    if (!value.isValid())
        return QString(Fmt::kMissingDate);
    return Fmt::latinDigits(s_dateLocale.toString(value, pattern));
}

// The machine's zone as Qt holds it, for showing times written with a zone. Converting each to
// local time asks the C library, which on Linux reads the zone file's status again for every
// time when TZ is unset, under a lock that the threads formatting a long statement share;
// Qt's copy of the zone converts without either. Looked up again once a second, and at once
// when TZ changes. Left unused where it disagrees with the C library's local time (a zone
// file Qt cannot name), so that a time shows as it always did.
class ShownZone
{
public:
    const QTimeZone *zone()
    {
        const char *tz = std::getenv("TZ");
        const auto now = std::chrono::steady_clock::now();
        const bool sameTz = tz ? m_tz == std::string_view(tz) : !m_tz;
        if (!m_checkedAt || !sameTz || now - *m_checkedAt >= std::chrono::seconds(1)) {
            m_checkedAt = now;
            m_tz = tz ? std::optional<std::string>(tz) : std::nullopt;
            m_zone = QTimeZone::systemTimeZone();
            m_usable = m_zone.isValid() && agreesWithLocalTime();
        }
        return m_usable ? &m_zone : nullptr;
    }

private:
    // Compared a season apart four times, so that both sides of a summer time are seen.
    bool agreesWithLocalTime() const
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int months = 0; months < 12; months += 3) {
            const QDateTime at = now.addMonths(months);
            if (at.toLocalTime().offsetFromUtc() != m_zone.offsetFromUtc(at))
                return false;
        }
        return true;
    }

    std::optional<std::chrono::steady_clock::time_point> m_checkedAt;
    std::optional<std::string> m_tz; // TZ as last looked at, none when unset
    QTimeZone m_zone;
    bool m_usable = false;
};

thread_local ShownZone t_shownZone;

// "yyyy-MM-dd": an ISO text's date, ahead of any time or zone.
constexpr qsizetype kDateLength = 10;

// Whether an ISO text ends in a zone: "Z" or an offset after the time.
bool writtenWithZone(const QString &text)
{
    if (text.endsWith(u'Z') || text.endsWith(u'z'))
        return true;
    for (qsizetype i = kDateLength; i < text.size(); ++i)
        if (text[i] == u'+' || text[i] == u'-')
            return true;
    return false;
}

// The wall-clock time to show for an ISO text, as `Fmt::parse` reads it: one written without a
// zone as written (read as UTC, so the zone is never asked what its fields mean), one with
// "Z" or an offset in the machine's zone.
std::optional<QDateTime> shownTime(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (!writtenWithZone(trimmed)) {
        const QDateTime written =
            trimmed.size() == kDateLength
                ? QDateTime(QDate::fromString(trimmed, Qt::ISODate), QTime(0, 0), Qt::UTC)
                : QDateTime::fromString(trimmed + u'Z', Qt::ISODateWithMs);
        return written.isValid() ? std::optional<QDateTime>(written) : std::nullopt;
    }
    const QDateTime value = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!value.isValid())
        return std::nullopt;
    if (const QTimeZone *zone = t_shownZone.zone())
        return value.toTimeZone(*zone);
    return value.toLocalTime();
}

QString formatDate(const std::optional<QString> &text, const QString &pattern)
{
    const std::optional<QDateTime> value = shownTime(text);
    return value ? formatDate(*value, pattern) : QString(Fmt::kMissingDate);
}

qint64 truncated(double d)
{
    if (!std::isfinite(d))
        return 0;
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double kLimit = 9223372036854775808.0;
    if (d >= kLimit)
        return std::numeric_limits<qint64>::max();
    if (d < -kLimit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(d);
}

} // namespace

void Fmt::setDateLocale(const QString &languageCode)
{
    if (languageCode == kArabic) {
        s_dateLocaleCode = kArabic;
        s_dateLocale = QLocale(QLocale::Arabic, QLocale::Egypt);
    } else {
        s_dateLocaleCode = kEnglish;
        s_dateLocale = QLocale(QLocale::English, QLocale::UnitedStates);
    }
}

QString Fmt::dateLocale()
{
    return s_dateLocaleCode;
}

QString Fmt::money(std::optional<double> value, const QString &currency)
{
    const QString text = marked(moneyPlain(value));
    return currency.isEmpty() ? text : text + u' ' + currency;
}

QString Fmt::qty(std::optional<double> value)
{
    return marked(qtyPlain(value));
}

QString Fmt::plainMoney(std::optional<double> value)
{
    return moneyPlain(value);
}

QString Fmt::plainQty(std::optional<double> value)
{
    return qtyPlain(value);
}

QString Fmt::signed_(bool positive, double amount)
{
    // The flag carries the direction; a caller that passes a negative amount must not end up
    // with "+-5" or "--5".
    return kLeftToRightMark + (positive ? u'+' : u'-') + moneyPlain(std::fabs(amount));
}

QString Fmt::date(const QDateTime &value)
{
    return formatDate(value, kDatePattern);
}

QString Fmt::date(const std::optional<QString> &text)
{
    return formatDate(text, kDatePattern);
}

QString Fmt::date(const QDate &value)
{
    return formatDate(value.isValid() ? value.startOfDay() : QDateTime(), kDatePattern);
}

QString Fmt::dateTime(const QDateTime &value)
{
    return formatDate(value, kDateTimePattern);
}

QString Fmt::dateTime(const std::optional<QString> &text)
{
    return formatDate(text, kDateTimePattern);
}

QString Fmt::time(const QDateTime &value)
{
    return formatDate(value, kTimePattern);
}

QString Fmt::time(const std::optional<QString> &text)
{
    return formatDate(text, kTimePattern);
}

QString Fmt::month(const QDate &date)
{
    return formatDate(date.isValid() ? date.startOfDay() : QDateTime(), kMonthPattern);
}

std::optional<QDateTime> Fmt::parse(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Qt reads "yyyy-MM-dd", "yyyy-MM-ddTHH:mm[:ss[.zzz]]" with a space or "T", and an
    // optional "Z" or offset; without a zone the result is local time already.
    const QDateTime value = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!value.isValid())
        return std::nullopt;
    return value.timeSpec() == Qt::LocalTime ? value : value.toLocalTime();
}

QString Fmt::apiDate(const QDate &date)
{
    // QDate::toString with a pattern uses the C locale: Latin digits whatever the language.
    return date.toString(kApiDatePattern);
}

QString Fmt::apiMonth(const QDate &date)
{
    return date.toString(kApiMonthPattern);
}

double Fmt::toDouble(const json::value &value)
{
    return Json::num(value);
}

double Fmt::toDouble(const json::value *value)
{
    return value ? Json::num(*value) : 0;
}

double Fmt::toDouble(const QString &text)
{
    bool ok = false;
    const double d = text.toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0;
}

qint64 Fmt::toInt(const json::value &value)
{
    switch (value.kind()) {
    case json::kind::int64: return value.get_int64();
    case json::kind::uint64: return truncated(static_cast<double>(value.get_uint64()));
    case json::kind::double_: return truncated(value.get_double());
    case json::kind::string: return toInt(Json::qstr(value.get_string()));
    default: return 0;
    }
}

qint64 Fmt::toInt(const json::value *value)
{
    return value ? toInt(*value) : 0;
}

qint64 Fmt::toInt(const QString &text)
{
    bool ok = false;
    const qint64 n = text.toLongLong(&ok, 10);
    return ok ? n : 0;
}

QString Fmt::latinDigits(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if ((u >= 0x0660 && u <= 0x0669) || (u >= 0x06F0 && u <= 0x06F9))
            c = QChar(u'0' + (u & 0xF));
    }
    return out;
}
