/*
 * Exercises LocalDb, a SQLite-backed store of JSON records, on real files in temporary folders.
 * The fixture opens a fresh database for each of its tests and collects the store names that
 * storeChanged reports, so a test can check both what was kept and which stores were announced.
 * Where a notice is expected, waitForWrites() comes before the comparison; reads are made straight
 * after a write and must already see it. Transaction tests lean on scope: a Transaction that
 * leaves its block without commit() undoes its writes. The LocalDbOpen tests do without the
 * fixture because they must arrange the folder before anything is opened.
 */
#include "core/storage/local_db.h"
#include "core/storage/local_db_prepare.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class LocalDbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test runs with a null m_db.
        ASSERT_TRUE(m_dir.isValid());
        m_db = LocalDb::open(m_dir.path());
        // There is no receiver object, so Qt runs the lambda directly during the emit, and the
        // connection lasts as long as the LocalDb does.
        QObject::connect(m_db.get(), &LocalDb::storeChanged,
                         [this](const QString &store) { m_told << store; });
    }

    json::object row(qint64 id, const char *name)
    {
        return json::object{{"id", id}, {"name", name}};
    }

    // Drops the values so that a single comparison checks both which records came back and in what
    // order.
    template<typename K>
    static std::vector<K> keys(const std::vector<StoredRecord<K>> &records)
    {
        std::vector<K> out;
        for (const auto &r : records)
            out.push_back(r.key);
        return out;
    }

    // Declared before m_db so that it is destroyed after it: the database closes first, then its
    // folder is deleted.
    QTemporaryDir m_dir;
    std::unique_ptr<LocalDb> m_db;
    QStringList m_told;
};

} // namespace

TEST_F(LocalDbTest, MetaReadsNoneUntilWrittenAndKeepsOnlyTheLastValue)
{
    EXPECT_FALSE(m_db->getMeta<QString>("locale").has_value());
    m_db->setMeta("locale", "en");
    m_db->setMeta("locale", "ar_SA");
    EXPECT_EQ(m_db->getMeta<QString>("locale"), QStringLiteral("ar_SA"));
    // Two writes to one key leave one record; the second replaces the first instead of adding to
    // it.
    EXPECT_EQ(m_db->count(LocalDb::meta), 1);

    // A stored null reads as no value, whatever type the caller asks for.
    m_db->setMeta("cart_pos_b3", nullptr);
    EXPECT_FALSE(m_db->getMeta<json::object>("cart_pos_b3").has_value());
}

TEST_F(LocalDbTest, MetaValuesComeBackAsStoredWithTheirKeyOrder)
{
    // The keys are deliberately not in alphabetical order, and the result is compared as text, so
    // a store that sorted or reordered them would fail.
    const QByteArray settings = R"({"mode":"network","address":"10.0.0.9","auto_print":true,"copies":2})";
    m_db->setMeta("print_settings", Json::parse(settings));
    m_db->setMeta("flag", true);
    m_db->setMeta("ratio", 2.5);
    m_db->setMeta("count", 42);
    m_db->setMeta("list", json::array{1, "two"});

    EXPECT_EQ(Json::write(*m_db->getMeta<json::object>("print_settings")), settings);
    EXPECT_EQ(m_db->getMeta<bool>("flag"), true);
    EXPECT_EQ(m_db->getMeta<double>("ratio"), 2.5);
    // The stored integer 42 can be read as a double or as a qint64. The reverse does not hold for
    // a fraction: the next test expects 2.5 read as qint64 to throw.
    EXPECT_EQ(m_db->getMeta<double>("count"), 42.0);
    EXPECT_EQ(m_db->getMeta<qint64>("count"), 42);
    EXPECT_EQ(m_db->getMeta<json::array>("list")->size(), 2u);
    EXPECT_EQ(Json::write(*m_db->getMeta<json::value>("list")), R"([1,"two"])");
}

