#pragma once

#include <QObject>

#include <utility>

// The signal half of every state holder; templates cannot carry Q_OBJECT themselves.
class CubitBase : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    bool isClosed() const { return m_closed; }
    // Closing is final: later emits are ignored, so a late asynchronous answer cannot
    // resurrect a holder whose screen is gone.
    virtual void close() { m_closed = true; }

Q_SIGNALS:
    void changed();

protected:
    bool m_closed = false;
};

// A state holder: one immutable state value, replaced whole by `emit` and announced by `changed`.
template<typename State>
class Cubit : public CubitBase
{
public:
    explicit Cubit(State initial, QObject *parent = nullptr)
        : CubitBase(parent), m_state(std::move(initial))
    {
    }

    const State &state() const { return m_state; }

protected:
    void emit(State next)
    {
        if (m_closed)
            return;
        m_state = std::move(next);
        Q_EMIT changed();
    }

private:
    State m_state;
};
