#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QTime>

#include <functional>
#include <optional>

class QWidget;

// Asking for a time of day: an in-window dialog that starts at `initial`, shows `help` over the
// hour and minute, and gives the chosen time, or none when dismissed. Screens call `pickTime`;
// tests put their own answer in place of the dialog with `setTimePicker`.
using TimePickerFn = std::function<QCoro::Task<std::optional<QTime>>(QWidget *context, QTime initial, QString help)>;

QCoro::Task<std::optional<QTime>> pickTime(QWidget *context, QTime initial, QString help = {});
// None puts the dialog back.
void setTimePicker(TimePickerFn picker);

// The dialog itself, which `pickTime` runs unless a test replaced it.
QCoro::Task<std::optional<QTime>> showTimePickerDialog(QWidget *context, QTime initial, QString help);
