#include "features/pos/data/invoice_submitter.h"

#include "core/auth/session.h"
#include "core/errors/api_exception.h"
#include "core/errors/app_exception.h"
#include "core/network/api_client.h"
#include "core/storage/local_db.h"
#include "core/sync/sync_service.h"
#include "core/utils/clock.h"
#include "core/utils/fmt.h"
#include "core/utils/money.h"
#include "features/pos/data/cart_cubit.h"
#include "features/products/data/catalog_store.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcSubmit, "tavlino.pos.submit")

json::array itemsOf(const CartState &state, json::object (CartLine::*shape)() const)
{
    json::array items;
    items.reserve(std::size_t(state.lines().size()));
    for (const CartLine &line : state.lines())
        items.push_back((line.*shape)());
    return items;
}

// Only the server's own failures and an unreachable server keep the sale offline; anything it
// refused on purpose must reach the cashier.
bool keepsOffline(const ApiException &error)
{
    return error.statusCode() == 0 || error.statusCode() >= 500;
}

constexpr std::string_view kInFlightUuid = "uuid";
constexpr std::string_view kInFlightBody = "body";
constexpr std::string_view kInFlightRecord = "record";

} // namespace

InvoiceSubmitter::InvoiceSubmitter(ApiClient &client, SyncService &sync, LocalDb &db, CatalogStore &catalog, Clock &clock,
                                   NewId newId)
    : m_client(client), m_sync(sync), m_db(db), m_catalog(catalog), m_clock(clock), m_newId(std::move(newId))
{
    if (!m_newId)
        m_newId = &SyncService::newId;
}

QString InvoiceSubmitter::localNumber(const QString &uuid)
{
    return QLatin1String(kLocalNumberPrefix) + uuid.left(kLocalNumberLength).toUpper();
}

json::object InvoiceSubmitter::body(const CartState &state, const QList<json::object> &payments, const QString &type,
                                    qint64 warehouseId, const SubmitOptions &options, const QString &uuid,
                                    const QString &issuedAt) const
{
    json::object out;
    out[kUuid] = Json::jval(uuid);
    out[kType] = Json::jval(type);
    out[kWarehouseId] = warehouseId;
    if (options.allowOversell)
        out[kAllowOversell] = true;
    if (options.rounding > 0)
        out[kRounding] = options.rounding;
    if (const std::optional<json::object> &contact = state.contact()) {
        const json::value *walkIn = Json::find(*contact, kIsWalkIn);
        const bool isWalkIn = walkIn && walkIn->is_bool() && walkIn->get_bool();
        if (const json::value *id = Json::find(*contact, kId); id && !isWalkIn)
            out[kContactId] = *id;
    }
    if (state.totals().discount() > 0)
        out[kDiscount] = state.totals().discount();
    if (state.notes())
        out[kNotes] = Json::jval(*state.notes());
    if (options.supplierRef)
        out[kSupplierRef] = Json::jval(*options.supplierRef);
    out[kItems] = itemsOf(state, &CartLine::toPayload);
    json::array sent;
    sent.reserve(std::size_t(payments.size()));
    for (json::object payment : payments) {
        // Each attempt gets new payment ids; the invoice's id is what makes a retry the same sale.
        payment[kUuid] = Json::jval(m_newId());
        sent.push_back(std::move(payment));
    }
    out[kPayments] = std::move(sent);
    out[kIssuedAt] = Json::jval(issuedAt);
    return out;
}

json::object InvoiceSubmitter::offlineRecord(const json::object &body, const CartState &state,
                                             const QList<json::object> &payments, const Session &session,
                                             const SubmitOptions &options) const
{
    const CartTotals &totals = state.totals();
    double paid = 0;
    json::array given;
    given.reserve(std::size_t(payments.size()));
    for (const json::object &payment : payments) {
        paid += Fmt::toDouble(Json::find(payment, kAmount));
        given.push_back(payment);
    }
    const QString uuid = Json::text(body, kUuid);

    json::object out;
    out[kUuid] = Json::jval(uuid);
    out[kLocalNumber] = Json::jval(localNumber(uuid));
    out[kType] = body.at(kType);
    out[kCreatedOffline] = true;
    out[kIssuedAt] = body.at(kIssuedAt);
    out[kUser] = json::object{{kName, Json::jval(session.userName())}};
    out[kContact] = state.contact() ? json::value(*state.contact()) : json::value(nullptr);
    out[kSubtotal] = totals.subtotal();
    out[kDiscountTotal] = totals.discount();
    out[kRounding] = options.rounding;
    out[kTaxTotal] = totals.tax();
    out[kTotal] = roundCents(totals.total() - options.rounding);
    out[kPaid] = roundCents(paid);
    out[kChange] = options.change;
    out[kItems] = itemsOf(state, &CartLine::toReceiptItem);
    out[kPayments] = std::move(given);
    return out;
}

LocalDb::Written InvoiceSubmitter::moveStock(const QString &type, const CartState &state, qint64 warehouseId)
{
    const double sign = (type == QLatin1String(kSaleType) || type == QLatin1String(kPurchaseReturnType)) ? -1 : 1;
    // One transaction for the whole cart: one sync of the disk, not one a line.
    LocalDb::Transaction tx(m_db);
    for (const CartLine &line : state.lines()) {
        if (line.product().trackStock())
            m_catalog.moveStock(line.productId(), warehouseId, sign * line.quantity());
    }
    return tx.commit();
}

