// Writes go to the disk through one writer on a thread of its own, in the order they were made;
// the thread that made them reads them back at once, and hears of each commit in order.

#include "core/storage/local_db.h"
#include "support/local_db_conditions.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

const QString kHolder = QStringLiteral("another program holding the file");

// Another program's connection holding the write lock until it lets go: every commit of the
// writer waits behind it, as behind a slow disk.
class LockHolder
{
public:
    explicit LockHolder(const QString &file)
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kHolder);
        other.setDatabaseName(file);
        EXPECT_TRUE(other.open());
        EXPECT_TRUE(QSqlQuery(other).exec(QStringLiteral("BEGIN IMMEDIATE")));
    }
    ~LockHolder() { release(); }

    void release()
    {
        if (!QSqlDatabase::contains(kHolder))
            return;
        {
            QSqlDatabase other = QSqlDatabase::database(kHolder);
            QSqlQuery(other).exec(QStringLiteral("ROLLBACK"));
            other.close();
        }
        QSqlDatabase::removeDatabase(kHolder);
    }
};

std::vector<QString> keysOf(const std::vector<StoredRecord<QString>> &records)
{
    std::vector<QString> keys;
    for (const auto &record : records)
        keys.push_back(record.key);
    return keys;
}

std::vector<qint64> idsOf(const std::vector<StoredRecord<qint64>> &records)
{
    std::vector<qint64> ids;
    for (const auto &record : records)
        ids.push_back(record.key);
    return ids;
}

json::object op(int n)
{
    return json::object{{"n", n}};
}

class LocalDbWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_db = LocalDb::open(m_dir.path());
        QObject::connect(m_db.get(), &LocalDb::recordsChanged, [this](const QString &store, const QStringList &keys) {
            QStringList sorted = keys;
            sorted.sort();
            m_told << store + QLatin1Char(':') + sorted.join(QLatin1Char(','));
        });
    }

    // What the stores read now: outbox keys in queue order, products in id order, a stock
    // record, counts.
    std::string view()
    {
        std::string out;
        for (const QString &key : keysOf(m_db->find(LocalDb::outbox)))
            out += key.toStdString() + ' ';
        out += "| ";
        for (const qint64 id : idsOf(m_db->find(LocalDb::products)))
            out += std::to_string(id) + ' ';
        out += "| ";
        const auto stock = m_db->get(LocalDb::stock, QStringLiteral("1:1"));
        out += stock ? Json::write(*stock).toStdString() : std::string("none");
        out += " | " + std::to_string(m_db->count(LocalDb::outbox)) + ' ' + std::to_string(m_db->count(LocalDb::products));
        return out;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<LocalDb> m_db;
    QStringList m_told;
};

} // namespace

// The writer is held behind another program's lock the whole time: every read below sees the
// writes made before it while none of them is on the disk yet, and the file says the same once
// they are.
TEST_F(LocalDbWriterTest, ReadsSeeEveryEarlierWriteAtOnceAndTheFileSaysTheSameOnceWritten)
{
    m_db->put(LocalDb::outbox, QStringLiteral("a"), op(1));
    m_db->putRow(LocalDb::products, json::object{{"id", 30}, {"name", "Tea"}});
    m_db->waitForWrites();
    m_told.clear();

    LockHolder holder(m_db->filePath());
    struct Step
    {
        std::function<void(LocalDb &)> write;
        const char *reads;
    };
    const Step steps[] = {
        {[](LocalDb &db) { db.put(LocalDb::outbox, QStringLiteral("b"), op(2)); }, "a b | 30 | none | 2 1"},
        // Written again: keeps its place in the queue.
        {[](LocalDb &db) { db.put(LocalDb::outbox, QStringLiteral("a"), op(3)); }, "a b | 30 | none | 2 1"},
        // Removed and written again: goes to the end, as the file would put it.
        {[](LocalDb &db) {
             db.remove(LocalDb::outbox, QStringLiteral("a"));
             db.put(LocalDb::outbox, QStringLiteral("a"), op(4));
         },
         "b a | 30 | none | 2 1"},
        {[](LocalDb &db) {
             db.putRow(LocalDb::products, json::object{{"id", 7}});
             db.putRow(LocalDb::products, json::object{{"id", 100}});
             db.put(LocalDb::stock, QStringLiteral("1:1"), LocalDb::stockRecord(5));
         },
         "b a | 7 30 100 | {\"quantity\":5} | 2 3"},
        // A transaction rolled back leaves nothing; one committed inside it stays with it.
        {[](LocalDb &db) {
             LocalDb::Transaction outer(db);
             db.remove(LocalDb::products, 30);
             {
                 LocalDb::Transaction inner(db);
                 db.put(LocalDb::stock, QStringLiteral("1:1"), LocalDb::stockRecord(4));
             }
             db.put(LocalDb::outbox, QStringLiteral("c"), op(5));
             outer.commit();
         },
         "b a c | 7 100 | {\"quantity\":5} | 3 2"},
        {[](LocalDb &db) {
             LocalDb::Transaction tx(db);
             db.put(LocalDb::outbox, QStringLiteral("d"), op(6));
         },
         "b a c | 7 100 | {\"quantity\":5} | 3 2"},
        {[](LocalDb &db) { db.remove(LocalDb::outbox, QStringLiteral("b")); }, "a c | 7 100 | {\"quantity\":5} | 2 2"},
    };
    for (const Step &step : steps) {
        step.write(*m_db);
        EXPECT_EQ(view(), step.reads);
    }
    EXPECT_TRUE(m_told.isEmpty()) << "told of a change before its commit";

    holder.release();
    m_db->waitForWrites();
    EXPECT_EQ(view(), steps[std::size(steps) - 1].reads);
    EXPECT_EQ(Json::write(*m_db->get(LocalDb::outbox, QStringLiteral("a"))), R"({"n":4})");
    // Told in the order of the commits, once each.
    EXPECT_EQ(m_told, QStringList({"outbox:b", "outbox:a", "outbox:a", "outbox:a", "products:7", "products:100",
                                   "stock:1:1", "outbox:c", "products:30", "outbox:b"}));

    // A database opened afresh reads the same file.
    const std::string settled = view();
    m_db.reset();
    m_db = LocalDb::open(m_dir.path());
    EXPECT_EQ(view(), settled);
}

