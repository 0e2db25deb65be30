/*
 * Keeps the checkout's payment rows in step with the bill and turns them into the payments to
 * book. Adding or removing a row, or changing a method or an amount by typing, ends in follow(),
 * which caps the non-cash rows and then refills the first row unless it was typed in. figures() is
 * worked out afresh on each call from the session, inputs and rows, so there is no cached total to
 * invalidate. Row 0 must exist, as several methods index it unchecked: the constructor makes it,
 * and remove() and reset() leave it in place.
 */
#include "features/pos/data/summary_payment_state.h"

#include "core/auth/payment_rules.h"
#include "core/utils/fmt.h"
#include "core/utils/money.h"
#include "features/pos/texts.h"
#include "features/settings/data/payment_icons.h"

#include <algorithm>

namespace {

const QString kCashKey = QString::fromLatin1(PaymentMethod::kCash.data(), PaymentMethod::kCash.size());

// Amounts are compared with a tolerance of a tenth of a cent.
constexpr double kMoneyTolerance = 0.001;

} // namespace

SummaryPaymentState::SummaryPaymentState()
{
    m_tenders.append(Tender(kCashKey));
}

void SummaryPaymentState::update(Inputs inputs)
{
    m_inputs = inputs;
    // The reset goes before follow(): it clears the typed-in mark, which would otherwise keep
    // follow() from writing the new due into the first row.
    if (m_inputs.total == 0)
        reset();
    follow();
}

PaymentFigures SummaryPaymentState::figures() const
{
    return PaymentFigures::of(m_session, m_inputs.total, m_inputs.purchase, m_tenders);
}

QStringList SummaryPaymentState::freeMethods(qsizetype row) const
{
    QStringList free;
    for (const QString &method : PaymentRules::enabledMethods(m_session)) {
        bool taken = false;
        // The row's own method is not counted as taken, so it stays among the choices offered for
        // that row.
        for (qsizetype i = 0; i < m_tenders.size() && !taken; ++i)
            taken = i != row && m_tenders[i].method == method;
        if (!taken)
            free.append(method);
    }
    return free;
}

bool SummaryPaymentState::setMethod(const QString &method)
{
    if (!freeMethods(0).contains(method))
        return false;
    m_tenders[0].method = method;
    m_tenders[0].reference.clear();
    follow();
    return true;
}

std::optional<qsizetype> SummaryPaymentState::add()
{
    for (const QString &method : PaymentRules::enabledMethods(m_session)) {
        const bool used = std::any_of(m_tenders.cbegin(), m_tenders.cend(),
                                      [&method](const Tender &t) { return t.method == method; });
        if (!used) {
            m_tenders.append(Tender(method));
            follow();
            return m_tenders.size() - 1;
        }
    }
    return std::nullopt;
}

void SummaryPaymentState::remove(qsizetype row)
{
    // Row 0 is refused along with indexes out of range, which keeps the list from becoming empty.
    if (row <= 0 || !validRow(row))
        return;
    m_tenders.removeAt(row);
    follow();
}

void SummaryPaymentState::changeMethod(qsizetype row, const std::optional<QString> &method)
{
    // Whether another row already uses the method is not checked here; freeMethods(row) gives the
    // ones that are free. The reference is cleared even when no method is passed.
    if (!validRow(row))
        return;
    if (method)
        m_tenders[row].method = *method;
    m_tenders[row].reference.clear();
    follow();
}

void SummaryPaymentState::typeAmount(qsizetype row, const QString &text)
{
    if (!validRow(row))
        return;
    m_tenders[row].amount = text;
    // Marked before follow() runs, or the text just typed would be overwritten with the computed
    // rest.
    if (row == 0)
        m_firstEdited = true;
    follow();
}

void SummaryPaymentState::typeReference(qsizetype row, const QString &text)
{
    if (validRow(row))
        m_tenders[row].reference = text;
}

void SummaryPaymentState::quick(double amount)
{
    // follow() is not called, so the amount stays as given even above the due, as when a 50 note
    // pays a bill of 42.
    m_tenders[0].amount = fixedMoneyText(amount);
    m_firstEdited = true;
}

void SummaryPaymentState::reset()
{
    // The first row keeps its method and, for now, its amount text; the next follow() rewrites the
    // amount.
    while (m_tenders.size() > 1)
        m_tenders.removeLast();
    m_tenders[0].reference.clear();
    m_firstEdited = false;
}

