/*
 * Checks how the network state becomes an online or offline answer. The static functions isOnline
 * and kindsFor are given fixed values, so their tests need no network. The last test holds a real
 * QtConnectivity object, whose answer after start() is checked only where the machine offers no
 * backend.
 */
#include "core/platform/qt_connectivity.h"

#include <gtest/gtest.h>

using Reachability = QNetworkInformation::Reachability;
using Medium = QNetworkInformation::TransportMedium;

TEST(Connectivity, OnlineWhenAnyKindIsARealConnection)
{
    // An empty list and a list with only None are both offline; one other kind beside None is
    // enough.
    EXPECT_FALSE(Connectivity::isOnline({}));
    EXPECT_FALSE(Connectivity::isOnline({ConnectionKind::None}));
    EXPECT_TRUE(Connectivity::isOnline({ConnectionKind::None, ConnectionKind::Mobile}));
    EXPECT_TRUE(Connectivity::isOnline({ConnectionKind::Other}));
}

TEST(QtConnectivity, BackendAnswersBecomeConnectionKinds)
{
    struct Case
    {
        Reachability reachability;
        Medium medium;
        ConnectionKind kind;
    };
    // Disconnected wins over a medium still reported as WiFi, while Site and Local keep the kind
    // of their medium: a network that may not reach the internet still counts as a connection.
    const Case cases[] = {
        {Reachability::Disconnected, Medium::WiFi, ConnectionKind::None},
        {Reachability::Online, Medium::WiFi, ConnectionKind::Wifi},
        {Reachability::Online, Medium::Ethernet, ConnectionKind::Ethernet},
        {Reachability::Site, Medium::Cellular, ConnectionKind::Mobile},
        {Reachability::Local, Medium::Bluetooth, ConnectionKind::Bluetooth},
        {Reachability::Online, Medium::Unknown, ConnectionKind::Other},
        // A backend that cannot tell is not taken for "no connection".
        {Reachability::Unknown, Medium::Unknown, ConnectionKind::Other},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QtConnectivity::kindsFor(c.reachability, c.medium), QList<ConnectionKind>{c.kind})
            << int(c.reachability) << "/" << int(c.medium);
}

TEST(QtConnectivity, WithoutABackendTheDeviceCountsAsOnline)
{
    QtConnectivity connectivity;
    // Until it is started (after the first frame) nothing is asked, and the device counts as
    // online as without a backend.
    EXPECT_FALSE(connectivity.hasBackend());
    EXPECT_TRUE(Connectivity::isOnline(connectivity.current()));
    connectivity.start();
    // With a backend the answer would follow the machine's real network, so it could not be
    // predicted.
    if (connectivity.hasBackend())
        GTEST_SKIP() << "this machine has a network information backend";
    EXPECT_TRUE(Connectivity::isOnline(connectivity.current()));
}
