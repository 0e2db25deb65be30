#pragma once

#include "core/platform/secure_storage.h"
#include "core/utils/serial_queue.h"

#include <memory>

// Stores values larger than one credential entry of the platform can hold. Windows Credential
// Manager refuses a credential blob above 2,560 bytes, and a signed-in session with its branches,
// accounts and settings is larger than that.
//
// A value that fits is stored as it is under its key. A larger one is cut into pieces stored
// under "<key>#<set>.<n>", and the key itself holds a manifest naming the piece count and the
// SHA-256 of the whole value. Pieces of a new value go under a new set name before the manifest
// is replaced, so a write that stops half way leaves the previous value readable; a set whose
// pieces are missing or do not add up to the digest reads as DataFormatError, never as a
// wrong value.
//
// Operations run one at a time in call order: a removal asked for while a write is still
// awaiting the platform happens after that write, never before it.
class ChunkedSecureStorage final : public SecureStorage
{
public:
    // Leaves headroom below the Windows limit for the platform's own encoding.
    static constexpr qsizetype kDefaultPieceBytes = 2048;
    // What a manifest starts with. A value that itself starts with it is always stored in
    // pieces, so a stored value can never be mistaken for a manifest.
    static constexpr const char *kManifestPrefix = "tavlino-pieces/1 ";

    explicit ChunkedSecureStorage(std::unique_ptr<SecureStorage> entries,
                                  qsizetype pieceBytes = kDefaultPieceBytes);

    QCoro::Task<std::optional<QByteArray>> read(QString key) override;
    QCoro::Task<void> write(QString key, QByteArray value) override;
    QCoro::Task<void> remove(QString key) override;

    struct Manifest
    {
        int pieces = 0;
        QByteArray digest; // hex SHA-256 of the whole value

        QString pieceKey(const QString &key, int index) const;
        QByteArray toBytes() const;
        // None when `bytes` is not a manifest; DataFormatError when it starts like one but is
        // damaged.
        static std::optional<Manifest> parse(const QByteArray &bytes);
    };

private:
    QCoro::Task<void> removePieces(QString key, std::optional<Manifest> manifest);

    std::unique_ptr<SecureStorage> m_entries;
    qsizetype m_pieceBytes;
    SerialQueue m_queue;
};
