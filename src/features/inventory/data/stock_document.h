#pragma once

#include "core/utils/json.h"
#include "features/products/data/product.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <array>
#include <exception>
#include <functional>
#include <optional>

class ApiClient;
class ApiException;
class LocalDb;
class LocalDbWritten;
class Session;

// One product of a stock document and what the user typed for it.
struct DocLine
{
    Product product;
    QString quantity = QStringLiteral("1");
    // Adjustments only: true takes the quantity out of stock, false adds it.
    bool decrease = true;
};

// A transfer, adjustment or count being entered: its header, its lines, the checks before it is
// sent and the body the service takes.
class StockDocument
{
public:
    enum class Kind { transfer, adjustment, count };
    enum class Problem { quantity, wholeNumber };
    struct Refusal
    {
        Problem problem;
        qsizetype line;
        QString name; // the product's display name
    };

    static constexpr auto kDefaultReason = "damaged";
    static constexpr std::array<const char *, 6> kReasons{"damaged", "expired", "lost", "gift", "internal_use", "other"};

    // "transfer", "adjustment" or "count"; anything else is an adjustment.
    StockDocument(const QString &type, std::optional<qint64> sourceWarehouse);

    static Kind kindOf(const QString &type);
    Kind kind() const { return m_kind; }

    std::optional<qint64> source() const { return m_source; }
    std::optional<qint64> destination() const { return m_destination; }
    QString reason() const { return m_reason; }
    const QList<DocLine> &lines() const { return m_lines; }
    void setSource(std::optional<qint64> id) { m_source = id; }
    void setDestination(std::optional<qint64> id) { m_destination = id; }
    void setReason(const QString &key) { m_reason = key; }

    // A line of the same product gets the quantity added to what its field reads; else a new
    // line at the end.
    void add(const Product &product, double quantity = 1);
    void setQuantity(qsizetype line, const QString &text);
    void setDecrease(qsizetype line, bool decrease);
    void remove(qsizetype line);

    bool canSave() const { return !m_lines.isEmpty() && m_source.has_value(); }
    // The first line that cannot be sent, in line order.
    std::optional<Refusal> check() const;
    // Adjustments and counts change stock without a counterpart, so they ask first.
    bool needsConfirmation() const { return m_kind != Kind::transfer; }

    // The body to post. The same document keeps its uuid across attempts until the service
    // accepts it, so a retry after a lost reply cannot move the stock twice; any change to what
    // would be sent makes a new one.
    json::object body(const std::function<QString()> &newId);
    void accepted() { m_sent.reset(); }

    // A quantity as the field shows it: at most three decimals, no grouping, no trailing zeros.
    static QString quantityText(double value);
    // A typed quantity (Arabic-Indic digits and decimal commas allowed); none when unreadable.
    static std::optional<double> number(const QString &text);

private:
    json::object content() const;

    Kind m_kind;
    std::optional<qint64> m_source;
    std::optional<qint64> m_destination;
    QString m_reason = QString::fromLatin1(kDefaultReason);
    QList<DocLine> m_lines;
    // The last body sent without its uuid, and that uuid.
    std::optional<std::pair<json::object, QString>> m_sent;
};

// A stock document handed to the service whose answer has not come back, kept on the disk with
// its uuid. A program stopped meanwhile would otherwise start with no trace of it, and the
// user, not knowing the service had booked it, would enter it again and move the stock twice.
// Nothing else is kept: a document the service never got is not sent later.
namespace StockInFlight {

inline constexpr auto kMetaKey = "stock_document_in_flight";
inline constexpr auto kPath = "/stock/documents";

// Written before the first byte leaves, under the signed-in user of `session`.
LocalDbWritten keep(LocalDb &db, const Session &session, const json::object &body);
// Once the service's answer is known; a record kept for another uuid stays.
void forget(LocalDb &db, const QString &uuid);
// Whether a failed post went out whole and no answer came: the service may hold it. A post
// that never left (no network, the connection refused) or that was answered is known.
bool unanswered(const std::exception_ptr &failure);
// Whether a failed post was the service turning the document down: its answer is known.
bool refusal(const std::exception_ptr &failure);
// The body kept, if any.
std::optional<json::object> kept(const LocalDb &db);

struct Outcome
{
    enum class Held { yes, refused, unknown };
    Held held;
    // What was sent.
    json::object body;
    // The service's document when it holds it.
    json::object document;
    // Why it was refused, or why the service could not be asked.
    std::exception_ptr failure;
};

// Sends the kept body again under its uuid. The service takes a uuid once, so its answer is the
// document it booked before the stop, or the one it books now for a document that never
// arrived: either way the stock moves once. A refusal drops the record; no answer keeps it for
// the next start. None when nothing was kept for this user of this store.
QCoro::Task<std::optional<Outcome>> settle(ApiClient &api, LocalDb &db, Session session);

} // namespace StockInFlight
