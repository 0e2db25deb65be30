#pragma once

#include "core/utils/json.h"
#include "features/finance/data/finance_rules.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

class ApiClient;
class AppDropdown;
class AppField;
class AsyncButton;
class OverlayRoute;
class QCheckBox;

inline constexpr int kMoneySheetWidth = 480;
class QLabel;
class QVBoxLayout;
// The column a money sheet is laid in: its margins, a strut that asks the dialog for the full
// width (narrower windows may still squeeze it) and the sheet's title on top.
QVBoxLayout *moneySheetColumn(QWidget *sheet, QLabel *title);

// The new account's form over the chart it belongs to. Completes with the account as the
// service stored it, or none when dismissed.
QCoro::Task<std::optional<json::object>> showAccountForm(QWidget *context, QList<json::object> accounts);

class AccountForm final : public QWidget
{
    Q_OBJECT
public:
    AccountForm(ApiClient &client, QList<json::object> accounts, std::optional<qint64> branchId, OverlayRoute *route,
                const QWidget *language);

    AppField *code() const { return m_code; }
    AppField *name() const { return m_name; }
    AppDropdown *type() const { return m_type; }
    QCheckBox *cash() const { return m_cash; }
    AsyncButton *saveButton() const { return m_save; }
    const AccountDraft &draft() const { return m_draft; }

private:
    QCoro::Task<> save();

    ApiClient &m_client;
    QList<json::object> m_accounts;
    std::optional<qint64> m_branchId;
    OverlayRoute *m_route;
    AccountDraft m_draft;
    AppField *m_code;
    AppField *m_name;
    AppDropdown *m_type;
    QCheckBox *m_cash;
    AsyncButton *m_save;
};