// A value of the wrong type throws instead of reading as empty, so a caller can tell a mismatch
// from a key that was never written.
TEST_F(LocalDbTest, MetaOfAnotherTypeFailsTheRead)
{
    m_db->setMeta("locale", "en");
    m_db->setMeta("cart_pos_b1", json::object{{"lines", json::array{}}});
    m_db->setMeta("ratio", 2.5);
    EXPECT_THROW(m_db->getMeta<json::object>("locale"), LocalDbTypeError);
    EXPECT_THROW(m_db->getMeta<QString>("cart_pos_b1"), LocalDbTypeError);
    EXPECT_THROW(m_db->getMeta<bool>("locale"), LocalDbTypeError);
    EXPECT_THROW(m_db->getMeta<qint64>("ratio"), LocalDbTypeError);
}

TEST_F(LocalDbTest, StockRecordOfProductTwelveInWarehouseThreeLiesUnderTwelveColonThree)
{
    m_db->put(LocalDb::stock, LocalDb::stockKey(12, 3), LocalDb::stockRecord(5.5));
    const auto records = m_db->find(LocalDb::stock);
    ASSERT_EQ(records.size(), 1u);
    // The product comes first and the warehouse second; swapping the arguments of stockKey would
    // give "3:12", another record.
    EXPECT_EQ(records[0].key, QStringLiteral("12:3"));
    EXPECT_EQ(Json::write(records[0].value), R"({"quantity":5.5})");
    EXPECT_EQ(Json::write(*m_db->get(LocalDb::stock, "12:3")), R"({"quantity":5.5})");
}

TEST_F(LocalDbTest, RowIdsReadAsIntegerKeys)
{
    struct Case { const char *row; std::optional<qint64> key; };
    // A whole number counts as a key in any of three forms: 7, 7.0 and the text "7" all give 7. A
    // fraction, a null, text that is no number and a missing id have no key, so rowKey throws.
    const Case cases[] = {
        {R"({"id":7.0})", 7},   {R"({"id":7})", 7},         {R"({"id":"7"})", 7},
        {R"({"id":7.5})", {}},  {R"({"id":null})", {}},     {R"({"id":"x"})", {}},
        {R"({"name":"no id"})", {}},
    };
    for (const Case &c : cases) {
        const json::object row = Json::parseObject(c.row);
        if (c.key)
            EXPECT_EQ(LocalDb::rowKey(row), *c.key) << c.row;
        else
            EXPECT_THROW(LocalDb::rowKey(row), LocalDbError) << c.row;
    }
}

TEST_F(LocalDbTest, PulledRowWithIdSevenPointZeroReplacesRowSevenWhole)
{
    m_db->putRow(LocalDb::products, Json::parseObject(R"({"id":7,"name":"Cola","sku":"C1","barcodes":["622"]})"));
    m_db->putRow(LocalDb::products, Json::parseObject(R"({"id":7.0,"name":"Cola Zero"})"));

    // The ids 7 and 7.0 must land on one key; kept apart, they would leave two records here.
    EXPECT_EQ(m_db->count(LocalDb::products), 1);
    const auto stored = m_db->get(LocalDb::products, 7);
    ASSERT_TRUE(stored.has_value());
    // The second row replaces the first, with no merging: sku and barcodes are gone. The id is
    // also stored as 7, not as the 7.0 that came in.
    EXPECT_EQ(Json::write(*stored), R"({"id":7,"name":"Cola Zero"})");
}

TEST_F(LocalDbTest, RecordsRoundTripAndDeleteByKey)
{
    const json::object invoice = Json::parseObject(
        R"({"uuid":"3f2a9c1e","local_number":"OFF-3F2A9C","total":101,"items":[{"name":"شاي","quantity":2}]})");
    m_db->put(LocalDb::offlineInvoices, "3f2a9c1e", invoice);
    EXPECT_EQ(Json::write(*m_db->get(LocalDb::offlineInvoices, "3f2a9c1e")), Json::write(invoice));

    EXPECT_TRUE(m_db->remove(LocalDb::offlineInvoices, "3f2a9c1e"));
    // remove() reports whether a record was there, so the second call on the same key returns
    // false and does not fail.
    EXPECT_FALSE(m_db->remove(LocalDb::offlineInvoices, "3f2a9c1e"));
    EXPECT_FALSE(m_db->get(LocalDb::offlineInvoices, "3f2a9c1e").has_value());
    EXPECT_FALSE(m_db->get(LocalDb::products, 1).has_value());
}

