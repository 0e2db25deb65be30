#pragma once

#include "core/widgets/hardware_keyboard.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class Clock;
class ClockTimer;
class QWidget;

// Tells a keyboard-mode scanner from a person by speed: keys that follow each other within
// `gap` build one code, which fires on Enter, keypad Enter or Tab, or 1.5 gaps after the
// last key. The code is rebuilt from the physical keys, so an Arabic layout still gives
// Latin letters and digits; what the burst typed into the focused field is taken out again.
// Listens while its part of the interface is shown; lives as long as that widget.
class HardwareScannerListener final : public QObject
{
    Q_OBJECT
public:
    using OnScan = std::function<void(const QString &code)>;

    HardwareScannerListener(QWidget *host, OnScan onScan, int minLength = 4,
                            std::chrono::milliseconds gap = std::chrono::milliseconds(60), Clock *clock = nullptr);
    ~HardwareScannerListener() override;

    // One key event; true when it completed a code (its Enter or Tab is then consumed).
    bool handle(const KeyEventInfo &event);

private:
    bool complete();
    void clearBuffers();
    static bool removeFromFocusedField(const QString &typed);

    QPointer<QWidget> m_host;
    OnScan m_onScan;
    int m_minLength;
    qint64 m_gapMs;
    Clock *m_clock;
    std::unique_ptr<ClockTimer> m_timer;
    QString m_typed;       // as the layout typed it
    QString m_layoutFree;  // from the physical keys
    qint64 m_lastKeyMs;
    int m_handlerId = 0;
};
