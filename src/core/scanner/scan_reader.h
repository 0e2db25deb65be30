#pragma once

#include "core/scanner/physical_key.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class Clock;
class ClockTimer;

// Tells a keyboard-mode scanner from a person by speed: keys that follow each other within
// `gap` build one code, which completes on Enter, keypad Enter or Tab, or 1.5 gaps after the
// last key. The code is rebuilt from the physical keys, so an Arabic layout still gives Latin
// letters and digits. It reads keys only; what a completed code does (and whether the screen
// is listening at all) is the listener's business.
class ScanReader
{
public:
    struct Scan
    {
        QString code;   // cleaned, layout-free
        QString typed;  // what the layout typed for it, to be taken back out of a field
    };
    // True when the code was taken; a code that is too short is never offered.
    using OnComplete = std::function<bool(const Scan &scan)>;

    ScanReader(OnComplete onComplete, int minLength, std::chrono::milliseconds gap, Clock &clock);
    ~ScanReader();
    ScanReader(const ScanReader &) = delete;
    ScanReader &operator=(const ScanReader &) = delete;

    // One key-down; true when it completed a code that was taken (its Enter or Tab is then
    // consumed).
    bool feed(const KeyEventInfo &event);

    // Measures the gap between keys by the window system's stamps where keys carry them. Only
    // for a reader on the system's clock: a test's clock has a time line of its own.
    void setUseStamps(bool use) { m_useStamps = use; }

    // The keys gathered for a code not completed yet: each followed the one before within the
    // gap. Two or more are a scanner typing; one may be a person's.
    int gathered() const { return int(m_typed.size()); }

private:
    bool complete();
    void clear();

    OnComplete m_onComplete;
    int m_minLength;
    qint64 m_gapMs;
    Clock &m_clock;
    std::unique_ptr<ClockTimer> m_timer;
    QString m_typed;       // as the layout typed it
    QString m_layoutFree;  // from the physical keys
    qint64 m_lastKeyMs;
    // The window system's stamp of the last key; 0 when it had none.
    qint64 m_lastStampMs = 0;
    bool m_useStamps = false;
};