TEST_F(LocalDbTest, FindSortsByFieldAndKeepsKeyOrderAmongEquals)
{
    // The rows cover each sorting case: two equal names (2 and 4), a missing name (3), an Arabic
    // name (5) and a number where text is usual (6).
    m_db->putRow(LocalDb::categories, row(1, "Tea"));
    m_db->putRow(LocalDb::categories, row(2, "Bread"));
    m_db->putRow(LocalDb::categories, json::object{{"id", 3}});
    m_db->putRow(LocalDb::categories, row(4, "Bread"));
    m_db->putRow(LocalDb::categories, row(5, "خبز"));
    m_db->putRow(LocalDb::categories, json::object{{"id", 6}, {"name", 10}});

    // Without sortBy the records come in key order.
    EXPECT_EQ(keys(m_db->find(LocalDb::categories)), (std::vector<qint64>{1, 2, 3, 4, 5, 6}));
    // Absent names first, numbers before texts, Latin before Arabic; equal names in key order.
    EXPECT_EQ(keys(m_db->find(LocalDb::categories, {.sortBy = "name"})),
              (std::vector<qint64>{3, 6, 2, 4, 1, 5}));
    // Descending is not the ascending list read backwards: the groups are reversed, but the two
    // "Bread" rows stay in key order, 2 before 4.
    EXPECT_EQ(keys(m_db->find(LocalDb::categories, {.sortBy = "name", .descending = true})),
              (std::vector<qint64>{5, 1, 2, 4, 6, 3}));

    // The filter applies before the limit. Row 3 has no name and drops out, leaving 6, 2, 4, 1, 5,
    // of which the first two are 6 and 2. Limiting first would take 3 and 6 and then lose 3.
    const auto named = m_db->find(LocalDb::categories,
                                  {.sortBy = "name",
                                   .where = [](const json::object &o) { return Json::find(o, "name") != nullptr; },
                                   .limit = 2});
    EXPECT_EQ(keys(named), (std::vector<qint64>{6, 2}));
}

TEST_F(LocalDbTest, OutboxListsOperationsInTheOrderTheyWereQueued)
{
    // Queued in this order, with a clock that went back between the second and the third.
    const std::pair<const char *, const char *> queued[] = {
        {"c1", "2024-05-01T10:00:00.000"}, {"a2", "2024-05-01T10:05:00.000"}, {"b3", "2024-05-01T09:00:00.000"}};
    // Neither the uuid nor created_at follows the queueing order: sorting by uuid would put a2
    // first, and sorting by time would put b3 first.
    for (const auto &[uuid, at] : queued)
        m_db->put(LocalDb::outbox, uuid, json::object{{"entity", "invoice"}, {"created_at", at}});

    // A rejection writes the first record back with its error: it keeps its place.
    auto first = *m_db->get(LocalDb::outbox, "c1");
    first["error"] = "Product not found";
    // Writing over an existing key must not move it. If put() deleted and reinserted the record at
    // the end, c1 would come after b3 and the operations would be listed out of order.
    m_db->put(LocalDb::outbox, "c1", first);
    // An accepted operation leaves; one queued later goes to the end.
    m_db->remove(LocalDb::outbox, "a2");
    m_db->put(LocalDb::outbox, "a4", json::object{{"entity", "expense"}});

    const auto pending = m_db->find(LocalDb::outbox);
    EXPECT_EQ(keys(pending), (std::vector<QString>{"c1", "b3", "a4"}));
    EXPECT_EQ(Json::text(pending[0].value, "error"), QStringLiteral("Product not found"));
}

