/*
 * Holds the lines of a stock transfer, count or adjustment as the user types them, and turns them
 * into the JSON that is posted. Quantities stay as text until check() validates them and content()
 * converts them, both through number(). body() adds a uuid that stays the same while the content
 * does. StockInFlight keeps one such body in the local database along with its tenant and user,
 * and settle() posts it again under the same uuid, dropping the record once the service accepts or
 * refuses it.
 */
#include "features/inventory/data/stock_document.h"

#include "core/auth/session.h"
#include "core/errors/api_exception.h"
#include "core/network/api_client.h"
#include "core/storage/local_db.h"
#include "core/utils/fmt.h"

#include <QLocale>

#include <cmath>

StockDocument::StockDocument(const QString &type, std::optional<qint64> sourceWarehouse)
    : m_kind(kindOf(type)), m_source(sourceWarehouse)
{
}

StockDocument::Kind StockDocument::kindOf(const QString &type)
{
    if (type == QLatin1String("transfer"))
        return Kind::transfer;
    if (type == QLatin1String("count"))
        return Kind::count;
    // Any type other than "transfer" and "count" is treated as an adjustment.
    return Kind::adjustment;
}

// Adding a product that is already listed raises its line instead of making a second one: "2" plus
// 1.5 gives "3.5". Text that does not read as a number counts as 0 here, and the line's decrease
// flag is kept.
void StockDocument::add(const Product &product, double quantity)
{
    for (DocLine &line : m_lines) {
        if (line.product.id() != product.id())
            continue;
        line.quantity = quantityText(number(line.quantity).value_or(0) + quantity);
        return;
    }
    m_lines.append(DocLine{product, quantityText(quantity)});
}

void StockDocument::setQuantity(qsizetype line, const QString &text)
{
    // An index outside the list is ignored. The text is stored as typed, even if unreadable, and
    // is judged later by check().
    if (line >= 0 && line < m_lines.size())
        m_lines[line].quantity = text;
}

void StockDocument::setDecrease(qsizetype line, bool decrease)
{
    if (line >= 0 && line < m_lines.size())
        m_lines[line].decrease = decrease;
}

void StockDocument::remove(qsizetype line)
{
    if (line >= 0 && line < m_lines.size())
        m_lines.removeAt(line);
}

// Reports the first line at fault, with its index and product name. A document without lines
// passes.
std::optional<StockDocument::Refusal> StockDocument::check() const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const DocLine &line = m_lines[i];
        const std::optional<double> value = number(line.quantity);
        // Zero is valid only in a count, where it means nothing was found on the shelf; a transfer
        // or adjustment of 0 is refused. Negative numbers are refused for all kinds, as direction
        // is carried by the decrease flag.
        if (!value || (m_kind != Kind::count && !(*value > 0)) || *value < 0)
            return Refusal{Problem::quantity, i, line.product.displayName()};
        if (!line.product.isWeighted() && *value != std::floor(*value))
            return Refusal{Problem::wholeNumber, i, line.product.displayName()};
    }
    return std::nullopt;
}

json::object StockDocument::content() const
{
    json::object body;
    // A count travels as an adjustment whose reason is "count"; its items carry "counted" in place
    // of "quantity".
    body["type"] = m_kind == Kind::transfer ? "transfer" : "adjustment";
    body["warehouse_id"] = m_source ? json::value(*m_source) : json::value(nullptr);
    if (m_kind == Kind::transfer)
        body["to_warehouse_id"] = m_destination ? json::value(*m_destination) : json::value(nullptr);
    else
        body["reason"] = m_kind == Kind::count ? json::value("count") : json::value(Json::jstr(m_reason));
    json::array items;
    for (const DocLine &line : m_lines) {
        // Unreadable text would go out as 0, so check() has to pass before the content is sent.
        double value = number(line.quantity).value_or(0);
        // The sign is applied only here: 3 marked as a decrease is sent as -3. Transfers and
        // counts ignore the flag.
        if (m_kind == Kind::adjustment && line.decrease)
            value = -value;
        json::object item;
        item["product_id"] = line.product.id();
        item[m_kind == Kind::count ? "counted" : "quantity"] = value;
        items.push_back(std::move(item));
    }
    body["items"] = std::move(items);
    return body;
}

json::object StockDocument::body(const std::function<QString()> &newId)
{
    json::object content = this->content();
    // Sending unchanged content again reuses its uuid, so a repeat can be recognised as the same
    // document. The comparison is on converted values, so retyping "2" as "2.0" keeps the uuid,
    // while 2 to 3 draws a new one. Only the latest content is remembered: going back to 2 draws
    // another.
    if (!m_sent || m_sent->first != content)
        m_sent = std::make_pair(content, newId());
    json::object body;
    body["uuid"] = Json::jstr(m_sent->second);
    for (const auto &entry : content)
        body[entry.key()] = entry.value();
    return body;
}

