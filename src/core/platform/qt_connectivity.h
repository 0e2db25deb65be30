#pragma once

#include "core/platform/connectivity.h"

#include <QNetworkInformation>

// Connectivity from Qt's network information backend (NetworkManager on Linux, the network
// list manager on Windows).
//
// Without a backend nothing is ever reported and the device counts as online: a machine we
// cannot ask must still try to sync, and a failed attempt marks it offline anyway. The same
// holds until `start`.
class QtConnectivity final : public Connectivity
{
    Q_OBJECT
public:
    explicit QtConnectivity(QObject *parent = nullptr);

    // Loads the backend and reports its changes from now on; once is enough. Loading it loads
    // the backends' plug-ins (and NetworkManager's asks over the system bus), which the first
    // screen need not wait for: the program starts it once its first frame is out.
    void start();

    QList<ConnectionKind> current() const override;
    bool hasBackend() const { return m_info != nullptr; }

    // What a backend's answer means as connection kinds. A reachability the backend cannot
    // tell (Unknown) counts as a connection of an unknown kind, for the reason above.
    static QList<ConnectionKind> kindsFor(QNetworkInformation::Reachability reachability,
                                          QNetworkInformation::TransportMedium medium);

private:
    QNetworkInformation *m_info = nullptr;
};