TEST_F(LocalDbTest, ClearEmptiesEveryStoreInOneTransaction)
{
    m_db->clear(); // an empty database clears without error
    // Nothing was removed, so no store is announced.
    EXPECT_TRUE(m_told.isEmpty());

    for (const auto &store : LocalDb::syncStores)
        m_db->putRow(store, row(1, "x"));
    m_db->put(LocalDb::stock, LocalDb::stockKey(1, 1), LocalDb::stockRecord(3));
    m_db->put(LocalDb::outbox, "u1", json::object{{"entity", "invoice"}});
    m_db->put(LocalDb::offlineInvoices, "u1", json::object{{"local_number", "OFF-U1"}});
    m_db->setMeta("locale", "en");
    m_db->setMeta("since:products", "2024-05-01 10:00:00");
    // The notices of the setup writes must have arrived before the list is cleared, or they would
    // be counted with those of clear().
    m_db->waitForWrites();
    m_told.clear();

    m_db->clear();
    m_db->waitForWrites();

    for (const auto &store : LocalDb::syncStores)
        EXPECT_EQ(m_db->count(store), 0) << store.name;
    EXPECT_EQ(m_db->count(LocalDb::stock), 0);
    EXPECT_EQ(m_db->count(LocalDb::outbox), 0);
    EXPECT_EQ(m_db->count(LocalDb::offlineInvoices), 0);
    EXPECT_EQ(m_db->count(LocalDb::meta), 0);
    EXPECT_FALSE(m_db->getMeta<QString>("locale").has_value());
    // One notice per emptied store, after the one commit.
    EXPECT_EQ(m_told.count("products"), 1);
    EXPECT_EQ(m_told.count("stock"), 1);
}

TEST_F(LocalDbTest, CommittedTransactionTellsListenersOncePerStoreAfterCommit)
{
    {
        LocalDb::Transaction tx(*m_db);
        m_db->putRow(LocalDb::products, row(1, "Tea"));
        m_db->putRow(LocalDb::products, row(2, "Sugar"));
        m_db->put(LocalDb::stock, LocalDb::stockKey(1, 1), LocalDb::stockRecord(4));
        // Nothing is told while the transaction is open, because it could still be rolled back.
        EXPECT_TRUE(m_told.isEmpty());
        tx.commit();
    }
    m_db->waitForWrites();
    EXPECT_EQ(m_told, (QStringList{"products", "stock"}));
    EXPECT_EQ(m_db->count(LocalDb::products), 2);

    // Outside a transaction each write commits, and tells, on its own; a delete of nothing
    // changes nothing.
    m_told.clear();
    m_db->remove(LocalDb::products, 1);
    m_db->remove(LocalDb::products, 99);
    m_db->waitForWrites();
    // One notice, not two: removing row 1 changed the store, while row 99 never existed.
    EXPECT_EQ(m_told, QStringList{"products"});
}

TEST_F(LocalDbTest, RolledBackTransactionLeavesNoTraceAndTellsNoOne)
{
    m_db->putRow(LocalDb::products, row(1, "Tea"));
    m_db->waitForWrites();
    m_told.clear();

    // The second row of a page fails: the exception unwinds the transaction.
    EXPECT_THROW(
        {
            LocalDb::Transaction tx(*m_db);
            m_db->putRow(LocalDb::products, row(1, "Green tea"));
            m_db->put(LocalDb::stock, LocalDb::stockKey(1, 1), LocalDb::stockRecord(9));
            m_db->putRow(LocalDb::products, json::object{{"id", "bad"}});
            tx.commit();
        },
        LocalDbError);

    // The id "bad" has no integer key, so the third putRow throws before commit() is reached, and
    // the two writes that had succeeded go with it.
    EXPECT_TRUE(m_told.isEmpty());
    // Row 1 existed before the transaction, so the rollback has to bring back its old content, not
    // just drop the new one.
    EXPECT_EQ(Json::text(*m_db->get(LocalDb::products, 1), "name"), QStringLiteral("Tea"));
    EXPECT_EQ(m_db->count(LocalDb::stock), 0);

    // The database is usable again at once.
    m_db->putRow(LocalDb::products, row(2, "Sugar"));
    m_db->waitForWrites();
    EXPECT_EQ(m_told, QStringList{"products"});
}

