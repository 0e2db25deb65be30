#pragma once

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <optional>

// The platform's protected credential store (the secure-storage plug-in). Values are opaque
// bytes under a text key. Failures of the platform are PlatformChannelError.
class SecureStorage
{
public:
    virtual ~SecureStorage() = default;

    // None when nothing is stored under the key.
    virtual QCoro::Task<std::optional<QByteArray>> read(QString key) = 0;
    // Replaces whatever was stored under the key.
    virtual QCoro::Task<void> write(QString key, QByteArray value) = 0;
    // Removing a key that holds nothing is not an error.
    virtual QCoro::Task<void> remove(QString key) = 0;
};
