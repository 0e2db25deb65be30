#pragma once

#include "core/scanner/physical_key.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>

// The application-wide keyboard: one event filter on the application offers every key event
// to every registered handler, in registration order, before any widget sees it. An event
// that some handler reports as handled goes no further (the focused field never gets it).
class HardwareKeyboard final : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<bool(const KeyEventInfo &)>;

    // Installs the filter on first use; lives as long as the application object.
    static HardwareKeyboard &instance();
    // The keyboard when it exists (not after the application object is gone).
    static HardwareKeyboard *find();

    int addHandler(Handler handler);
    void removeHandler(int id);

    // Offers one event to every handler; true when any handled it.
    bool dispatch(const KeyEventInfo &event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit HardwareKeyboard(QObject *parent);
    bool isPropagation(QObject *receiver, const QEvent *event) const;

    std::map<int, Handler> m_handlers;  // ordered by id, so by registration
    int m_nextId = 1;
    const QEvent *m_lastEvent = nullptr;
    QPointer<QObject> m_lastReceiver;
};
