#pragma once

#include "core/utils/json.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

class Session;

// One payment row of the checkout: a method and what the cashier typed for it.
struct Tender
{
    explicit Tender(QString method) : method(std::move(method)) {}

    QString method;
    // The amount as typed; `amountValue` reads it.
    QString amount;
    // The approval code, sender's phone or transfer number as typed.
    QString reference;

    // What the amount text says; empty or unreadable text is nothing received.
    double amountValue() const;
    QString trimmedReference() const;
};

// The rows matched against the amount due. Change only ever comes out of cash: a customer
// cannot be handed back money that was paid by card.
class Settlement
{
public:
    using Pair = std::pair<QString, double>; // method key, amount

    Settlement(const QList<Pair> &pairs, double due);
    static Settlement of(const QList<Tender> &tenders, double due);

    // What each row books, in row order.
    const QList<double> &applied() const { return m_applied; }
    double change() const { return m_change; }
    // The part of the due that the rows leave open.
    double remaining() const { return m_remaining; }
    // Non-cash money above the bill, which no change can give back.
    double tooMuch() const { return m_tooMuch; }

private:
    QList<double> m_applied;
    double m_change = 0;
    double m_remaining = 0;
    double m_tooMuch = 0;
};

// What the checkout hands to the sale or purchase screen.
struct PaymentResult
{
    // One map per row that books anything: "account_id", "method", "amount" and, when one was
    // typed, "reference".
    QList<json::object> payments;
    double change = 0;
    // The cash rounding given to the customer.
    double rounding = 0;
    // Print after completion; the checkout panel fills it from its own toggle.
    bool autoPrint = false;

    static constexpr std::string_view kAccountId = "account_id";
    static constexpr std::string_view kMethod = "method";
    static constexpr std::string_view kAmount = "amount";
    static constexpr std::string_view kReference = "reference";
};

// The store's smallest coin for change, as decimal text; "0" or missing means no rounding.
inline constexpr std::string_view kCashRoundingSetting = "cash_rounding";

// Rounds down to a multiple of the step, in the customer's favour. A step below half a cent,
// or nothing to round, leaves the amount as it is.
double cashRoundDown(double amount, double step);

// The rounding step for the current rows: only a sale paid through one single row may round.
double cashStep(const Session &session, bool purchase, qsizetype rowCount);
// The amount due: the bill rounded down by the step when the first row is cash.
double amountDue(double total, const QString &firstMethod, double step);

// The figures the payment panel shows and books for its current rows.
struct PaymentFigures
{
    double step = 0;
    double due = 0;
    // Bill minus due: what rounding gave the customer.
    double rounding = 0;
    Settlement settlement;

    static PaymentFigures of(const Session &session, double total, bool purchase, const QList<Tender> &tenders);

    // The payment maps, change and rounding of these rows. Nothing is rounded on a sale left
    // partly open: the open part already carries the whole bill.
    PaymentResult result(const Session &session, const QList<Tender> &tenders) const;
};

// The ledger account that receives a payment by this method: the rule's own account when it
// still exists, else the system account of the method's kind, else the branch's cash account.
std::optional<qint64> accountFor(const Session &session, const QString &method);
inline constexpr std::string_view kSystemKey = "system_key";
// The system accounts of a store: electronic wallets, and bank for every other non-cash way.
inline constexpr std::string_view kSystemWallet = "wallet";
inline constexpr std::string_view kSystemBank = "bank";

// Up to three banknote amounts a customer is likely to hand over, ascending.
QList<double> quickNotes(double due);
