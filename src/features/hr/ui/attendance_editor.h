#pragma once

#include "core/utils/json.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QTime>
#include <QWidget>

#include <functional>
#include <optional>

class AppField;
class AppScope;
class ChoiceChip;
class OverlayRoute;
class QLabel;
class QPushButton;
class QToolButton;

// One attendance record (an employee on a day) as a card; with `attendance.record` its pencil
// opens the editor, and a saved correction calls `onChanged` (the list it stands in reloads).
class AttendanceTile final : public QWidget
{
    Q_OBJECT
public:
    AttendanceTile(json::object record, bool showName, std::function<void()> onChanged = {}, QWidget *parent = nullptr);

    QString title() const;
    QString subtitle() const;
    QToolButton *editButton() const { return m_edit; }

private:
    json::object m_record;
    std::function<void()> m_onChanged;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QToolButton *m_edit = nullptr;
};

// The correction dialog: status chips, and for a worked day the two times and late minutes.
class AttendanceEditor final : public QWidget
{
    Q_OBJECT
public:
    AttendanceEditor(json::object record, OverlayRoute &route, QWidget *parent = nullptr);

    const QString &status() const { return m_status; }
    std::optional<QTime> checkIn() const { return m_in; }
    std::optional<QTime> checkOut() const { return m_out; }
    void setStatus(const QString &status);
    void setCheckIn(std::optional<QTime> time);
    void setCheckOut(std::optional<QTime> time);
    AppField *lateField() const { return m_late; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *inButton() const { return m_inButton; }
    QPushButton *outButton() const { return m_outButton; }
    QLabel *warning() const { return m_warning; }
    // The body a save posts now; none when the record's day is unreadable.
    std::optional<json::object> body() const;

private:
    void render();
    QCoro::Task<void> save();
    QCoro::Task<void> pick(bool in);

    json::object m_record;
    OverlayRoute &m_route;
    // Found from the screen that opened it: the dialog itself sits over the whole window,
    // outside the application's services.
    QPointer<AppScope> m_scope;
    QString m_status;
    std::optional<QTime> m_in;
    std::optional<QTime> m_out;
    QList<ChoiceChip *> m_chips;
    QWidget *m_worked = nullptr;
    QPushButton *m_inButton = nullptr;
    QPushButton *m_outButton = nullptr;
    AppField *m_late = nullptr;
    QLabel *m_warning = nullptr;
    QPushButton *m_save = nullptr;
};

// True only when a correction was saved.
QCoro::Task<bool> showAttendanceEditor(QWidget *context, json::object record);
