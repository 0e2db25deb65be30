/*
 * Works out what a checkout owes, how the payment rows cover it, and what is booked where.
 * PaymentFigures::of chooses the rounding step, lowers the due by it when the first row is cash,
 * and has Settlement split the rows into booked amounts, change, shortfall and excess.
 * PaymentFigures::result then pairs those amounts with the tenders by index, so it must get the
 * same rows in the same order as the call that built the figures. Nothing is kept between calls.
 */
#include "core/payments/payment_models.h"

#include "core/auth/payment_rules.h"
#include "core/auth/session.h"
#include "core/utils/fmt.h"
#include "core/utils/money.h"
#include "core/utils/number_input.h"

#include <algorithm>
#include <cmath>

namespace {

const QString kCash = QString::fromLatin1(PaymentMethod::kCash.data(), PaymentMethod::kCash.size());

} // namespace

double Tender::amountValue() const
{
    return NumberInput::parse(amount).value_or(0);
}

QString Tender::trimmedReference() const
{
    return reference.trimmed();
}

Settlement::Settlement(const QList<Pair> &pairs, double due)
{
    double paid = 0;
    double cash = 0;
    for (const Pair &pair : pairs) {
        paid += pair.second;
        if (pair.first == kCash)
            cash += pair.second;
    }
    const double over = fixedMoney(paid - due);

    // Change is the overpayment, capped by the cash received. With 30 due, 50 by card and 10 in
    // cash, over is 30, change is 10 and the other 20 becomes m_tooMuch.
    if (over <= 0)
        m_change = 0;
    else if (over < cash)
        m_change = over;
    else
        m_change = fixedMoney(cash);
    m_tooMuch = over > 0 ? fixedMoney(over - m_change) : 0;
    m_remaining = over < 0 ? -over : 0;

    // The change comes out of the cash rows in row order; other rows are booked in full.
    double changeLeft = m_change;
    m_applied.reserve(pairs.size());
    for (const Pair &pair : pairs) {
        // Each cash row gives up as much as it holds until the change is used up. Cash rows of 20
        // and 50 against 45 due leave 25 to return: the first row gives 20 and books 0, the second
        // gives 5 and books 45.
        const double take = pair.first == kCash ? (changeLeft < pair.second ? changeLeft : pair.second) : 0;
        changeLeft = fixedMoney(changeLeft - take);
        m_applied.append(fixedMoney(pair.second - take));
    }
}

Settlement Settlement::of(const QList<Tender> &tenders, double due)
{
    QList<Pair> pairs;
    pairs.reserve(tenders.size());
    for (const Tender &t : tenders)
        pairs.append({t.method, t.amountValue()});
    return Settlement(pairs, due);
}

double cashRoundDown(double amount, double step)
{
    if (step <= 0 || amount <= 0)
        return amount;
    // Whole hundredths keep the remainder exact: 12.37 with a step of 0.05 is 1237 and 5, the rest
    // is 2, and 1235 gives 12.35.
    const qint64 a = std::llround(amount * 100);
    const qint64 s = std::llround(step * 100);
    // A step such as 0.004 becomes 0 here and would be a zero divisor below.
    if (s == 0)
        return amount;
    const qint64 rest = ((a % s) + s) % s;
    return static_cast<double>(a - rest) / 100;
}

double cashStep(const Session &session, bool purchase, qsizetype rowCount)
{
    // A step of 0 switches rounding off, since cashRoundDown returns the amount unchanged for it.
    if (purchase || rowCount > 1)
        return 0;
    return Fmt::toDouble(Json::find(session.settingsMap(), kCashRoundingSetting));
}

double amountDue(double total, const QString &firstMethod, double step)
{
    return firstMethod == kCash ? cashRoundDown(total, step) : total;
}

PaymentFigures PaymentFigures::of(const Session &session, double total, bool purchase, const QList<Tender> &tenders)
{
    const double step = cashStep(session, purchase, tenders.size());
    // first() needs a non-empty list, so a checkout without rows passes an empty method instead.
    const double due = amountDue(total, tenders.isEmpty() ? QString() : tenders.first().method, step);
    return PaymentFigures{step, due, fixedMoney(total - due), Settlement::of(tenders, due)};
}

PaymentResult PaymentFigures::result(const Session &session, const QList<Tender> &tenders) const
{
    PaymentResult out;
    const QList<double> &applied = settlement.applied();
    for (qsizetype i = 0; i < tenders.size() && i < applied.size(); ++i) {
        // A cash row handed back entirely as change books 0 and yields no payment, while i still
        // keeps the later rows aligned with their amounts.
        if (!(applied[i] > 0))
            continue;
        const Tender &t = tenders[i];
        json::object payment;
        const auto account = accountFor(session, t.method);
        payment[PaymentResult::kAccountId] = account ? json::value(*account) : json::value(nullptr);
        payment[PaymentResult::kMethod] = Json::jval(t.method);
        payment[PaymentResult::kAmount] = applied[i];
        if (const QString reference = t.trimmedReference(); !reference.isEmpty())
            payment[PaymentResult::kReference] = Json::jval(reference);
        out.payments.append(std::move(payment));
    }
    out.change = settlement.change();
    // The margin keeps a floating-point residue far below a cent from counting as an open part and
    // cancelling the rounding.
    out.rounding = settlement.remaining() > 0.001 ? 0 : rounding;
    out.autoPrint = false;
    return out;
}

std::optional<qint64> accountFor(const Session &session, const QString &method)
{
    const QList<json::object> accounts = session.cashAccounts();
    if (const auto wanted = PaymentRules::ruleFor(session, method).accountId) {
        for (const json::object &account : accounts)
            if (Session::idOf(Json::find(account, Session::kId)) == wanted)
                return wanted;
    }

    // Cash gets no system key, so it goes straight to the default cash account at the end.
    std::optional<QString> systemKey;
    if (method == QLatin1String(PaymentMethod::kWallet.data(), PaymentMethod::kWallet.size()))
        systemKey = QString::fromLatin1(kSystemWallet.data(), kSystemWallet.size());
    else if (method != kCash)
        systemKey = QString::fromLatin1(kSystemBank.data(), kSystemBank.size());
    if (systemKey) {
        for (const json::object &account : accounts)
            if (Json::textOpt(account, kSystemKey) == systemKey) {
                if (const auto id = Session::idOf(Json::find(account, Session::kId)))
                    return id;
                // The first account with the key decides: if its id cannot be read, the search
                // stops and the default account is used.
                break;
            }
    }
    return session.defaultCashAccountId();
}

QList<double> quickNotes(double due)
{
    static constexpr double kNotes[] = {5, 10, 20, 50, 100, 200, 500, 1000};
    // Only amounts above the due are offered; the margin also drops a note that merely equals it.
    const double floor = due + 0.001;
    QList<double> candidates;
    for (double note : kNotes)
        if (note > floor)
            candidates.append(note);
    // The next multiples of 50 and 100 fill gaps between notes and serve dues above the largest
    // one. For 130 they add 150 and 200, and the result is 150, 200, 500.
    for (double m : {50.0, 100.0}) {
        const double up = std::ceil(due / m) * m;
        if (up > floor)
            candidates.append(up);
    }
    // unique drops only neighbouring duplicates, so the sort has to come first.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    if (candidates.size() > 3)
        candidates.resize(3);
    return candidates;
}
