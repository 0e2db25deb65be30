/*
 * Runs actions for key combinations and focuses a page's search field. Each binding set hooks a
 * handler into the shared keyboard for its lifetime, and tests that its host is in front before it
 * compares keys. The search fields sit in one static list, apart from the bindings.
 */
#include "core/widgets/key_bindings.h"

#include "core/widgets/layers.h"

#include <QApplication>
#include <QWidget>

bool KeyCombo::matches(const KeyEventInfo &event) const
{
    return event.usage == m_key && event.ctrl() == m_ctrl && event.alt() == m_alt && event.shift() == m_shift;
}

KeyBindings::KeyBindings(QWidget *host, QList<Binding> bindings)
    : QObject(host), m_host(host), m_bindings(std::move(bindings))
{
    m_handlerId = HardwareKeyboard::instance().addHandler([this](const KeyEventInfo &event) { return handle(event); });
}

KeyBindings::~KeyBindings()
{
    // find() can return null, and then there is no handler left to remove.
    if (HardwareKeyboard *keyboard = HardwareKeyboard::find())
        keyboard->removeHandler(m_handlerId);
}

bool KeyBindings::handle(const KeyEventInfo &event)
{
    if (!event.isDown())
        return false;
    if (!m_host || !Layers::isCurrent(m_host) || !Layers::isActive(m_host))
        return false;
    // An open popup menu lies above everything but itself, like a dialog.
    if (QWidget *popup = QApplication::activePopupWidget(); popup && !popup->isAncestorOf(m_host))
        return false;
    for (const Binding &binding : std::as_const(m_bindings)) {
        if (binding.first.matches(event)) {
            // The copy keeps the running function alive if the bindings are replaced under it;
            // returning straight after means the loop never touches the changed list.
            const Action action = binding.second;  // the action may replace the bindings
            if (action)
                action();
            return true;
        }
    }
    return false;
}

QList<QPointer<QWidget>> &PageSearch::fields()
{
    static QList<QPointer<QWidget>> list;
    // A destroyed widget's QPointer reads as null, so each access first drops the dead entries.
    list.removeAll(QPointer<QWidget>());
    return list;
}

void PageSearch::registerField(QWidget *field)
{
    if (field && !fields().contains(field))
        fields().append(field);
}

void PageSearch::unregisterField(QWidget *field)
{
    fields().removeAll(field);
}

bool PageSearch::focus()
{
    // Works on a copy, since moving the focus can run code that registers or removes fields.
    const QList<QPointer<QWidget>> list = fields();
    for (auto it = list.crbegin(); it != list.crend(); ++it) {
        QWidget *field = it->data();
        if (!field || !Layers::isActive(field) || !field->isEnabled() || !(field->focusPolicy() & Qt::TabFocus))
            continue;
        field->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    return false;
}