bool SummaryPaymentState::canAdd() const
{
    if (m_tenders.size() >= PaymentRules::enabledMethods(m_session).size())
        return false;
    // A row that is still blank or zero blocks another one, so empty rows cannot pile up.
    return std::all_of(m_tenders.cbegin(), m_tenders.cend(), [](const Tender &t) { return t.amountValue() > 0; });
}

bool SummaryPaymentState::showsQuickAmounts() const
{
    return !m_inputs.purchase && m_tenders.size() == 1 && m_tenders[0].method == kCashKey;
}

QList<double> SummaryPaymentState::quickAmounts() const
{
    const double due = figures().due;
    return QList<double>{due} + quickNotes(due);
}

bool SummaryPaymentState::asksReference(qsizetype row) const
{
    return validRow(row) && PaymentRules::ruleFor(m_session, m_tenders[row].method).asksReference();
}

QString SummaryPaymentState::referenceLabel(const AppLocalizations &texts, qsizetype row) const
{
    if (!validRow(row))
        return {};
    const QString method = m_tenders[row].method;
    const MethodRule rule = PaymentRules::ruleFor(m_session, method);
    QString label = captionOf(texts, method);
    // The star follows the same test as result(), so a disabled method is not marked as needing a
    // reference.
    if (rule.enabled && rule.requiresReference())
        label += QStringLiteral(" *");
    return label;
}

QString SummaryPaymentState::captionOf(const AppLocalizations &texts, const QString &method) const
{
    const QString own = PaymentRules::ruleFor(m_session, method).label;
    return own.isEmpty() ? defaultReferenceLabel(texts, method) : own;
}

std::variant<PaymentResult, QString> SummaryPaymentState::result(const AppLocalizations &texts, bool canCredit)
{
    const PosTexts words(texts);
    const PaymentFigures f = figures();
    const Settlement &s = f.settlement;
    // The checks run from the amounts to the references, and the first failure is returned with
    // the rows untouched. A difference of up to 0.001 either way counts as settled.
    if (s.tooMuch() > kMoneyTolerance)
        return words.payTooMuch(Fmt::money(s.tooMuch()));
    if (s.remaining() > kMoneyTolerance) {
        if (!m_inputs.hasContact)
            return m_inputs.purchase ? words.payChooseSupplier() : words.payChooseCustomer();
        if (!m_inputs.purchase && !canCredit)
            return words.payCreditSale();
    }
    // Only rows that settle part of the bill need their reference; one with nothing applied is
    // skipped.
    for (qsizetype i = 0; i < m_tenders.size() && i < s.applied().size(); ++i) {
        if (!(s.applied()[i] > 0))
            continue;
        const MethodRule rule = PaymentRules::ruleFor(m_session, m_tenders[i].method);
        if (rule.enabled && rule.requiresReference() && m_tenders[i].trimmedReference().isEmpty())
            return words.payEnterReference(captionOf(texts, m_tenders[i].method));
    }
    PaymentResult out = f.result(m_session, m_tenders);
    // Cleared only on success, so that the first row follows the due again from the next follow().
    m_firstEdited = false;
    return out;
}

void SummaryPaymentState::follow()
{
    // Capping comes first, so the sum of the other rows below uses their cut amounts. With a due
    // of 100, a cash first row and 30 typed on a card row, the cash row becomes 70.
    cap();
    if (m_firstEdited)
        return;
    const PaymentFigures f = figures();
    double others = 0;
    for (qsizetype i = 1; i < m_tenders.size(); ++i)
        others += m_tenders[i].amountValue();
    // Held at zero when the other rows already cover the due, so the first row never gets a
    // negative amount.
    m_tenders[0].amount = fixedMoneyText(std::max(f.due - others, 0.0));
}

void SummaryPaymentState::cap()
{
    // Against the bill itself, not the rounded due: rounding is for cash only.
    double rest = m_inputs.total;
    for (Tender &t : m_tenders) {
        // Cash is neither cut nor taken off the rest, so it may exceed the bill.
        if (t.method == kCashKey)
            continue;
        // Earlier rows have priority: on a bill of 100, a card row of 70 leaves 30, and a wallet
        // row of 50 after it is cut to 30. Once nothing is left, a later amount is emptied rather
        // than set to zero.
        if (t.amountValue() > rest + kMoneyTolerance)
            t.amount = rest > 0 ? fixedMoneyText(rest) : QString();
        rest = std::max(rest - t.amountValue(), 0.0);
    }
}

bool SummaryPaymentState::validRow(qsizetype row) const
{
    return row >= 0 && row < m_tenders.size();
}
