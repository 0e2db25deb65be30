/*
 * Translates Qt's network state into the application's connection kinds. start() attaches to the
 * backend and wires its signals to one report; current() reads the backend afresh on every call
 * and leaves the mapping to the static kindsFor().
 */
#include "core/platform/qt_connectivity.h"

QtConnectivity::QtConnectivity(QObject *parent) : Connectivity(parent) {}

void QtConnectivity::start()
{
    // Without this return a second call would connect the signals again and emit each change
    // twice.
    if (m_info)
        return;
    // The backend is process-wide and outlives this object; it is loaded once.
    if (QNetworkInformation::instance() || QNetworkInformation::loadDefaultBackend())
        m_info = QNetworkInformation::instance();
    if (!m_info)
        return;
    // Neither signal carries both values, so the report reads reachability and medium together
    // through current().
    const auto report = [this] { Q_EMIT changed(current()); };
    connect(m_info, &QNetworkInformation::reachabilityChanged, this, report);
    connect(m_info, &QNetworkInformation::transportMediumChanged, this, report);
}

QList<ConnectionKind> QtConnectivity::current() const
{
    if (!m_info)
        return {ConnectionKind::Other};
    return kindsFor(m_info->reachability(), m_info->transportMedium());
}

QList<ConnectionKind> QtConnectivity::kindsFor(QNetworkInformation::Reachability reachability,
                                               QNetworkInformation::TransportMedium medium)
{
    using Reachability = QNetworkInformation::Reachability;
    using Medium = QNetworkInformation::TransportMedium;
    // Only Disconnected means None; local-only reachability over WiFi still yields Wifi.
    if (reachability == Reachability::Disconnected)
        return {ConnectionKind::None};
    switch (medium) {
    case Medium::Ethernet: return {ConnectionKind::Ethernet};
    case Medium::WiFi: return {ConnectionKind::Wifi};
    case Medium::Cellular: return {ConnectionKind::Mobile};
    case Medium::Bluetooth: return {ConnectionKind::Bluetooth};
    case Medium::Unknown: break;
    }
    return {ConnectionKind::Other};
}
