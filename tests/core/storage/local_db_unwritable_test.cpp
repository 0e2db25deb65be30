// A database that cannot take writes (a read-only file, a full disk, another program holding
// it) says which of them it is and in which folder, refuses the write whole and keeps every
// record it held; once the cause is gone, writes go on.

#include "core/storage/local_db.h"
#include "support/local_db_conditions.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct Condition
{
    const char *name;
    LocalDbError::Kind kind;
    std::function<void(LocalDb &)> apply;
    std::function<void(LocalDb &)> lift;
    // A write that is rolled back at once shows it too (start-up asks this way).
    bool probeSees;
};

const Condition kConditions[] = {
    {"read-only", LocalDbError::Kind::readOnly, [](LocalDb &db) { LocalDbConditions::readOnly(db, true); },
     [](LocalDb &db) { LocalDbConditions::readOnly(db, false); }, true},
    {"full", LocalDbError::Kind::full, [](LocalDb &db) { LocalDbConditions::fill(db); },
     [](LocalDb &db) { LocalDbConditions::unfill(db); }, false},
    // Another program holds the write lock, and this one waits for it no longer.
    {"locked", LocalDbError::Kind::locked, [](LocalDb &db) { LocalDbConditions::hold(db); },
     [](LocalDb &db) { LocalDbConditions::release(db); }, true},
};

class LocalDbUnwritable : public ::testing::TestWithParam<Condition>
{
};

void PrintTo(const Condition &c, std::ostream *out)
{
    *out << c.name;
}

template<typename Write>
std::optional<LocalDbError> refusal(Write write)
{
    try {
        write();
    } catch (const LocalDbError &error) {
        return error;
    }
    return std::nullopt;
}

} // namespace

TEST_P(LocalDbUnwritable, TheCauseAndFolderAreNamedAndNothingStoredIsLost)
{
    const Condition &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::unique_ptr<LocalDb> db = LocalDb::open(dir.path());
    const json::object sale{{"entity", "invoice"}, {"payload", json::object{{"total", 12}}}};
    db->put(LocalDb::outbox, QStringLiteral("sale-1"), sale);
    // On the disk before the other program takes the lock: else the writer may be the one kept
    // waiting with it, and fail it.
    db->waitForWrites();

    c.apply(*db);
    const json::object another{{"entity", "invoice"}, {"payload", json::object{{"note", std::string(8000, 'n')}}}};
    const std::optional<LocalDbError> refused = refusal([&] {
        LocalDb::Transaction tx(*db);
        db->put(LocalDb::outbox, QStringLiteral("sale-2"), another);
        db->setMeta(QStringLiteral("in_flight"), another);
        const LocalDb::Written written = tx.commit();
        db->waitForWrites();
        if (written.error())
            std::rethrow_exception(written.error());
    });
    ASSERT_TRUE(refused) << "the write was taken";
    EXPECT_EQ(refused->kind(), c.kind) << refused->what();
    EXPECT_EQ(refused->folder(), QDir::toNativeSeparators(QDir(dir.path()).absolutePath()));
    EXPECT_EQ(db->folder(), refused->folder());
    if (c.probeSees) {
        const std::optional<LocalDbError> probed = refusal([&] { db->checkWritable(); });
        ASSERT_TRUE(probed);
        EXPECT_EQ(probed->kind(), c.kind);
        EXPECT_FALSE(db->takesWritesNow());
    }
    // What was there is there, and nothing of the refused write is.
    EXPECT_EQ(db->get(LocalDb::outbox, QStringLiteral("sale-1")), sale);
    EXPECT_FALSE(db->get(LocalDb::outbox, QStringLiteral("sale-2")));
    EXPECT_FALSE(db->getMeta<json::object>(QStringLiteral("in_flight")));

    c.lift(*db);
    EXPECT_TRUE(db->takesWritesNow());
    db->checkWritable();
    db->put(LocalDb::outbox, QStringLiteral("sale-2"), another);
    EXPECT_EQ(db->count(LocalDb::outbox), 2);
    EXPECT_FALSE(db->getMeta<json::value>(QStringLiteral("write_probe"))) << "the probe is never stored";
}

INSTANTIATE_TEST_SUITE_P(Conditions, LocalDbUnwritable, ::testing::ValuesIn(kConditions),
                         [](const ::testing::TestParamInfo<Condition> &info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// The till asks again and again whether another program still holds the file: each answer comes
// without waiting out the lock, and the writes after it wait as long as they did before.
TEST(LocalDbLocked, AskingWhetherWritesAreTakenLeavesTheWaitAsItWas)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::unique_ptr<LocalDb> db = LocalDb::open(dir.path());
    LocalDbConditions::hold(*db);
    LocalDbConditions::pragma(*db, QStringLiteral("PRAGMA busy_timeout=250"));
    EXPECT_FALSE(db->takesWritesNow());
    EXPECT_EQ(LocalDbConditions::pragma(*db, QStringLiteral("PRAGMA busy_timeout")), 250);
    LocalDbConditions::release(*db);
    EXPECT_TRUE(db->takesWritesNow());
    EXPECT_EQ(LocalDbConditions::pragma(*db, QStringLiteral("PRAGMA busy_timeout")), 5000);
}