TEST_F(LocalDbWriterTest, ClearEmptiesEveryStoreAtOnceAndLaterWritesLandInTheEmptiedStores)
{
    m_db->put(LocalDb::outbox, QStringLiteral("a"), op(1));
    m_db->putRow(LocalDb::products, json::object{{"id", 30}});
    m_db->setMeta(QStringLiteral("locale"), "en");
    LockHolder holder(m_db->filePath());
    const quint64 before = m_db->generation();
    m_db->clear();
    EXPECT_EQ(m_db->generation(), before + 1);
    m_db->put(LocalDb::outbox, QStringLiteral("z"), op(2));
    EXPECT_EQ(view(), "z | | none | 1 0");
    EXPECT_FALSE(m_db->getMeta<QString>(QStringLiteral("locale")));

    holder.release();
    m_db->waitForWrites();
    EXPECT_EQ(view(), "z | | none | 1 0");
    EXPECT_EQ(m_db->count(LocalDb::meta), 0);
}

// Work handed over whole (a pulled page) runs on the writer's thread after the writes made
// before it; its change is told on this thread once it is committed, and read from then on.
TEST_F(LocalDbWriterTest, WorkRunsOnTheWriterAfterEarlierWritesAndIsToldHereOnceCommitted)
{
    QStringList stores;
    QObject::connect(m_db.get(), &LocalDb::storeChanged, [&](const QString &store) {
        EXPECT_EQ(QThread::currentThread(), m_db->thread());
        stores << store;
    });
    m_db->put(LocalDb::stock, QStringLiteral("1:1"), LocalDb::stockRecord(1));
    QThread *ranOn = nullptr;
    const LocalDb::Written applied = m_db->write([&](LocalDb::Writing &writing) {
        ranOn = QThread::currentThread();
        for (qint64 id = 1; id <= 3; ++id)
            writing.putRow(LocalDb::products, json::object{{"id", id}});
        writing.put(LocalDb::stock, QStringLiteral("1:1"), LocalDb::stockRecord(9));
    });
    m_db->put(LocalDb::meta, QStringLiteral("since:products"), "t1");
    m_db->waitForWrites();

    EXPECT_TRUE(applied.isDone());
    EXPECT_FALSE(applied.error());
    EXPECT_NE(ranOn, QThread::currentThread());
    EXPECT_EQ(stores, QStringList({"stock", "products", "stock", "meta"}));
    EXPECT_EQ(m_db->count(LocalDb::products), 3);
    EXPECT_EQ(Json::write(*m_db->get(LocalDb::stock, QStringLiteral("1:1"))), R"({"quantity":9})");
}

// A write that fails never happened: reads no longer see it, and a write made before its
// failure was known (perhaps from what it read) fails with it. Once the failure is told,
// writes go on.
TEST_F(LocalDbWriterTest, AFailedWriteIsUndoneWithTheWritesMadeBeforeItsFailureWasKnown)
{
    m_db->put(LocalDb::outbox, QStringLiteral("kept"), op(1));
    m_db->waitForWrites();
    LocalDbConditions::readOnly(*m_db, true);

    const LocalDb::Written refused = m_db->put(LocalDb::outbox, QStringLiteral("sale"), op(2));
    const LocalDb::Written after = m_db->put(LocalDb::stock, QStringLiteral("1:1"), LocalDb::stockRecord(-2));
    m_db->waitForWrites();
    ASSERT_TRUE(refused.error());
    ASSERT_TRUE(after.error());
    try {
        std::rethrow_exception(after.error());
    } catch (const LocalDbError &error) {
        EXPECT_EQ(error.kind(), LocalDbError::Kind::readOnly);
    }
    EXPECT_EQ(keysOf(m_db->find(LocalDb::outbox)), std::vector<QString>{"kept"});
    EXPECT_FALSE(m_db->get(LocalDb::stock, QStringLiteral("1:1")));
    EXPECT_TRUE(m_told.filter("sale").isEmpty());

    LocalDbConditions::readOnly(*m_db, false);
    const LocalDb::Written again = m_db->put(LocalDb::outbox, QStringLiteral("sale"), op(2));
    m_db->waitForWrites();
    EXPECT_FALSE(again.error());
    EXPECT_EQ(m_db->count(LocalDb::outbox), 2);
}

// The way the window's thread used to write, kept for comparing: each write is on the disk and
// told before the call returns.
TEST(LocalDbOnCallingThread, EachWriteIsCommittedAndToldBeforeItReturns)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto db = LocalDb::open(dir.path(), LocalDb::Writes::onCallingThread);
    EXPECT_FALSE(db->writesOffThread());
    QStringList told;
    QObject::connect(db.get(), &LocalDb::storeChanged, [&](const QString &store) { told << store; });
    const LocalDb::Written written = db->put(LocalDb::outbox, QStringLiteral("a"), op(1));
    EXPECT_TRUE(written.isDone());
    EXPECT_EQ(told, QStringList({"outbox"}));
    const LocalDbSnapshot snapshot(db->filePath());
    EXPECT_EQ(snapshot.findText(LocalDb::outbox).size(), 1u);
}
