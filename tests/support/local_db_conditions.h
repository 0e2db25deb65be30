#pragma once

#include "core/storage/local_db.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <gtest/gtest.h>

// A device's database put, through SQLite itself, in a state a shop's computer can be in, so
// that its writes fail with the codes the real conditions give: "query_only" answers every
// write as a read-only file does (SQLITE_READONLY); a page count capped at the pages the file
// has, with none free, answers as a full disk does (SQLITE_FULL). Root ignores file modes and
// no test may make a small file system, but these hold for every user. A lock is taken by a
// second connection to the file, as another program would.
namespace LocalDbConditions {

// Run on the database's write connection: the pragmas below hold for it alone.
inline qint64 pragma(LocalDb &db, const QString &statement)
{
    qint64 value = 0;
    db.runOnWriteConnection([&](QSqlDatabase &connection) {
        QSqlQuery query(connection);
        EXPECT_TRUE(query.exec(statement)) << statement.toStdString();
        value = query.next() ? query.value(0).toLongLong() : 0;
        query.finish();
    });
    return value;
}

inline void readOnly(LocalDb &db, bool on)
{
    pragma(db, on ? QStringLiteral("PRAGMA query_only=1") : QStringLiteral("PRAGMA query_only=0"));
}

// No page more for the file and none left free in it: the next write that needs a page fails.
inline void fill(LocalDb &db)
{
    pragma(db, QStringLiteral("PRAGMA max_page_count=%1").arg(pragma(db, QStringLiteral("PRAGMA page_count"))));
    const QString filler(3000, QLatin1Char('x'));
    for (int i = 0; i < 10000 && pragma(db, QStringLiteral("PRAGMA freelist_count")) > 0; ++i) {
        const LocalDb::Written written = db.setMeta(QStringLiteral("filler:%1").arg(i), Json::jval(filler));
        db.waitForWrites();
        if (written.error())
            break;
    }
    ASSERT_EQ(pragma(db, QStringLiteral("PRAGMA freelist_count")), 0);
}

// Room again, as when the shop frees space on its disk.
inline void unfill(LocalDb &db)
{
    pragma(db, QStringLiteral("PRAGMA max_page_count=1073741823"));
}

inline const QString kOtherProgram = QStringLiteral("another program");

// Another program opens the file and holds its write lock until `release`. The database's own
// connection waits for it no longer, so its writes fail at once as they would after the wait
// (SQLITE_BUSY).
inline void hold(LocalDb &db)
{
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kOtherProgram);
    other.setDatabaseName(db.filePath());
    ASSERT_TRUE(other.open());
    ASSERT_TRUE(QSqlQuery(other).exec(QStringLiteral("BEGIN IMMEDIATE")));
    pragma(db, QStringLiteral("PRAGMA busy_timeout=0"));
}

// The other program lets go and closes the file; the database's connection waits for locks
// again as it was made to.
inline void release(LocalDb &db)
{
    {
        QSqlDatabase other = QSqlDatabase::database(kOtherProgram);
        QSqlQuery(other).exec(QStringLiteral("ROLLBACK"));
        other.close();
    }
    QSqlDatabase::removeDatabase(kOtherProgram);
    pragma(db, QStringLiteral("PRAGMA busy_timeout=5000"));
}

} // namespace LocalDbConditions
