#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QTime>
#include <QWidget>

#include <optional>

class Clock;
class OverlayRoute;
class QLabel;
class QPushButton;
class QStackedWidget;
class SegmentedChoice;

// What the punch dialog gives: none for "now" (the service stamps it), else the chosen instant.
struct PunchChoice
{
    std::optional<QDateTime> at;
};

// One check-in or check-out: now, or another time of today that is neither ahead of the
// present nor, for a check-out, before the check-in.
class PunchDialog final : public QWidget
{
    Q_OBJECT
public:
    struct Params
    {
        QString name;
        bool checkingIn = true;
        std::optional<QDateTime> checkIn;
        std::optional<QTime> expected;
    };

    PunchDialog(Params params, Clock &clock, OverlayRoute &route, QWidget *parent = nullptr);

    bool nowMode() const { return m_nowMode; }
    QTime time() const { return m_time; }
    // The reason the record button is off; none when it may be pressed.
    std::optional<QString> error() const;
    QPushButton *recordButton() const { return m_record; }
    QPushButton *timeButton() const { return m_timeButton; }
    SegmentedChoice *modeChoice() const { return m_mode; }

    void setAnotherTime(bool another);
    void setTime(const QTime &time);

private:
    void render();
    QDateTime picked() const;

    Params m_params;
    Clock &m_clock;
    OverlayRoute &m_route;
    bool m_nowMode = true;
    bool m_timeChosen = false;
    QTime m_time;
    SegmentedChoice *m_mode = nullptr;
    QLabel *m_nowLabel = nullptr;
    QPushButton *m_timeButton = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_record = nullptr;
};

QCoro::Task<std::optional<PunchChoice>> showPunchDialog(QWidget *context, std::optional<QDateTime> checkIn,
                                                        bool checkingIn, QString name, std::optional<QTime> expected);