TEST_F(LocalDbTest, InnerTransactionRollsBackOnlyItsOwnWrites)
{
    {
        LocalDb::Transaction outer(*m_db);
        m_db->putRow(LocalDb::products, row(1, "Tea"));
        {
            // Never committed, so its end undoes the stock write alone; the product written by the
            // outer level stays.
            LocalDb::Transaction inner(*m_db);
            m_db->put(LocalDb::stock, LocalDb::stockKey(1, 1), LocalDb::stockRecord(4));
        }
        {
            LocalDb::Transaction inner(*m_db);
            m_db->putRow(LocalDb::brands, row(1, "Lipton"));
            inner.commit();
        }
        // Even the committed inner level tells no one yet; its notice waits for the outermost
        // commit.
        EXPECT_TRUE(m_told.isEmpty());
        outer.commit();
    }
    m_db->waitForWrites();
    // Products were written before brands, yet brands are told first: the expected order is that
    // of the store names, not of the writes. Stock is absent because its only write was undone.
    EXPECT_EQ(m_told, (QStringList{"brands", "products"}));
    EXPECT_EQ(m_db->count(LocalDb::stock), 0);
    EXPECT_EQ(m_db->count(LocalDb::brands), 1);

    // An inner commit is undone by an outer rollback, and nobody is told.
    m_told.clear();
    {
        // Both share one block, so C++ destroys inner first and outer last. The outer one ends
        // without a commit and takes the already committed inner write with it.
        LocalDb::Transaction outer(*m_db);
        LocalDb::Transaction inner(*m_db);
        m_db->putRow(LocalDb::products, row(2, "Sugar"));
        inner.commit();
    }
    m_db->waitForWrites();
    EXPECT_TRUE(m_told.isEmpty());
    EXPECT_FALSE(m_db->get(LocalDb::products, 2).has_value());
}

// The catalogue reads a pulled stock page by its keys instead of the whole store: the keys a
// change is told with must be exactly those written, or none when they cannot all be named.
TEST_F(LocalDbTest, AChangeNamesTheKeysItWroteWhenItCan)
{
    QList<std::pair<QString, QStringList>> listed;
    // The keys are taken by value and sorted so that the comparison does not depend on the order
    // they arrive in. The list is a local that the connection outlives, so writes must be waited
    // for before the test returns.
    QObject::connect(m_db.get(), &LocalDb::recordsChanged, [&](const QString &store, QStringList keys) {
        keys.sort();
        listed.append({store, keys});
    });
    const auto stock = [&](qint64 product, qint64 warehouse, double quantity) {
        m_db->put(LocalDb::stock, LocalDb::stockKey(product, warehouse), LocalDb::stockRecord(quantity));
    };

    // A page: every key once, a removed one too, and an inner level's keys that were undone left out.
    {
        LocalDb::Transaction tx(*m_db);
        stock(1, 1, 4);
        stock(2, 1, 5);
        stock(1, 1, 6);
        {
            LocalDb::Transaction undone(*m_db);
            stock(9, 9, 1);
        }
        {
            LocalDb::Transaction kept(*m_db);
            m_db->remove(LocalDb::stock, LocalDb::stockKey(2, 1));
            m_db->putRow(LocalDb::products, row(7, "Tea"));
            kept.commit();
        }
        tx.commit();
    }
    m_db->waitForWrites();
    // Key 1:1 was written twice and 2:1 written and then removed, yet each is listed once; 9:9 was
    // rolled back and is missing. Integer keys are told as text, so product 7 arrives as "7".
    EXPECT_EQ(listed, (QList<std::pair<QString, QStringList>>{{"products", {"7"}}, {"stock", {"1:1", "2:1"}}}));
    // storeChanged is sent as well as recordsChanged, so a listener that needs only store names
    // can ignore the keys.
    EXPECT_EQ(m_told, (QStringList{"products", "stock"}));

    // One write outside a transaction names its key at once.
    listed.clear();
    stock(3, 2, 1);
    m_db->waitForWrites();
    EXPECT_EQ(listed, (QList<std::pair<QString, QStringList>>{{"stock", {"3:2"}}}));

    // A store emptied at once, or more keys than are listed: the store's notice alone.
    listed.clear();
    m_told.clear();
    m_db->clear();
    {
        LocalDb::Transaction tx(*m_db);
        // One key more than the limit, the smallest page that is no longer listed.
        for (qint64 product = 1; product <= LocalDb::kMostListedKeys + 1; ++product)
            stock(product, 1, 1);
        tx.commit();
    }
    m_db->waitForWrites();
    EXPECT_TRUE(listed.isEmpty());
    // One notice comes from clear() and one from the commit of the large page.
    EXPECT_EQ(m_told.count("stock"), 2);
}

