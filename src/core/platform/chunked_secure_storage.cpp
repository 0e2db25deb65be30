/*
 * Spreads a large value over several small entries of another storage and puts it together again.
 * Each operation waits for its turn on the queue and then starts from the head entry under the
 * key, which is either the value itself or a manifest leading to the pieces. The order of steps
 * keeps the stored value readable: a write stores the pieces before the head and clears old pieces
 * only after it.
 */
#include "core/platform/chunked_secure_storage.h"

#include "core/errors/platform_errors.h"

#include <QCryptographicHash>

namespace {

// Hex makes this 64 characters, the length Manifest::parse insists on.
QByteArray digestOf(const QByteArray &value)
{
    return QCryptographicHash::hash(value, QCryptographicHash::Sha256).toHex();
}

} // namespace

QString ChunkedSecureStorage::Manifest::pieceKey(const QString &key, int index) const
{
    // The set name comes from the value's digest, so a new value never overwrites the pieces
    // the current manifest points at.
    return key + QLatin1Char('#') + QString::fromLatin1(digest.left(12)) + QLatin1Char('.')
           + QString::number(index);
}

QByteArray ChunkedSecureStorage::Manifest::toBytes() const
{
    return QByteArray(kManifestPrefix) + QByteArray::number(pieces) + ' ' + digest;
}

std::optional<ChunkedSecureStorage::Manifest> ChunkedSecureStorage::Manifest::parse(const QByteArray &bytes)
{
    if (!bytes.startsWith(kManifestPrefix))
        return std::nullopt;
    // The prefix ends in a space itself, so it is cut off before splitting; exactly a count and a
    // digest must remain. value() yields an empty field when one is absent, which the check below
    // rejects.
    const QList<QByteArray> fields = bytes.mid(qstrlen(kManifestPrefix)).split(' ');
    bool ok = false;
    const int pieces = fields.value(0).toInt(&ok);
    const QByteArray digest = fields.value(1);
    if (fields.size() != 2 || !ok || pieces < 1 || digest.size() != 64)
        throw DataFormatError(QStringLiteral("damaged secure-storage manifest"));
    return Manifest{pieces, digest};
}

// The piece size is at least 1 because write divides by it.
ChunkedSecureStorage::ChunkedSecureStorage(std::unique_ptr<SecureStorage> entries, qsizetype pieceBytes)
    : m_entries(std::move(entries)), m_pieceBytes(std::max<qsizetype>(pieceBytes, 1))
{
}

QCoro::Task<std::optional<QByteArray>> ChunkedSecureStorage::read(QString key)
{
    // The turn is held across every co_await until the coroutine ends, so no write can swap the
    // pieces between reading the manifest and reading them.
    const SerialQueue::Turn turn = co_await m_queue.turn();
    std::optional<QByteArray> head = co_await m_entries->read(key);
    if (!head)
        co_return std::nullopt;
    const std::optional<Manifest> manifest = Manifest::parse(*head);
    if (!manifest)
        co_return head;
    QByteArray value;
    for (int i = 0; i < manifest->pieces; ++i) {
        const std::optional<QByteArray> piece = co_await m_entries->read(manifest->pieceKey(key, i));
        if (!piece)
            throw DataFormatError(QStringLiteral("secure-storage value is missing a piece"));
        value += *piece;
    }
    // Catches pieces that are all present but altered or cut short.
    if (digestOf(value) != manifest->digest)
        throw DataFormatError(QStringLiteral("secure-storage value does not match its digest"));
    co_return value;
}

QCoro::Task<void> ChunkedSecureStorage::write(QString key, QByteArray value)
{
    const SerialQueue::Turn turn = co_await m_queue.turn();
    // Stays empty when the key is absent or holds a plain value, and then there are no old pieces
    // to clear.
    std::optional<Manifest> previous;
    try {
        if (const std::optional<QByteArray> head = co_await m_entries->read(key))
            previous = Manifest::parse(*head);
    } catch (const DataFormatError &) {
        // A damaged manifest is replaced below; its pieces cannot be named any more.
    }

    if (value.size() <= m_pieceBytes && !value.startsWith(kManifestPrefix)) {
        co_await m_entries->write(key, value);
    } else {
        Manifest manifest;
        manifest.digest = digestOf(value);
        // Rounds up: 5000 bytes in pieces of 2048 make 3, the last holding 904. An empty value
        // never gets here, so the count is at least 1.
        manifest.pieces = static_cast<int>((value.size() + m_pieceBytes - 1) / m_pieceBytes);
        for (int i = 0; i < manifest.pieces; ++i)
            co_await m_entries->write(manifest.pieceKey(key, i), value.mid(i * m_pieceBytes, m_pieceBytes));
        co_await m_entries->write(key, manifest.toBytes());
        // A set of the same name was just written over: only pieces past its end are stale.
        if (previous && previous->pieceKey(key, 0) == manifest.pieceKey(key, 0)) {
            // The older set can be longer if it was cut into smaller pieces: with 5 before and 3
            // now, pieces 3 and 4 go.
            for (int i = manifest.pieces; i < previous->pieces; ++i)
                co_await m_entries->remove(manifest.pieceKey(key, i));
            co_return;
        }
    }
    // The head already leads to the new value, so a failure while clearing the old pieces leaves
    // that value readable.
    co_await removePieces(key, previous);
}

QCoro::Task<void> ChunkedSecureStorage::remove(QString key)
{
    const SerialQueue::Turn turn = co_await m_queue.turn();
    // The manifest is read before the key is removed, as it alone tells how the pieces are named.
    std::optional<Manifest> manifest;
    try {
        if (const std::optional<QByteArray> head = co_await m_entries->read(key))
            manifest = Manifest::parse(*head);
    } catch (const DataFormatError &) {
    }
    // The key first: from then on nothing reads as stored, whatever happens to the pieces.
    co_await m_entries->remove(key);
    co_await removePieces(key, manifest);
}

// Runs inside the caller's turn and must not ask for one itself, or it would wait for its own
// caller to finish.
QCoro::Task<void> ChunkedSecureStorage::removePieces(QString key, std::optional<Manifest> manifest)
{
    if (!manifest)
        co_return;
    for (int i = 0; i < manifest->pieces; ++i)
        co_await m_entries->remove(manifest->pieceKey(key, i));
}