QCoro::Task<json::object> InvoiceSubmitter::submit(CartState state, QList<json::object> payments, Session session,
                                                   QString type, qint64 warehouseId, SubmitOptions options)
{
    const QString uuid = options.uuid ? *options.uuid : m_newId();
    const QString issuedAt = m_clock.now().toUTC().toString(Qt::ISODateWithMs);
    const json::object invoiceBody = body(state, payments, type, warehouseId, options, uuid, issuedAt);

    // On the disk before the first byte leaves: killed from here on, the next start finds the
    // sale and keeps it rather than offering its cart again as unsold. Only a checkout's own id
    // is looked for on a restart; a sale under a fresh id leaves no cart that could be resold.
    const QString inFlight = QLatin1String(kInFlightKey);
    // The store whose data the device holds now; see the check after the post.
    const quint64 store = m_db.generation();
    if (options.uuid) {
        json::object note{{kInFlightUuid, Json::jval(uuid)},
                          {kInFlightBody, invoiceBody},
                          {kInFlightRecord, offlineRecord(invoiceBody, state, payments, session, options)}};
        const LocalDb::Written noted = m_db.setMeta(inFlight, note);
        co_await noted;
    }
    std::optional<json::object> reply;
    try {
        reply = co_await m_client.post(QLatin1String(kInvoicesPath), json::value(invoiceBody), m_postTimeout);
    } catch (const ApiException &error) {
        if (!keepsOffline(error)) {
            // Refused: nothing was sold, and the cart stays for the next try. After a change of
            // store the note under that key, if any, is the new store's own.
            if (options.uuid && m_db.generation() == store)
                m_db.remove(LocalDb::meta, inFlight);
            throw;
        }
    }

    // Signed out and into another store while the post was on its way: the database was
    // cleared for that store, and nothing of this sale may land in it (its stock, outbox or
    // offline invoices), not even as a sale to send later, which would then reach the wrong
    // store's books.
    const bool storeLeft = m_db.generation() != store;
    if (reply) {
        json::object invoice;
        if (const json::object *data = Json::objectAt(*reply, kData))
            invoice = *data;
        // An earlier attempt of this checkout that went offline has moved the stock already.
        // Another store's stock is not this sale's to move; its service holds the sale.
        const bool movedBefore = storeLeft || m_db.get(LocalDb::outbox, uuid).has_value();
        if (!movedBefore) {
            try {
                // Awaited so that the till's next scan reads the stock the sale left.
                const LocalDb::Written moved = moveStock(type, state, warehouseId);
                co_await moved;
            } catch (const std::exception &error) {
                // The server holds the sale: calling it failed would invite a second charge. The
                // next pull puts the cached stock right.
                qCWarning(lcSubmit) << "sale" << uuid << "accepted, local stock not moved:" << error.what();
            }
        }
        invoice[kChange] = options.change;
        co_return invoice;
    }

    if (storeLeft) {
        // Neither accepted nor kept: the cashier is told, and the cart stays as it was on the
        // till that sent it. Its server may hold the sale all the same (a reply cut off), so the
        // message asks to check there before selling it again.
        qCWarning(lcSubmit) << "sale" << uuid << "not kept: the device changed stores while it was sent";
        throw AppException(AppError::storeChanged);
    }

    if (m_db.get(LocalDb::outbox, uuid)) {
        // An earlier attempt got this far: queued and stock moved. Never a second time.
        if (std::optional<json::object> stored = m_db.get(LocalDb::offlineInvoices, uuid)) {
            (*stored)[kChange] = options.change;
            co_return *stored;
        }
    } else {
        // On the disk before anything else: from here on the sale is kept whatever happens. A
        // database that refuses it fails the sale, and the cart stays for another try.
        QCoro::Task<QString> queueing = m_sync.enqueue(QLatin1String(kInvoiceEntity), invoiceBody, uuid);
        co_await std::move(queueing);
        try {
            const LocalDb::Written moved = moveStock(type, state, warehouseId);
            co_await moved;
        } catch (const std::exception &error) {
            // The sale is queued and will reach the server: a failure now would have the cashier
            // sell the same cart again. The next pull puts the cached stock right.
            qCWarning(lcSubmit) << "sale" << uuid << "queued, local stock not moved:" << error.what();
        }
    }
    json::object record = offlineRecord(invoiceBody, state, payments, session, options);
    // Reported done only once its receipt is on the disk too.
    const LocalDb::Written stored = m_db.put(LocalDb::offlineInvoices, uuid, record);
    co_await stored;
    co_return record;
}

std::optional<json::object> InvoiceSubmitter::settleInFlight(const std::optional<QString> &uuid)
{
    const QString key = QLatin1String(kInFlightKey);
    const std::optional<json::object> kept = m_db.getMeta<json::object>(key);
    if (!kept)
        return std::nullopt;
    const json::object *sent = Json::objectAt(*kept, kInFlightBody);
    const json::object *record = Json::objectAt(*kept, kInFlightRecord);
    const bool same = uuid && Json::text(*kept, kInFlightUuid) == *uuid;
    if (!same || !sent || !record) {
        m_db.remove(LocalDb::meta, key);
        return std::nullopt;
    }
    // The cached stock is left to the next pull: whether it moved before the stop is unknown.
    // All or nothing: the note goes only with the sale kept in its place.
    LocalDb::Transaction tx(m_db);
    if (!m_db.get(LocalDb::outbox, *uuid))
        m_sync.queueOperation(*uuid, QLatin1String(kInvoiceEntity), *sent);
    if (!m_db.get(LocalDb::offlineInvoices, *uuid))
        m_db.put(LocalDb::offlineInvoices, *uuid, *record);
    m_db.remove(LocalDb::meta, key);
    tx.commit();
    return *record;
}

bool settleRestoredCart(CartCubit &cart, InvoiceSubmitter &submitter)
{
    std::optional<json::object> sold = submitter.settleInFlight(cart.state().checkoutId());
    if (!sold)
        return false;
    cart.completed(std::move(*sold));
    return true;
}
