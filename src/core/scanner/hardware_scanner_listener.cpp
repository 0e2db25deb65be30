/*
 * Gathers key presses into two parallel buffers, one as the layout typed them and one as read from
 * the physical keys, and turns a fast burst into a single callback. Each key-down goes through
 * handle, which drops a stale burst, restarts the timer and appends; a terminator key or the timer
 * then leads to complete. There the physical-key buffer becomes the code, while the typed one
 * serves to find and delete what the burst left in the focused field.
 */
#include "core/scanner/hardware_scanner_listener.h"

#include "core/scanner/scan_text.h"
#include "core/utils/clock.h"
#include "core/utils/fmt.h"
#include "core/widgets/physical_key.h"
#include "core/widgets/layers.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <limits>

HardwareScannerListener::HardwareScannerListener(QWidget *host, OnScan onScan, int minLength,
                                                 std::chrono::milliseconds gap, Clock *clock)
    : QObject(host),
      m_host(host),
      m_onScan(std::move(onScan)),
      m_minLength(minLength),
      m_gapMs(gap.count()),
      m_clock(clock ? clock : &Clock::system()),
      m_timer(m_clock->timer()),
      // Long before any key: the first key always starts a new code.
      m_lastKeyMs(std::numeric_limits<qint64>::min() / 2)
{
    m_handlerId = HardwareKeyboard::instance().addHandler([this](const KeyEventInfo &event) { return handle(event); });
}

HardwareScannerListener::~HardwareScannerListener()
{
    // The timer's callback captures this listener, so it must not fire once destruction has begun.
    m_timer->stop();
    if (HardwareKeyboard *keyboard = HardwareKeyboard::find())
        keyboard->removeHandler(m_handlerId);
}

void HardwareScannerListener::clearBuffers()
{
    m_typed.clear();
    m_layoutFree.clear();
}

bool HardwareScannerListener::handle(const KeyEventInfo &event)
{
    // Repeats and releases leave the buffers and the last key time untouched, so a held key cannot
    // keep a burst alive.
    if (!event.isDown())
        return false;
    if (!m_host || !Layers::isActive(m_host))
        return false;

    const qint64 now = m_clock->nowMs();
    // A gap of exactly m_gapMs still continues the code: with 60, a key after 60 ms joins it and
    // one after 61 ms starts anew.
    if (now - m_lastKeyMs > m_gapMs)
        clearBuffers();
    // Recorded for keys without text too, so a Shift pressed between two characters counts as part
    // of the burst.
    m_lastKeyMs = now;
    m_timer->stop();

    using namespace PhysicalKey;
    if (event.usage == Enter || event.usage == NumpadEnter || event.usage == Tab)
        return complete();

    // One printable character; DEL (0x7F) is a control character too.
    if (event.text.size() != 1 || event.text.at(0).unicode() < 32 || event.text.at(0).unicode() == 0x7F)
        return false;
    const QChar typed = event.text.at(0);
    m_typed += typed;
    // A key with no layout-free character, such as a shifted digit, contributes what the layout
    // typed.
    m_layoutFree += ScanText::layoutFreeChar(event.usage, event.shift()).value_or(typed);
    // With a gap of 60 this waits 90 ms. The result of complete is dropped, since no key is left
    // to consume.
    m_timer->start(m_gapMs * 3 / 2, [this] { complete(); });
    return false;
}

bool HardwareScannerListener::complete()
{
    const QString typed = m_typed;
    const QString code = ScanText::cleanScan(Fmt::latinDigits(m_layoutFree));
    clearBuffers();
    // The length is measured after cleaning, so discarded characters do not count towards the
    // minimum.
    if (code.size() < m_minLength || !m_host)
        return false;
    // Done before the callback, which may move the focus away from the field that received the
    // keys.
    removeFromFocusedField(typed);
    const OnScan onScan = m_onScan;  // the callback may close the screen, and this listener
    if (onScan)
        onScan(code);
    return true;
}

bool HardwareScannerListener::removeFromFocusedField(const QString &typed)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || typed.isEmpty())
        return false;
    QLineEdit *edit = qobject_cast<QLineEdit *>(focus);
    if (!edit) {
        // A combo box that is not editable has no line edit, so edit stays null and nothing is
        // removed.
        if (auto *combo = qobject_cast<QComboBox *>(focus))
            edit = combo->lineEdit();
        else if (qobject_cast<QAbstractSpinBox *>(focus))
            edit = focus->findChild<QLineEdit *>();
    }
    if (edit) {
        // The burst is removed only from the very end of the text; if it was typed in the middle,
        // the field stays as it is.
        if (edit->isReadOnly() || !edit->text().endsWith(typed))
            return false;
        // Selecting and deleting is an edit as the user makes it: the field's own
        // handlers (textEdited, validators) run.
        edit->setSelection(int(edit->text().size() - typed.size()), int(typed.size()));
        edit->del();
        edit->deselect();
        edit->end(false);
        return true;
    }
    // Generic because QPlainTextEdit and QTextEdit offer the same text calls but share no base
    // class that declares them.
    auto removeFromDocument = [&](auto *textEdit) {
        if (textEdit->isReadOnly() || !textEdit->toPlainText().endsWith(typed))
            return false;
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
