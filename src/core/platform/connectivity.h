#pragma once

#include <QList>
#include <QObject>

// The kinds of network connection the platform can report.
enum class ConnectionKind { None, Wifi, Ethernet, Mobile, Bluetooth, Vpn, Other };

// The connectivity plug-in: reports, on every change, the kinds of connection the device has
// right now. A list that holds only None means no connection at all.
class Connectivity : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QList<ConnectionKind> current() const = 0;

    // Online when any reported kind is a real connection.
    static bool isOnline(const QList<ConnectionKind> &kinds);

Q_SIGNALS:
    void changed(const QList<ConnectionKind> &kinds);
};
