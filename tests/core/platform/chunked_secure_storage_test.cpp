/*
 * Runs ChunkedSecureStorage over an in-memory store and checks that a long value, kept as a
 * manifest and several pieces, still behaves like one entry. The splitter owns the memory store,
 * while the test keeps the shared state behind it to inspect entries, limit their size, fail a
 * chosen write or make calls suspend. Reads must give a complete value, none, or a format error,
 * even after a failed write or overlapping calls.
 */
#include "core/errors/platform_errors.h"
#include "core/platform/chunked_secure_storage.h"
#include "support/await_task.h"
#include "support/memory_secure_storage.h"

#include <QCoroTask>

#include <gtest/gtest.h>

namespace {

constexpr qsizetype kPiece = 100;

// A store that refuses entries above 120 bytes, behind a splitter with 100-byte pieces: any
// piece or manifest the splitter gets wrong fails loudly.
class ChunkedStorageTest : public ::testing::Test
{
protected:
    ChunkedStorageTest()
    {
        m_shared->entryLimit = 120;
        m_storage = std::make_unique<ChunkedSecureStorage>(std::make_unique<MemorySecureStorage>(m_shared), kPiece);
    }

    std::optional<QByteArray> read(const QString &key = QStringLiteral("session"))
    {
        return TestSupport::await(m_storage->read(key));
    }
    void write(const QByteArray &value, const QString &key = QStringLiteral("session"))
    {
        TestSupport::await(m_storage->write(key, value));
    }

    // The bytes cycle through seven neighbouring characters from `fill`. As 100 is not a multiple
    // of 7, adjacent full pieces start at different characters, so swapping two of them changes
    // the value.
    static QByteArray text(qsizetype size, char fill = 'x')
    {
        QByteArray out;
        for (qsizetype i = 0; i < size; ++i)
            out += static_cast<char>(fill + i % 7);
        return out;
    }

    std::shared_ptr<MemorySecureStorage::Shared> m_shared = std::make_shared<MemorySecureStorage::Shared>();
    std::unique_ptr<ChunkedSecureStorage> m_storage;
};

} // namespace

TEST_F(ChunkedStorageTest, ValuesOfEverySizeReadBackWhole)
{
    struct Case { qsizetype size; qsizetype entries; };
    // Up to one piece: the value itself. Above: a manifest plus ceil(size / 100) pieces.
    const Case cases[] = {{0, 1}, {1, 1}, {100, 1}, {101, 3}, {200, 3}, {201, 4}, {5000, 51}};
    for (const Case &c : cases) {
        // The store is emptied first so that the entry count below belongs to this size alone; 201
        // bytes, for example, make three pieces and a manifest.
        m_shared->entries.clear();
        const QByteArray value = text(c.size);
        write(value);
        EXPECT_EQ(read(), value) << c.size;
        EXPECT_EQ(m_shared->entries.size(), c.entries) << c.size;
        for (const QByteArray &entry : std::as_const(m_shared->entries))
            EXPECT_LE(entry.size(), 120) << c.size;
    }
}

TEST_F(ChunkedStorageTest, NothingStoredReadsAsNone)
{
    EXPECT_EQ(read(), std::nullopt);
    // Removing a key that was never stored must pass without an exception.
    TestSupport::await(m_storage->remove(QStringLiteral("session")));
    EXPECT_EQ(read(), std::nullopt);
}

// This value is shorter than one piece, so size alone would have it stored plainly, and a read
// would then take it for a manifest.
TEST_F(ChunkedStorageTest, ValueThatLooksLikeAManifestIsStillStoredAsItself)
{
    const QByteArray tricky = QByteArray(ChunkedSecureStorage::kManifestPrefix) + "1 abc";
    write(tricky);
    EXPECT_EQ(read(), tricky);
}

