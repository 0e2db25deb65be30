#pragma once

#include "core/storage/local_db.h"
#include "core/utils/json.h"
#include "features/pos/data/cart_state.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

class ApiClient;
class CartCubit;
class CatalogStore;
class Clock;
class Session;
class SyncService;

// What a submission carries besides the cart: the caller's answers from the stock check and
// the payment, and the checkout's id.
struct SubmitOptions
{
    // The user confirmed selling beyond the stock.
    bool allowOversell = false;
    double change = 0;
    // The cash rounding given to the customer.
    double rounding = 0;
    // The supplier's own bill number, for a purchase.
    std::optional<QString> supplierRef = std::nullopt;
    // The checkout id; a new one when none.
    std::optional<QString> uuid = std::nullopt;
};

// Turns a finished cart into an invoice. It posts the invoice with a short deadline; when the
// server cannot be reached or fails on its side, the sale is kept anyway: the body goes to the
// outbox for the next sync and a receipt-shaped offline invoice is stored for printing. Either
// way the cached stock of the warehouse moves at once.
//
// The invoice's uuid ties the post, the outbox record, the offline invoice and every retry
// together, so a sale is recorded once however often it is submitted.
class InvoiceSubmitter final
{
public:
    static constexpr auto kInvoicesPath = "/invoices";
    static constexpr auto kInvoiceEntity = "invoice";
    static constexpr std::chrono::milliseconds kPostTimeout{6000};
    static constexpr auto kLocalNumberPrefix = "OFF-";
    static constexpr int kLocalNumberLength = 6;

    // Invoice body keys.
    static constexpr std::string_view kUuid = "uuid";
    static constexpr std::string_view kType = "type";
    static constexpr std::string_view kWarehouseId = "warehouse_id";
    static constexpr std::string_view kAllowOversell = "allow_oversell";
    static constexpr std::string_view kRounding = "rounding";
    static constexpr std::string_view kContactId = "contact_id";
    static constexpr std::string_view kDiscount = "discount";
    static constexpr std::string_view kNotes = "notes";
    static constexpr std::string_view kSupplierRef = "supplier_ref";
    static constexpr std::string_view kItems = "items";
    static constexpr std::string_view kPayments = "payments";
    static constexpr std::string_view kIssuedAt = "issued_at";
    // Offline invoice keys (beyond those shared with the body).
    static constexpr std::string_view kLocalNumber = "local_number";
    static constexpr std::string_view kCreatedOffline = "created_offline";
    static constexpr std::string_view kUser = "user";
    static constexpr std::string_view kName = "name";
    static constexpr std::string_view kContact = "contact";
    static constexpr std::string_view kSubtotal = "subtotal";
    static constexpr std::string_view kDiscountTotal = "discount_total";
    static constexpr std::string_view kTaxTotal = "tax_total";
    static constexpr std::string_view kTotal = "total";
    static constexpr std::string_view kPaid = "paid";
    static constexpr std::string_view kChange = "change";
    // Read from the contact map and the reply.
    static constexpr std::string_view kIsWalkIn = "is_walk_in";
    static constexpr std::string_view kId = "id";
    static constexpr std::string_view kData = "data";
    static constexpr std::string_view kAmount = "amount";

    // The types whose stock leaves the warehouse; every other type brings stock in.
    static constexpr auto kSaleType = "sale";
    static constexpr auto kPurchaseReturnType = "purchase_return";

    using NewId = std::function<QString()>;

    // The clock's wall time is the moment of submission; `newId` makes the invoice and payment
    // uuids.
    InvoiceSubmitter(ApiClient &client, SyncService &sync, LocalDb &db, CatalogStore &catalog, Clock &clock,
                     NewId newId = {});

    std::chrono::milliseconds postTimeout() const { return m_postTimeout; }
    void setPostTimeout(std::chrono::milliseconds timeout) { m_postTimeout = timeout; }

    // The stored invoice after a successful post, or the offline invoice after keeping the sale
    // offline; either with "change" set to the given change. Refusals (a 422, a reply that says
    // it failed) and failures that are not the server's are raised unchanged, with nothing
    // stored and no stock moved. When the device's data was cleared for another store while the
    // post was on its way, nothing is written at all: an accepted sale is returned, and one that
    // would have been kept offline raises AppException (storeChanged).
    QCoro::Task<json::object> submit(CartState state, QList<json::object> payments, Session session, QString type,
                                     qint64 warehouseId, SubmitOptions options = {});

    // The local number of an offline invoice: "OFF-" and the first six characters of the uuid
    // in capitals.
    static QString localNumber(const QString &uuid);

    // The till's sale last handed to the network under its checkout id (uuid, body and offline
    // invoice). Kept after the answer too: until the emptied cart's draft is on the disk, a
    // restart may still bring that cart back.
    static constexpr auto kInFlightKey = "sale_in_flight";
    // Settles the checkout id of a restored cart. When it is the sale handed to the network
    // last, that sale is kept like an offline sale (the server takes its uuid once, however
    // often it arrives) and its offline invoice returned; otherwise none, and a record left
    // over by another checkout is dropped.
    std::optional<json::object> settleInFlight(const std::optional<QString> &uuid);

private:
    json::object body(const CartState &state, const QList<json::object> &payments, const QString &type,
                      qint64 warehouseId, const SubmitOptions &options, const QString &uuid,
                      const QString &issuedAt) const;
    json::object offlineRecord(const json::object &body, const CartState &state, const QList<json::object> &payments,
                               const Session &session, const SubmitOptions &options) const;
    LocalDb::Written moveStock(const QString &type, const CartState &state, qint64 warehouseId);

    ApiClient &m_client;
    SyncService &m_sync;
    LocalDb &m_db;
    CatalogStore &m_catalog;
    Clock &m_clock;
    NewId m_newId;
    std::chrono::milliseconds m_postTimeout = kPostTimeout;
};

// Settles a cart brought back from its draft: when its checkout's sale had been handed to the
// network, the sale is kept (see InvoiceSubmitter::settleInFlight) and the cart closed with it.
// True when it was closed; the screen tells the user.
bool settleRestoredCart(CartCubit &cart, InvoiceSubmitter &submitter);
