#pragma once

#include "core/scanner/scan_reader.h"
#include "core/widgets/hardware_keyboard.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class HeldDrawing;
class Clock;
class QWidget;

// A scanner at a screen: the application's keyboard feeds a ScanReader while the host's part
// of the interface is shown and in front; a code it completes goes to `onScan`, and what the
// burst typed into the focused field is taken out again. Lives as long as the host.
class HardwareScannerListener final : public QObject
{
    Q_OBJECT
public:
    using OnScan = std::function<void(const QString &code)>;

    HardwareScannerListener(QWidget *host, OnScan onScan, int minLength = 4,
                            std::chrono::milliseconds gap = std::chrono::milliseconds(60), Clock *clock = nullptr);
    ~HardwareScannerListener() override;

    // One key event; true when it completed a code (its Enter or Tab is then consumed, and so
    // is that key's release).
    bool handle(const KeyEventInfo &event);

    // A paused listener lets every key pass, so a screen with a scanner of its own (and its
    // own minimum length) is the one that takes the scan.
    void setPaused(bool paused);
    bool isPaused() const { return m_paused; }

    // The keys of a code now arriving for this screen (ScanReader::gathered); none while it rests.
    // A field's edits under a burst are the scanner's and not worth acting on one by one.
    int gathered() const;

    // Shown, switched on, and with no dialog or sheet above the host.
    bool listening() const;

private:
    bool take(const ScanReader::Scan &scan);
    bool removeFromFocusedField(const QString &typed);

    QPointer<QWidget> m_host;
    OnScan m_onScan;
    ScanReader m_reader;
    int m_handlerId = 0;
    bool m_paused = false;
    // The key whose press completed the last code taken, until its release; 0 for none.
    quint32 m_closingKey = 0;
    // What the scan brings (a cart's new line, the product found) is what the user looks for:
    // the field a code is taken out of, emptied and drawing its hint again, is drawn in the
    // frame after, not holding that back.
    HeldDrawing *m_field = nullptr;
};
