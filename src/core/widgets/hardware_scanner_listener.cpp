#include "core/widgets/hardware_scanner_listener.h"

#include "core/utils/clock.h"
#include "core/widgets/after_paint.h"
#include "core/widgets/layers.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

HardwareScannerListener::HardwareScannerListener(QWidget *host, OnScan onScan, int minLength,
                                                 std::chrono::milliseconds gap, Clock *clock)
    : QObject(host),
      m_host(host),
      m_onScan(std::move(onScan)),
      m_reader([this](const ScanReader::Scan &scan) { return take(scan); }, minLength, gap,
               clock ? *clock : Clock::system())
{
    // The window system's key stamps run on real time, as the system clock does.
    m_reader.setUseStamps(clock == nullptr);
    m_handlerId = HardwareKeyboard::instance().addHandler([this](const KeyEventInfo &event) { return handle(event); });
    m_field = new HeldDrawing(host);
}

HardwareScannerListener::~HardwareScannerListener()
{
    if (HardwareKeyboard *keyboard = HardwareKeyboard::find())
        keyboard->removeHandler(m_handlerId);
}

bool HardwareScannerListener::handle(const KeyEventInfo &event)
{
    if (event.type == KeyEventInfo::Type::up) {
        // The key that closed a scan went to the scan, not to the focused field: its release
        // does not reach the field either. Let through, it would have the field draw its
        // cursor again in the frame that shows the bill.
        if (m_closingKey == 0 || event.usage != m_closingKey)
            return false;
        m_closingKey = 0;
        return true;
    }
    if (!event.isDown())
        return false;
    if (m_paused || !listening())
        return false;
    const QPointer<HardwareScannerListener> self(this);
    const bool taken = m_reader.feed(event);
    // The scan may have closed the screen, and this listener with it.
    if (taken && self)
        m_closingKey = event.usage;
    return taken;
}

int HardwareScannerListener::gathered() const
{
    return !m_paused && listening() ? m_reader.gathered() : 0;
}

bool HardwareScannerListener::listening() const
{
    if (!m_host || !Layers::isActive(m_host) || !Layers::isCurrent(m_host))
        return false;
    // A scan meant for a dialog over the screen (a serial number, a code to look up) must
    // reach that dialog, not add to what lies behind it.
    const QWidget *modal = QApplication::activeModalWidget();
    return !modal || modal == m_host->window() || modal->isAncestorOf(m_host);
}

void HardwareScannerListener::setPaused(bool paused)
{
    m_paused = paused;
}

bool HardwareScannerListener::take(const ScanReader::Scan &scan)
{
    if (!m_host)
        return false;
    removeFromFocusedField(scan.typed);
    const OnScan onScan = m_onScan;  // the callback may close the screen, and this listener
    if (onScan)
        onScan(scan.code);
    return true;
}

bool HardwareScannerListener::removeFromFocusedField(const QString &typed)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || typed.isEmpty())
        return false;
    QLineEdit *edit = qobject_cast<QLineEdit *>(focus);
    if (!edit) {
        if (auto *combo = qobject_cast<QComboBox *>(focus))
            edit = combo->lineEdit();
        else if (qobject_cast<QAbstractSpinBox *>(focus))
            edit = focus->findChild<QLineEdit *>();
    }
    if (edit) {
        if (edit->isReadOnly() || !edit->text().endsWith(typed))
            return false;
        m_field->hold(edit);
        // Selecting and deleting is an edit as the user makes it: the field's own
        // handlers (textEdited, validators) run.
        edit->setSelection(int(edit->text().size() - typed.size()), int(typed.size()));
        edit->del();
        edit->deselect();
        edit->end(false);
        return true;
    }
    auto removeFromDocument = [&](auto *textEdit) {
        if (textEdit->isReadOnly() || !textEdit->toPlainText().endsWith(typed))
            return false;
        m_field->hold(textEdit);
        QTextCursor cursor = textEdit->textCursor();
        cursor.movePosition(QTextCursor::End);
        cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor, int(typed.size()));
        cursor.removeSelectedText();
        textEdit->setTextCursor(cursor);
        return true;
    };
    if (auto *plain = qobject_cast<QPlainTextEdit *>(focus))
        return removeFromDocument(plain);
    if (auto *rich = qobject_cast<QTextEdit *>(focus))
        return removeFromDocument(rich);
    return false;
}
