#pragma once

#include "core/utils/json.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class AppDropdown;
class AppField;
class AppScope;
class AsyncButton;
class OverlayRoute;

// Records one expense from a cash box. Completes when the sheet closes; lists hear of a saved
// expense through the client's write counter.
QCoro::Task<> showExpenseSheet(QWidget *context);

class ExpenseSheet final : public QWidget
{
    Q_OBJECT
public:
    // The drop-down value of the "New expense type" entry.
    static constexpr qint64 kNewTypeValue = -1;

    ExpenseSheet(AppScope &scope, OverlayRoute *route, const QWidget *language);

    AppDropdown *type() const { return m_type; }
    AppDropdown *paidFrom() const { return m_paidFrom; }
    AppField *amount() const { return m_amount; }
    AppField *notes() const { return m_notes; }
    AsyncButton *saveButton() const { return m_save; }
    std::optional<qint64> chosenType() const { return m_chosenType; }
    const QList<json::object> &types() const { return m_types; }

private:
    QCoro::Task<> save();
    QCoro::Task<> addType();
    void showTypes();
    QString typeName(qint64 id) const;
    static QCoro::Task<std::optional<bool>> askOverdraft(QPointer<ExpenseSheet> sheet, QString message);
    // The new-type dialog and its request; none when nothing was made.
    static QCoro::Task<std::optional<json::object>> newType(QPointer<ExpenseSheet> sheet, QList<json::object> types);

    QPointer<AppScope> m_scope;
    OverlayRoute *m_route;
    QList<json::object> m_types;
    std::optional<qint64> m_chosenType;
    // The "New expense type" entry's label; none for a user who may not make one.
    std::optional<QString> m_newTypeLabel;
    AppDropdown *m_type;
    AppDropdown *m_paidFrom;
    AppField *m_amount;
    AppField *m_notes;
    AsyncButton *m_save;
};
