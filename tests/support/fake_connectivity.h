/*
 * Holds a list of connection kinds, Wi-Fi at first, which a test replaces and announces in one
 * call.
 */
#pragma once

#include "core/platform/connectivity.h"

// Connectivity that reports what a test tells it to.
class FakeConnectivity final : public Connectivity
{
public:
    QList<ConnectionKind> current() const override { return m_kinds; }

    void report(QList<ConnectionKind> kinds)
    {
        // Stored before the signal, so a slot calling current() sees the new kinds.
        m_kinds = std::move(kinds);
        Q_EMIT changed(m_kinds);
    }

    int listeners() const { return receivers(SIGNAL(changed(QList<ConnectionKind>))); }

private:
    QList<ConnectionKind> m_kinds{ConnectionKind::Wifi};
};