TEST_F(LocalDbTest, DataOutlivesTheConnectionInAWalFile)
{
    m_db->put(LocalDb::outbox, "u1", json::object{{"entity", "invoice"}});
    m_db->setMeta("locale", "en");

    // A second instance on another folder at the same time does not disturb the first.
    QTemporaryDir other;
    auto second = LocalDb::open(other.path());
    EXPECT_EQ(second->count(LocalDb::outbox), 0);

    // The first instance is closed before the same folder is opened again, so what is read next
    // must come from the file and not from memory.
    m_db.reset();
    m_db = LocalDb::open(m_dir.path());
    EXPECT_EQ(m_db->count(LocalDb::outbox), 1);
    EXPECT_EQ(m_db->getMeta<QString>("locale"), QStringLiteral("en"));
    m_db.reset();

    // A plain Qt connection looks at the file without going through LocalDb. WAL mode is recorded
    // in the database file itself, so a new connection reports it.
    QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "local-db-test-raw");
    raw.setDatabaseName(m_dir.filePath("tavlino.db"));
    ASSERT_TRUE(raw.open());
    {
        // The query lives in its own block because it must be gone before the connection is
        // removed; Qt warns about a connection that is still in use.
        QSqlQuery q(raw);
        ASSERT_TRUE(q.exec("PRAGMA journal_mode") && q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("wal"));
    }
    raw.close();
    // Drops the last handle on the connection, which removeDatabase() needs for the same reason.
    raw = QSqlDatabase();
    QSqlDatabase::removeDatabase("local-db-test-raw");
}

TEST(LocalDbOpen, FailsWhenTheFolderCannotBeMade)
{
    QTemporaryDir dir;
    // A regular file stands where the folder should be, so making the folder fails whatever rights
    // the test runs with. The second case below has the file as a parent in the path.
    QFile blocker(dir.filePath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(LocalDb::open(dir.filePath("not-a-folder")), LocalDbError);
    EXPECT_THROW(LocalDb::open(dir.filePath("not-a-folder/sub")), LocalDbError);
}

TEST(LocalDbOpen, APreparedFileIsOpenedWithEveryStoreAndNothingWritten)
{
    QTemporaryDir dir;
    // get() blocks until the preparation is done and would rethrow its failure here.
    prepareLocalDatabase(dir.path()).get();
    // The preparing connection is closed: its log was folded into the file and removed.
    const QString log = dir.filePath(QStringLiteral("tavlino.db-wal"));
    EXPECT_FALSE(QFile::exists(log));

    auto db = LocalDb::open(dir.path());
    // Opening found every store made and the schema current: no change went to the log, so
    // nothing waited for the disk.
    EXPECT_TRUE(!QFile::exists(log) || QFile(log).size() == 0) << QFile(log).size();
    db->put(LocalDb::outbox, "u1", json::object{{"entity", "invoice"}});
    db->setMeta("locale", "en");
    EXPECT_EQ(db->count(LocalDb::outbox), 1);
    db->waitForWrites();
    // The log does grow on a real write, which shows that the checks for an empty log in this test
    // can tell the difference.
    EXPECT_GT(QFile(log).size(), 0);

    // The next start writes nothing either, and finds what the last one kept.
    db.reset();
    // Closing the last connection folds the log into the file, so anything found in it after this
    // open would come from the open itself.
    db = LocalDb::open(dir.path());
    EXPECT_TRUE(!QFile::exists(log) || QFile(log).size() == 0) << QFile(log).size();
    EXPECT_EQ(db->count(LocalDb::outbox), 1);
    EXPECT_EQ(db->getMeta<QString>("locale"), QStringLiteral("en"));
}

TEST(LocalDbOpen, APreparationThatFailsHoldsItsFailure)
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The call itself must not throw: it stands outside EXPECT_THROW, and the failure stays in the
    // future until get() rethrows it.
    std::future<void> prepared = prepareLocalDatabase(dir.filePath("not-a-folder/sub"));
    EXPECT_THROW(prepared.get(), LocalDbError);
}
