#pragma once

#include "core/utils/json.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

class Clock;
class QDateTime;
class Session;

// One line of an invoice or of one of its returns, as printed. The templates read the item
// keys straight from the map.
class InvoicePrintLine
{
public:
    explicit InvoicePrintLine(const json::object &map) : m_map(&map) {}
    const json::object &map() const { return *m_map; }

private:
    const json::object *m_map;
};

// One return made from the invoice.
class InvoiceReturn
{
public:
    explicit InvoiceReturn(const json::object &map) : m_map(&map) {}
    const json::object &map() const { return *m_map; }
    // Cash paid back for this return.
    double refunded() const;
    std::vector<InvoicePrintLine> items() const;

private:
    const json::object *m_map;
};

// What every printed invoice reads from the invoice map the screens and the till hold. It is
// a view: the map stays the caller's, is never changed or copied, and every figure is worked
// out again on each call, so a map that changes under it prints its current content. The
// map must outlive the view.
class InvoicePrintData
{
public:
    // `clock` gives "now" for an invoice without a readable date; none uses the system clock.
    explicit InvoicePrintData(const json::object &map, const Clock *clock = nullptr) : m_map(&map), m_clock(clock) {}

    const json::object &map() const { return *m_map; }

    QString number() const;
    // "invoice-<number>": what the printed or saved document is called, its file and its title.
    QString documentName() const;
    QString type() const;
    bool cancelled() const;
    // Made without connection: marked so, or still without a server number. An invoice made
    // offline keeps the mark after it was synchronised.
    bool offline() const;
    QString issuedAt() const;
    // "dd/MM/yyyy  HH:mm" of the issue time, or of now when it cannot be read.
    QString stamp() const;
    std::optional<QString> cashier() const;
    std::optional<QString> customer() const;
    std::optional<QString> customerPhone() const;
    std::optional<QString> notes() const;

    std::vector<InvoicePrintLine> items() const;
    std::vector<json::object> payments() const;
    std::vector<InvoiceReturn> returns() const;

    double subtotal() const;
    double discount() const;
    double tax() const;
    double rounding() const;
    double total() const;
    double paid() const;
    double change() const;
    double returned() const;
    double refunded() const;
    double netTotal() const;
    // Still owed after returns and refunds; negative when the customer is in credit.
    double netDue() const;
    double due() const;
    double credit() const;

    // Net money per payment method in order of first payment; methods that net to zero go.
    std::vector<std::pair<QString, double>> paidByMethod() const;
    // Tax per rate in order of first appearance, brought into line with the invoice's tax
    // total when the lines disagree with it by more than a cent.
    std::vector<std::pair<double, double>> vatByRate() const;

    // What the receipt's QR code carries and the invoice finder reads back:
    // "TAVLINO:<type>:<number>".
    QString qrPayload() const;

    static constexpr std::string_view kNumber = "number";
    static constexpr std::string_view kLocalNumber = "local_number";
    static constexpr std::string_view kType = "type";
    static constexpr std::string_view kStatus = "status";
    static constexpr std::string_view kIssuedAt = "issued_at";
    static constexpr std::string_view kCreatedOffline = "created_offline";
    static constexpr std::string_view kItems = "items";
    static constexpr std::string_view kPayments = "payments";
    static constexpr std::string_view kReturns = "returns";
    static constexpr std::string_view kNetDue = "net_due";

private:
    double amount(std::string_view key) const;

    const json::object *m_map;
    const Clock *m_clock;
};

// A fixed paid sale for previews of the receipt design: two items, cash and InstaPay, the
// signed-in user as cashier. `now` is its issue time.
json::object sampleInvoice(const Session &session, bool arabic, const QDateTime &now);
