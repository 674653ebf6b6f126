/*
 * Checks how the statement limits of a DbServer end a wait on each engine. The cases are a row
 * lock held by another connection, a statement that never ends, and an action timed by WaitBudget
 * whose shared allowance shortens both the limit for its statements and any reconnection. The
 * fixture supplies a server copy with a short statement limit, an endless statement for each
 * engine, errorCode to turn a thrown DbError into its code, and rowCount. Connections opened
 * directly with Database::open are closed again by name.
 */
#include "db/StatementWatchdog.h"
#include "db/WaitBudget.h"
#include "support/DbTest.h"

#include <QSqlDatabase>
#include <chrono>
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
        // The lock wait is made endless, so only the statement limit can end the waiter; this is
        // why the first test expects StatementTimeout.
        impatient.lockWaitMs = kForeverMs;
        impatient.statementTimeoutMs = kShortLimitMs;
        return impatient;
    }

    // A statement that never finishes by itself.
    QString endlessStatement() const
    {
        // Postgres sleeps for 600 seconds. The other engine counts the rows of a recursive CTE
        // that has no end condition.
        return engine() == DbEngine::Postgres
            ? QStringLiteral("SELECT pg_sleep(600)")
            : QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT COUNT(*) FROM c");
    }

    // Returns None when the action throws nothing; exceptions of other types propagate.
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
        // Returns -1 when the count yields no row.
        return count.next() ? count.integer(0) : -1;
    }
};

TEST_P(StatementTimeoutTest, AWaitForAnotherConnectionsLockEndsWithinTheLimit)
{
    Database holder = openDatabase(QStringLiteral("holder"));
    holder.execute(QStringLiteral("CREATE TABLE \"Sample\" (\"Number\" INTEGER, \"Name\" VARCHAR(20))"));
    holder.execute(QStringLiteral("INSERT INTO \"Sample\" VALUES (1, 'Ann')"));
    const QString waiterName = QStringLiteral("waiter");
    // The waiter reaches the same remote database under a connection name of its own, with the
    // impatient limits.
    Database waiter = Database::open(impatientServer(), remoteName(QStringLiteral("data")), waiterName);

    {
        WriteTransaction holding(holder);
        ASSERT_TRUE(holding.lockRow(QStringLiteral("Sample"), QStringLiteral("Number"), 1));
        // The waiting transaction lives only inside the lambda, so it is gone before the holder's
        // lock is released.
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
    // The transaction block ended without a commit, so the row inserted before the timeout must be
    // gone. The later insert shows the connection still works.
    EXPECT_EQ(rowCount(db), 0);
    db.execute(QStringLiteral("INSERT INTO \"Sample\" VALUES (2, 'Bob')"));
    EXPECT_EQ(rowCount(db), 1);
}

// Within one action on the screen, a statement gets what the action has
// left, and a lost connection is not reached again when too little is left
// for it; outside an action each has its own limit again.
TEST_P(StatementTimeoutTest, AnActionsStatementsAndReconnectionsShareItsAllowance)
{
    DbServer patient = server();
    patient.lockWaitMs = kForeverMs;
    patient.statementTimeoutMs = kForeverMs;
    const QString name = QStringLiteral("patient");
    openDatabase(name);
    Database db = Database::open(patient, remoteName(QStringLiteral("data")), name);
    const std::chrono::milliseconds allowance
        = std::chrono::milliseconds(kForeverMs) + std::chrono::seconds(patient.connectTimeoutSeconds);
    ASSERT_EQ(WaitBudget::allowance(patient), allowance);
    {
        WaitBudget action;
        // Leaves kCutAfter + 300 ms of the allowance, so the statement is cut after 300 ms rather
        // than after its own long limit, as the message check expects.
        WaitBudget::spend(allowance - StatementWatchdog::kCutAfter - std::chrono::milliseconds(kShortLimitMs));
        try {
            db.execute(endlessStatement());
            ADD_FAILURE() << "the endless statement ended";
        } catch (const DbError& e) {
            EXPECT_EQ(e.code(), DbErrorCode::StatementTimeout) << e.what();
            EXPECT_TRUE(e.message().contains(QStringLiteral("after %1 ms").arg(kShortLimitMs))) << e.what();
        }
        // Drops the Qt connection without reopening it; what is left of the action's allowance is
        // then too little to reconnect, giving ConnectionLost.
        QSqlDatabase::database(name, false).close();
        EXPECT_EQ(errorCode([&] { db.execute(QStringLiteral("SELECT 1")); }), DbErrorCode::ConnectionLost);
    }
    // Outside the action, the reconnection is attempted again and succeeds.
    EXPECT_NO_THROW(db.execute(QStringLiteral("SELECT 1")));
    Database::close(name);
}

CVN_DB_TEST_SUITE(StatementTimeoutTest);

} // namespace