QString StockDocument::quantityText(double value)
{
    // Rounding to three decimals removes binary noise: 0.1 + 0.2 becomes "0.3". Whole values take
    // the integer path, where the size limit keeps the cast within qint64's range.
    const double rounded = std::round(value * 1000.0) / 1000.0;
    if (rounded == std::floor(rounded) && std::fabs(rounded) < 1e15)
        return QString::number(qint64(rounded));
    QString text = QString::number(rounded, 'f', 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    return text;
}

std::optional<double> StockDocument::number(const QString &text)
{
    QString latin = Fmt::latinDigits(text.trimmed());
    // The Arabic decimal separator and the comma both become a point, so "1,250" reads as 1.25.
    // Text with two separators, such as "1,250.5", fails to parse and gives no number.
    latin.replace(QChar(u'\u066B'), QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
    if (latin.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(latin, &ok);
    // The finite test is needed because Qt's parser also accepts words such as "inf" and "nan".
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

namespace {

constexpr std::string_view kInFlightBody = "body";
constexpr std::string_view kInFlightTenant = "tenant_id";
constexpr std::string_view kInFlightUser = "user_id";

std::optional<qint64> inFlightTenantOf(const Session &session)
{
    try {
        return session.tenantId();
    } catch (const Session::MissingMember &) {
        // A session without a tenant is an ordinary case here: the record stores null for it.
        return std::nullopt;
    }
}

json::value inFlightId(const std::optional<qint64> &id)
{
    return id ? json::value(*id) : json::value(nullptr);
}

} // namespace

namespace StockInFlight {

bool unanswered(const std::exception_ptr &failure)
{
    // Rethrowing is the way to see the type behind an exception_ptr. The pointer must not be null;
    // settle() tests that before it calls refusal().
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &error) {
        return error.outcomeUnknown();
    } catch (...) {
        return false;
    }
}

// Answers that say the service looked at the document and turned it down. A lapsed sign-in,
// a time-out, too many requests or the service's own failure say nothing about it.
bool refusal(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &error) {
        const int status = error.statusCode();
        // For example, 422 counts as a refusal, while 401 and 500 do not.
        return status >= 400 && status < 500 && status != 401 && status != 408 && status != 429;
    } catch (...) {
        return false;
    }
}

LocalDbWritten keep(LocalDb &db, const Session &session, const json::object &body)
{
    json::object record;
    // The owner's ids are stored beside the body so that settle() can tell whose document it is
    // after a change of user.
    record[kInFlightTenant] = inFlightId(inFlightTenantOf(session));
    record[kInFlightUser] = inFlightId(Json::intOpt(session.user(), "id"));
    record[kInFlightBody] = body;
    return db.setMeta(QString::fromLatin1(kMetaKey), record);
}

void forget(LocalDb &db, const QString &uuid)
{
    const QString key = QString::fromLatin1(kMetaKey);
    const std::optional<json::object> record = db.getMeta<json::object>(key);
    if (!record)
        return;
    const json::object *body = Json::objectAt(*record, kInFlightBody);
    // A record holding a different uuid is left alone, so a late answer about one document cannot
    // erase another. A record with no body is removed whatever the uuid.
    if (!body || Json::text(*body, "uuid") == uuid)
        db.remove(LocalDb::meta, key);
}

// Returns the body whoever it belongs to; the owner check is made in settle().
std::optional<json::object> kept(const LocalDb &db)
{
    const std::optional<json::object> record = db.getMeta<json::object>(QString::fromLatin1(kMetaKey));
    const json::object *body = record ? Json::objectAt(*record, kInFlightBody) : nullptr;
    return body ? std::optional<json::object>(*body) : std::nullopt;
}

// No outcome means there was nothing for this session to settle. The session is taken by value and
// so lasts through the wait, whereas `api` and `db` are references that must outlive the task.
QCoro::Task<std::optional<Outcome>> settle(ApiClient &api, LocalDb &db, Session session)
{
    const std::optional<json::object> record = db.getMeta<json::object>(QString::fromLatin1(kMetaKey));
    const json::object *body = record ? Json::objectAt(*record, kInFlightBody) : nullptr;
    if (!body) {
        // A record without a body can't be posted, so it is cleared away.
        if (record)
            db.remove(LocalDb::meta, QString::fromLatin1(kMetaKey));
        co_return std::nullopt;
    }
    // Another store's or another user's document is theirs to settle, under their own rights.
    if (Json::intOpt(*record, kInFlightTenant) != inFlightTenantOf(session)
        || Json::intOpt(*record, kInFlightUser) != Json::intOpt(session.user(), "id"))
        co_return std::nullopt;
    Outcome outcome{Outcome::Held::unknown, *body, {}, {}};
    const QString uuid = Json::text(*body, "uuid");
    try {
        QCoro::Task<json::object> posting = api.post(QString::fromLatin1(kPath), json::value(*body));
        const json::object reply = co_await std::move(posting);
        if (const json::object *document = Json::objectAt(reply, "data"))
            outcome.document = *document;
        // Reaching this point means the post succeeded, even when the reply has no "data" object
        // and `document` stays empty.
        outcome.held = Outcome::Held::yes;
        forget(db, uuid);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    // Other failures leave the outcome unknown and the record in place, so a later settle() can
    // post the same uuid again.
    if (outcome.failure && refusal(outcome.failure)) {
        outcome.held = Outcome::Held::refused;
        forget(db, uuid);
    }
    co_return outcome;
}

} // namespace StockInFlight
