#pragma once

#include "core/scanner/physical_key.h"
#include "core/widgets/hardware_keyboard.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <utility>

class QWidget;

// The modifiers a combination needs held.
struct KeyModifiers
{
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
};

// One combination of a physical key and the modifiers that must be held: exactly those,
// so Ctrl+Shift+K is not Ctrl+K. The Windows key is not looked at.
class KeyCombo
{
public:
    using Modifiers = KeyModifiers;

    explicit KeyCombo(quint32 key, KeyModifiers modifiers = {})
        : m_key(key), m_ctrl(modifiers.ctrl), m_alt(modifiers.alt), m_shift(modifiers.shift)
    {
    }

    quint32 key() const { return m_key; }
    bool ctrl() const { return m_ctrl; }
    bool alt() const { return m_alt; }
    bool shift() const { return m_shift; }

    bool matches(const KeyEventInfo &event) const;

private:
    quint32 m_key;
    bool m_ctrl;
    bool m_alt;
    bool m_shift;
};

// Runs an action when a combination is pressed, from anywhere in the window (a focused text
// field included), but only while its part of the interface is in front: shown, not in a
// switched-off section and not under a dialog, sheet or popup menu. Key-down only: holding a key runs
// its action once. Lives as long as the widget it is made for.
class KeyBindings final : public QObject
{
    Q_OBJECT
public:
    using Action = std::function<void()>;
    using Binding = std::pair<KeyCombo, Action>;

    explicit KeyBindings(QWidget *host, QList<Binding> bindings = {});
    ~KeyBindings() override;

    // Replaces the bindings; the next key event reads the new list.
    void setBindings(QList<Binding> bindings) { m_bindings = std::move(bindings); }
    void add(KeyCombo combo, Action action) { m_bindings.append({combo, std::move(action)}); }
    const QList<Binding> &bindings() const { return m_bindings; }

    // One key event; true when a binding ran. The first matching binding wins.
    bool handle(const KeyEventInfo &event);

private:
    QPointer<QWidget> m_host;
    QList<Binding> m_bindings;
    int m_handlerId = 0;
};

// The search fields of the pages, so that one key focuses the search of the page in front
// without knowing which page that is.
class PageSearch
{
public:
    // A field registers when it is made; it is forgotten when destroyed.
    static void registerField(QWidget *field);
    static void unregisterField(QWidget *field);
    // Focuses the newest field that can take focus (shown, enabled, in an active part);
    // false, changing nothing, when there is none.
    static bool focus();

private:
    static QList<QPointer<QWidget>> &fields();
};