TEST_F(ChunkedStorageTest, ReplacingAndRemovingLeaveNoStalePieces)
{
    // The first value takes five pieces and the second three, so the pieces of the old value have
    // to be deleted, not just overwritten.
    write(text(450));
    write(text(250, 'a'));
    EXPECT_EQ(read(), text(250, 'a'));
    EXPECT_EQ(m_shared->entries.size(), 4); // manifest + 3 pieces of the new value only

    write(QByteArrayLiteral("{\"token\":\"t\"}"));
    EXPECT_EQ(m_shared->entries.size(), 1);

    write(text(450));
    write(text(450)); // the same value again keeps its own pieces
    EXPECT_EQ(read(), text(450));
    TestSupport::await(m_storage->remove(QStringLiteral("session")));
    EXPECT_TRUE(m_shared->entries.isEmpty());
    EXPECT_EQ(read(), std::nullopt);
}

TEST_F(ChunkedStorageTest, WriteThatStopsHalfWayLeavesThePreviousValue)
{
    const QByteArray before = text(350);
    write(before);
    // The store numbers its writes from the start, so the count so far is needed to hit a
    // particular write of the next value.
    const int base = m_shared->writes;
    m_shared->beforeWrite = [base](int number, const QString &) {
        if (number == base + 3) // the third piece of the next value
            throw PlatformChannelError(QStringLiteral("KeychainError"), QStringLiteral("locked"));
    };
    // The old value can survive only if the new pieces do not overwrite its own and the manifest
    // is not replaced before they are all stored.
    EXPECT_THROW(write(text(600, 'b')), PlatformChannelError);
    m_shared->beforeWrite = nullptr;
    EXPECT_EQ(read(), before);
}

TEST_F(ChunkedStorageTest, MissingOrDamagedPieceIsAFormatErrorNeverAWrongValue)
{
    write(text(250));
    // The manifest sits under the plain key, so an entry with another key is a piece; the loop
    // keeps the last one it meets.
    QString pieceKey;
    for (auto it = m_shared->entries.cbegin(); it != m_shared->entries.cend(); ++it)
        if (it.key() != QLatin1String("session"))
            pieceKey = it.key();

    // text() never produces '#' here, so the byte really changes while the length stays the same.
    // A check of sizes alone would miss it.
    m_shared->entries[pieceKey][0] = '#';
    EXPECT_THROW(read(), DataFormatError);
    m_shared->entries.remove(pieceKey);
    EXPECT_THROW(read(), DataFormatError);
    m_shared->entries[QStringLiteral("session")] = QByteArray(ChunkedSecureStorage::kManifestPrefix) + "two x";
    EXPECT_THROW(read(), DataFormatError);
    // A damaged set can still be replaced.
    write(QByteArrayLiteral("fresh"));
    EXPECT_EQ(read(), QByteArrayLiteral("fresh"));
}

TEST_F(ChunkedStorageTest, OverlappingCallsTakeEffectInCallOrder)
{
    // With calls suspending, the second operation is asked for before the first has finished. Both
    // tasks are started before either is awaited.
    m_shared->yieldEachCall = true;
    write(text(300));
    // A removal asked for while a write is still between its steps must not be overtaken:
    // otherwise a sign-out racing a session save would leave the session stored.
    QCoro::Task<void> writing = m_storage->write(QStringLiteral("session"), text(500, 'c'));
    QCoro::Task<void> removing = m_storage->remove(QStringLiteral("session"));
    TestSupport::await(std::move(writing));
    TestSupport::await(std::move(removing));
    EXPECT_EQ(read(), std::nullopt);
    EXPECT_TRUE(m_shared->entries.isEmpty());

    // The reverse order ends the other way: the write was asked for last, so its value must
    // remain.
    QCoro::Task<void> removeFirst = m_storage->remove(QStringLiteral("session"));
    QCoro::Task<void> thenWrite = m_storage->write(QStringLiteral("session"), text(500, 'd'));
    TestSupport::await(std::move(removeFirst));
    TestSupport::await(std::move(thenWrite));
    EXPECT_EQ(read(), text(500, 'd'));
}
