#pragma once

#include "core/auth/session.h"
#include "core/payments/payment_models.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

class AppLocalizations;

// The payment rows of the checkout and the rules that keep them sensible while the cashier
// types: the first row follows what is still due until it is typed in, money by card, wallet
// or transfer never exceeds the bill, each method is used by one row at most. The panel's
// widgets only read it and send it what the cashier did.
class SummaryPaymentState
{
public:
    // What the checkout column gives the rows on every redraw.
    struct Inputs
    {
        double total = 0;
        // A contact is chosen and it is not the walk-in customer.
        bool hasContact = false;
        // The supplier side of a purchase.
        bool purchase = false;
    };

    // One cash row that follows the due.
    SummaryPaymentState();

    // The signed-in session: its payment-method rules, cash rounding and accounts.
    void setSession(Session session) { m_session = std::move(session); }
    const Session &session() const { return m_session; }

    // A redraw with the cart as it is now. An emptied cart (a completed sale) starts the next
    // one from a single row that follows the due again, keeping the last first-row method.
    void update(Inputs inputs);
    const Inputs &inputs() const { return m_inputs; }

    const QList<Tender> &tenders() const { return m_tenders; }
    bool firstEdited() const { return m_firstEdited; }
    PaymentFigures figures() const;

    // The enabled methods that no row other than `row` uses, in the store's order.
    QStringList freeMethods(qsizetype row) const;
    // The first row pays by `method` when it is free for it; false, changing nothing, when not.
    bool setMethod(const QString &method);
    // A row for the first enabled method no row uses; its index, none when every method is in use.
    std::optional<qsizetype> add();
    // Any row but the first.
    void remove(qsizetype row);
    // The method chosen in a row's selector; none keeps the one it had.
    void changeMethod(qsizetype row, const std::optional<QString> &method);
    void typeAmount(qsizetype row, const QString &text);
    void typeReference(qsizetype row, const QString &text);
    // A quick cash amount: the first row takes it and stops following. The panel then finishes.
    void quick(double amount);
    void reset();

    // Another row may be added: a method is left and no row reads 0.
    bool canAdd() const;
    // The banknote chips: a sale paid by one cash row.
    bool showsQuickAmounts() const;
    // The exact due first, then the likely banknotes.
    QList<double> quickAmounts() const;
    bool asksReference(qsizetype row) const;
    // The reference field's caption: the rule's own or the method's default, starred when the
    // rule requires a reference.
    QString referenceLabel(const AppLocalizations &texts, qsizetype row) const;

    // The payments to book, or the reason the cashier cannot finish yet. A sale may leave a rest
    // open only on a named customer and with `canCredit`; a purchase always may on its supplier.
    std::variant<PaymentResult, QString> result(const AppLocalizations &texts, bool canCredit);

private:
    void follow();
    void cap();
    bool validRow(qsizetype row) const;
    QString captionOf(const AppLocalizations &texts, const QString &method) const;

    Session m_session;
    Inputs m_inputs;
    QList<Tender> m_tenders;
    bool m_firstEdited = false;
};
