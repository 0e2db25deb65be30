#pragma once

#include "core/utils/json.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>

class Clock;

// The one way screens record a punch or a salary adjustment. Each reports its own failure and
// answers whether the service accepted the write.
namespace EmployeeActions {

QCoro::Task<bool> recordPunch(QWidget *context, json::object employee);
QCoro::Task<bool> recordAdjustment(QWidget *context, qint64 employeeId, QString type,
                                   std::optional<QDate> date = std::nullopt);
QCoro::Task<bool> send(QWidget *context, QString path, json::object body);

// The screen's clock: the application's one, else the system's.
Clock &clockOf(const QWidget *context);

} // namespace EmployeeActions

// Bonus, deduction and advance, each in its colour.
class AdjustmentButtons final : public QWidget
{
    Q_OBJECT
public:
    explicit AdjustmentButtons(std::function<void(const QString &type)> onPick, QWidget *parent = nullptr);
};
