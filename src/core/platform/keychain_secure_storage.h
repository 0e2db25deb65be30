#pragma once

#include "core/platform/secure_storage.h"

// One entry per key in the platform's credential store through QtKeychain: Windows Credential
// Manager, the macOS keychain, the Secret Service on Linux. There is deliberately no fallback
// to a plain file: when no protected store answers, the call fails with PlatformChannelError.
// Entries are size-limited on Windows; wrap this in ChunkedSecureStorage for larger values.
class KeychainSecureStorage final : public SecureStorage
{
public:
    // The application's entries are grouped under this service name.
    static constexpr const char *kDefaultService = "Tavlino";

    explicit KeychainSecureStorage(QString service = QString::fromLatin1(kDefaultService));

    QCoro::Task<std::optional<QByteArray>> read(QString key) override;
    QCoro::Task<void> write(QString key, QByteArray value) override;
    QCoro::Task<void> remove(QString key) override;

private:
    QString m_service;
};
