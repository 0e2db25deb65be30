#pragma once

#include "features/invoices/data/invoices_api.h"

#include <QWidget>

#include <QCoroTask>

#include <optional>

class AppField;
class AsyncButton;
class SegmentedChoice;

// Finds one invoice by its type and number, typed or scanned from a receipt, and opens it:
// its details, or in return mode its return screen (closing with true once a return is saved).
class FindInvoicePage final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 520;

    FindInvoicePage(std::optional<QString> code, bool returnMode, ApiClient &api, QWidget *parent = nullptr);

    const QString &type() const { return m_type; }
    SegmentedChoice *typeChoice() const { return m_choice; }
    AppField *numberField() const { return m_number; }
    AsyncButton *searchButton() const { return m_search; }
    // A scanned or route code: its type and number are shown and searched at once.
    void handleCode(const QString &code);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> search();
    void startSearch();

    InvoicesApi m_api;
    std::optional<QString> m_code;
    bool m_returnMode;
    QString m_type = QStringLiteral("sale");
    SegmentedChoice *m_choice;
    AppField *m_number;
    AsyncButton *m_search;
};
