#pragma once

#include <QObject>

#include <utility>

class ObservableBase : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void changed();
};

// A value that others watch: the client's change counter, the language revision, the
// printer settings holder. Listeners are told only when the value really changes.
template<typename T>
class Observable : public ObservableBase
{
public:
    explicit Observable(T initial = T{}, QObject *parent = nullptr)
        : ObservableBase(parent), m_value(std::move(initial))
    {
    }

    const T &value() const { return m_value; }

    void set(T next)
    {
        if (m_value == next)
            return;
        m_value = std::move(next);
        Q_EMIT changed();
    }

    // Tells listeners even when the value compares equal (a settings object saved again).
    void setAlways(T next)
    {
        m_value = std::move(next);
        Q_EMIT changed();
    }

private:
    T m_value;
};
