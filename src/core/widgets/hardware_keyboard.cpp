#include "core/widgets/hardware_keyboard.h"


#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

#include <vector>

HardwareKeyboard::HardwareKeyboard(QObject *parent) : QObject(parent)
{
    qApp->installEventFilter(this);
}

namespace {
QPointer<HardwareKeyboard> &current()
{
    static QPointer<HardwareKeyboard> keyboard;
    return keyboard;
}
} // namespace

HardwareKeyboard &HardwareKeyboard::instance()
{
    if (!current())
        current() = new HardwareKeyboard(qApp);
    return *current();
}

HardwareKeyboard *HardwareKeyboard::find()
{
    return current().data();
}

int HardwareKeyboard::addHandler(Handler handler)
{
    const int id = m_nextId++;
    m_handlers.emplace(id, std::move(handler));
    return id;
}

void HardwareKeyboard::removeHandler(int id)
{
    m_handlers.erase(id);
}

bool HardwareKeyboard::dispatch(const KeyEventInfo &event)
{
    // A handler may add or remove handlers (an action that closes a screen): walk a snapshot
    // of the ids and skip the ones that went away meanwhile.
    std::vector<int> ids;
    ids.reserve(m_handlers.size());
    for (const auto &entry : m_handlers)
        ids.push_back(entry.first);
    bool handled = false;
    for (int id : ids) {
        auto it = m_handlers.find(id);
        if (it == m_handlers.end())
            continue;
        const Handler handler = it->second;  // a copy: the handler may remove itself
        handled = handler(event) || handled;
    }
    return handled;
}

// Qt offers one key event to the window, then to the focused widget, then to each parent
// that ignores it; the application filter sees every one of those deliveries. Only the first
// counts.
bool HardwareKeyboard::isPropagation(QObject *receiver, const QEvent *event) const
{
    if (event != m_lastEvent || !m_lastReceiver)
        return false;
    if (!receiver->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(receiver);
    if (m_lastReceiver->isWindowType())
        return widget->window()->windowHandle() == m_lastReceiver;
    // A strict ancestor: the same widget again is a new event that reuses the address.
    if (m_lastReceiver->isWidgetType() && widget != m_lastReceiver)
        return widget->isAncestorOf(static_cast<QWidget *>(m_lastReceiver.data()));
    return false;
}

bool HardwareKeyboard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    if (!watched->isWidgetType() && !watched->isWindowType())
        return false;
    if (isPropagation(watched, event)) {
        m_lastReceiver = watched;
        return false;
    }
    m_lastEvent = event;
    m_lastReceiver = watched;
    return dispatch(KeyEventInfo::from(*static_cast<QKeyEvent *>(event)));
}
