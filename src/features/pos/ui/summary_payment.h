#pragma once

#include "features/pos/data/summary_payment_state.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AppField;
class FlowLayout;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace SummaryPaymentParts {
class TenderRow;
class FigureLine;
} // namespace SummaryPaymentParts

// The tender area of the checkout column: the payment rows, the quick cash amounts and the
// lines that say what rounding, change or open rest the rows leave. The rules live in
// `SummaryPaymentState`; this view shows it and passes on what the cashier does.
class SummaryPayment final : public QWidget
{
    Q_OBJECT
public:
    struct Params
    {
        double total = 0;
        // A contact is chosen and it is not the walk-in customer.
        bool hasContact = false;
        bool purchase = false;
        // The checkout's finish: Enter in an amount and a quick amount run it.
        std::function<void()> onSubmit{};
    };

    // One figure line as shown, for the checkout's tests.
    struct Figure
    {
        QString label;
        QString amount;
        QColor color;
    };

    explicit SummaryPayment(Params params, QWidget *parent = nullptr);
    ~SummaryPayment() override;

    // A redraw by the checkout column with the cart as it is now.
    void setParams(Params params);
    // The first row pays by `method` when it is free for it (the F5 to F8 keys).
    bool setMethod(const QString &method);
    // The payments to book, or none after an error toast saying why the cashier cannot
    // finish yet.
    std::optional<PaymentResult> result();

    const SummaryPaymentState &state() const { return m_state; }
    int rowCount() const { return int(m_rows.size()); }
    QComboBox *methodBox(int row) const;
    AppField *amountField(int row) const;
    // None while the row's method asks for no reference.
    AppField *referenceField(int row) const;
    QToolButton *removeButton(int row) const;
    QPushButton *addButton() const { return m_add; }
    // The quick cash amounts now offered, the exact amount first.
    QList<QPushButton *> quickChips() const;
    QList<Figure> figures() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void refreshSession();
    void render();
    void renderChips();
    void renderFigures();
    void addRow();
    void removeRow(SummaryPaymentParts::TenderRow *row);
    int indexOf(const SummaryPaymentParts::TenderRow *row) const;

    Params m_params;
    SummaryPaymentState m_state;
    QVBoxLayout *m_rowsBox = nullptr;
    QList<QPointer<SummaryPaymentParts::TenderRow>> m_rows;
    QPushButton *m_add = nullptr;
    QWidget *m_chipsHost = nullptr;
    FlowLayout *m_chips = nullptr;
    QList<double> m_chipAmounts;
    // Kept between changes, the ones not needed hidden (see renderChips).
    QList<QPushButton *> m_chipButtons;
    QList<SummaryPaymentParts::FigureLine *> m_figureLines;
    QLabel *m_tooMuchHelp = nullptr;
};
