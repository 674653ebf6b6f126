#include "support/DbTest.h"

#include <functional>
#include <gtest/gtest.h>

namespace
{

// Far longer than any test may run: a wait that is not cut short at the
// statement limit runs into the test's own timeout.
constexpr int kForeverMs = 600000;
constexpr int kShortLimitMs = 300;

class StatementTimeoutTest : public DbTest
{
protected:
    // A server whose statements are stopped after a short limit.
    DbServer impatientServer() const
    {
        DbServer impatient = server();
        impatient.lockWaitMs = kForeverMs;
        impatient.statementTimeoutMs = kShortLimitMs;
        return impatient;
    }

    // A statement that never finishes by itself.
    QString endlessStatement() const
    {
        return engine() == DbEngine::Postgres
            ? QStringLiteral("SELECT pg_sleep(600)")
            : QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT COUNT(*) FROM c");
    }

    static int errorCode(const std::function<void()>& action)
    {
        try {
            action();
        } catch (const DbError& e) {
            return e.code();
        }
        return DbErrorCode::None;
    }

    static qint64 rowCount(const Database& db)
    {
        DbQuery count(db, QStringLiteral("SELECT COUNT(*) FROM \"Sample\""));
        count.exec();
        return count.next() ? count.integer(0) : -1;
    }
};

TEST_P(StatementTimeoutTest, AWaitForAnotherConnectionsLockEndsWithinTheLimit)
{
    Database holder = openDatabase(QStringLiteral("holder"));
    holder.execute(QStringLiteral("CREATE TABLE \"Sample\" (\"Number\" INTEGER, \"Name\" VARCHAR(20))"));
    holder.execute(QStringLiteral("INSERT INTO \"Sample\" VALUES (1, 'Ann')"));
    const QString waiterName = QStringLiteral("waiter");
    Database waiter = Database::open(impatientServer(), remoteName(QStringLiteral("data")), waiterName);

    {
        WriteTransaction holding(holder);
        ASSERT_TRUE(holding.lockRow(QStringLiteral("Sample"), QStringLiteral("Number"), 1));
        EXPECT_EQ(errorCode([&] {
            WriteTransaction waiting(waiter);
            waiting.lockRow(QStringLiteral("Sample"), QStringLiteral("Number"), 1);
        }),
            DbErrorCode::StatementTimeout);
    }
    // The waiter's connection is fine once the lock is gone.
    {
        WriteTransaction tx(waiter);
        EXPECT_TRUE(tx.lockRow(QStringLiteral("Sample"), QStringLiteral("Number"), 1));
        waiter.execute(QStringLiteral("UPDATE \"Sample\" SET \"Name\" = 'Bob'"));
        tx.commit();
    }
    Database::close(waiterName);
}

TEST_P(StatementTimeoutTest, AStatementPastTheLimitIsStoppedAndItsTransactionLeavesNothing)
{
    const QString name = QStringLiteral("impatient");
    openDatabase(name);
    Database db = Database::open(impatientServer(), remoteName(QStringLiteral("data")), name);
    db.execute(QStringLiteral("CREATE TABLE \"Sample\" (\"Number\" INTEGER, \"Name\" VARCHAR(20))"));
    {
        WriteTransaction tx(db);
        db.execute(QStringLiteral("INSERT INTO \"Sample\" VALUES (1, 'Ann')"));
        try {
            db.execute(endlessStatement());
            ADD_FAILURE() << "the endless statement ended";
        } catch (const DbError& e) {
            EXPECT_EQ(e.code(), DbErrorCode::StatementTimeout) << e.what();
            EXPECT_TRUE(e.serverUnreachable());
        }
    }
    EXPECT_EQ(rowCount(db), 0);
    db.execute(QStringLiteral("INSERT INTO \"Sample\" VALUES (2, 'Bob')"));
    EXPECT_EQ(rowCount(db), 1);
}

CVN_DB_TEST_SUITE(StatementTimeoutTest);

} // namespace
