#pragma once

#include "core/l10n/app_localizations.h"
#include "core/utils/json.h"
#include "features/settings/data/payment_methods_model.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class ApiClient;
class Clock;
class QHBoxLayout;
class QPushButton;
class Session;

// The editor of the store's payment-method rules: a card per method in columns, each with its
// icon, switch, reference question, caption and cash box; custom methods with a name and a
// delete button. It never saves: every change reports the whole rule map to its owner.
class PaymentMethodsEditor final : public QWidget
{
    Q_OBJECT
public:
    using OnChanged = std::function<void(const json::object &)>;

    PaymentMethodsEditor(ApiClient &api, const Session &session, const QString &languageCode,
                         std::shared_ptr<Clock> clock, OnChanged onChanged, QWidget *parent = nullptr);
    ~PaymentMethodsEditor() override;

    const PaymentMethodsModel::Rules &rules() const { return m_rules; }
    // The keys that already carry payments; none until they have loaded.
    const std::optional<QSet<QString>> &usedKeys() const { return m_used; }
    int columns() const { return m_columns; }
    QPushButton *addButton() const { return m_add; }
    // The card of a method, by its key.
    QWidget *card(const QString &key) const;

    void addMethod();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *makeCard(int index);
    void render();
    void report();
    void change(const QString &key, const MethodRule::Changes &changes, bool redraw = true);
    void remove(const QString &key);
    QCoro::Task<> loadUsed();
    QCoro::Task<> chooseIcon(QString key);
    int indexOf(const QString &key) const;

    ApiClient &m_api;
    QList<json::object> m_cashAccounts;
    std::shared_ptr<Clock> m_clock;
    OnChanged m_onChanged;
    PaymentMethodsModel::Rules m_rules;
    std::optional<QSet<QString>> m_used;
    QString m_focusKey;
    int m_columns = 0;
    AppLocalizations::Language m_language = AppLocalizations::Language::English;
    QPushButton *m_add = nullptr;
    QHBoxLayout *m_row = nullptr;
    QWidget *m_board = nullptr;
};

// The icon picker: a tile per icon of the payment icon table, the stored one highlighted.
// Completes with the chosen icon key, or none when closed otherwise.
QCoro::Task<std::optional<QString>> pickPaymentIcon(QWidget *context, std::optional<QString> current);
