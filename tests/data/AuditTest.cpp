/*
 * Checks that writing an audit record through the data module stores one row with the right type
 * text, shortened fields and the server's time. It also checks what happens when the write fails:
 * a refused row, a lock held elsewhere, a closed connection, a missing table or a lost server
 * link. In every case the call returns normally, and the user sees either one plain message
 * through FakeMessages or nothing. WriteLockHolder's constructor blocks until a second connection
 * on its own thread holds the lock, so the audit write that follows really has to contend with it.
 * AuditTest is instantiated by CVN_DB_TEST_SUITE, while AuditLinkTest runs on PostgreSQL only and
 * routes the data connection through a proxy that cuts the link at chosen points.
 */
#include "support/DataModuleTest.h"
#include "support/Fakes.h"
#include "support/LinkCuttingProxy.h"

#include <chrono>
#include <future>
#include <thread>

namespace
{

// The refused-row test expects this text after the engine's "Duplicate Key: " prefix, and the lock
// test checks that its "repair" advice does not appear.
const QString kNotWritten
    = QStringLiteral("Could not write to audit file. \n\nUse Database Maintenance to repair your data.");

// Another workstation writing: its own connection, on a thread of its own,
// holds the write lock that an Audit insert needs for holdMs, then commits.
class WriteLockHolder
{
public:
    // taken.get() waits on the promise, so construction ends only once the other connection holds
    // the lock, or rethrows if opening or locking failed; the lock is then released holdMs later
    // on the thread, whatever the test does meanwhile.
    WriteLockHolder(const DbServer& server, const QString& remoteName, int holdMs)
    {
        std::promise<void> held;
        std::future<void> taken = held.get_future();
        // The promise is moved into the lambda, which must be mutable so that set_value and
        // set_exception can be called on that copy.
        m_thread = std::thread([server, remoteName, holdMs, held = std::move(held)]() mutable {
            const QString name = QStringLiteral("other-workstation");
            try {
                Database db = Database::open(server, remoteName, name);
                {
                    WriteTransaction hold(db);
                    // SQLite's BEGIN IMMEDIATE already holds the database;
                    // PostgreSQL inserts wait only on a lock of the table.
                    if (db.engine() == DbEngine::Postgres)
                        db.execute(QStringLiteral("LOCK TABLE \"Audit\" IN EXCLUSIVE MODE"));
                    held.set_value();
                    std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
                    hold.commit();
                }
            } catch (...) {
                held.set_exception(std::current_exception());
            }
            // The named connection is closed after the transaction's scope has ended, both after a
            // commit and after a caught failure.
            Database::close(name);
        });
        taken.get();
    }
    // Joining waits for the hold to end and commit, so code after the holder's scope runs with the
    // lock released.
    ~WriteLockHolder() { m_thread.join(); }

private:
    std::thread m_thread;
};

class AuditTest : public DataModuleTest
{
protected:
    // Fixed time, down to milliseconds; on SQLite the stored Change Date must equal it exactly.
    FakeClock clock { db::naive(QDate(2025, 3, 3), QTime(14, 5, 7, 250)) };
    // Records each shown message as a (type, text) pair; the silent failure paths assert it stays
    // empty.
    FakeMessages messages;

    // Table, item id and comment are fixed, so each test varies only the type, the user code and
    // the amount.
    void write(TAuditType type, const QString& user = QStringLiteral("101"), Money amount = Money())
    {
        dm().WriteAuditRecord(
            type, QStringLiteral("Hours"), QStringLiteral("42"), QStringLiteral("comment"), user, QString(), amount);
    }

    QVariant rowCount() { return scalar(QStringLiteral("SELECT Count(*) FROM \"Audit\"")); }
};

TEST_P(AuditTest, TypeNamesAndDeletedAmountOnlyForDeleteVoidDiscard)
{
    struct Case {
        TAuditType type;
        Money amount;
        const char* typeText;
        bool amountKept;
    };
    // Deleted Amount is kept only for Delete, Void and Discard, and for Delete only when the
    // amount is non-zero: 1234 cents is kept, Money() gives NULL. fromRaw(1) checks that the
    // smallest raw unit survives, and a type cast from 6 is written as "Unknown".
    const Case cases[] = {
        { autChange, Money::fromCents(500), "Change", false },
        { autDelete, Money(), "Delete", false },
        { autDelete, Money::fromCents(1234), "Delete", true },
        { autAccess, Money::fromCents(700), "Access", false },
        { autOverride, Money::fromCents(300), "Override", false },
        { autVoid, Money::fromCents(-250), "Void", true },
        { autDiscard, Money::fromRaw(1), "Discard", true },
        { static_cast<TAuditType>(6), Money::fromCents(900), "Unknown", false },
    };
    for (const Case& c : cases)
        write(c.type, QStringLiteral("101"), c.amount);

    // Ordering by Number pairs each row with the case written at the same position.
    DbQuery rows(data(), QStringLiteral("SELECT \"Type\", \"Deleted Amount\" FROM \"Audit\" ORDER BY \"Number\""));
    rows.exec();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeText);
        ASSERT_TRUE(rows.next());
        EXPECT_EQ(rows.text(0), QString::fromUtf8(c.typeText));
        if (c.amountKept)
            EXPECT_EQ(rows.money(1), c.amount);
        else
            EXPECT_TRUE(rows.isNull(1));
    }
    // Exactly one row per case, no more.
    EXPECT_FALSE(rows.next());
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_P(AuditTest, WritesServerTimeDescriptionAndValuesCutToTheFieldSizes)
{
    // 35 characters, cut to 30 for Table; the 25-character item is cut to 20, and the 11- and
    // 12-character user codes are cut to 10.
    const QString table35 = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789");
    const QString item25 = QStringLiteral("I234567890123456789012345");
    // These reads bracket the write with the server's own clock, so the Change Date check also
    // holds on PostgreSQL, whose time the test does not control.
    const QDateTime before = dm().GetADSServerDateTime();
    dm().WriteAuditRecord(autAccess, table35, item25, QStringLiteral("Access denied using password ****"),
        QStringLiteral("U2345678901"), QStringLiteral("M23456789012"), Money());
    const QDateTime after = dm().GetADSServerDateTime();

    DbQuery row(data(),
        QStringLiteral("SELECT \"Table\", \"Item ID\", \"Description\", \"Change Date\", "
                       "\"User Code\", \"Override By\", \"Deleted Amount\" FROM \"Audit\""));
    row.exec();
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.text(0), table35.left(30));
    EXPECT_EQ(row.text(1), item25.left(20));
    // The description gains a program prefix and CRLF; the link test finds the insert statement by
    // that prefix.
    EXPECT_EQ(row.text(2), QStringLiteral("Program: Time Clock\r\nAccess denied using password ****"));
    EXPECT_EQ(row.text(4), QStringLiteral("U234567890"));
    EXPECT_EQ(row.text(5), QStringLiteral("M234567890"));
    EXPECT_TRUE(row.isNull(6));
    // The server's clock: the fake one on SQLite, PostgreSQL's own otherwise.
    const QDateTime changeDate = row.dateTime(3);
    if (engine() == DbEngine::Sqlite) {
        EXPECT_EQ(changeDate, clock.now());
    }
    EXPECT_LE(before, changeDate);
    EXPECT_LE(changeDate, after);
    EXPECT_FALSE(row.next());
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_P(AuditTest, RefusedRowShowsTheEngineMessageAndReturnsNormally)
{
    // A unique index on User Code makes the second row for user 101 a duplicate key that the
    // engine refuses.
    exec(QStringLiteral("CREATE UNIQUE INDEX \"Audit Unique User\" ON \"Audit\" (\"User Code\")"));
    write(autAccess, QStringLiteral("101"));
    ASSERT_TRUE(messages.shown.isEmpty());

    EXPECT_NO_THROW(write(autAccess, QStringLiteral("101")));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].first, MessageType::Plain);
    EXPECT_EQ(messages.shown[0].second, QStringLiteral("Duplicate Key: ") + kNotWritten);

    // The failed row leaves the table usable for the next one.
    write(autAccess, QStringLiteral("102"));
    // The rows for 101 and 102; the refused duplicate is not counted.
    EXPECT_EQ(rowCount().toInt(), 2);
    EXPECT_EQ(messages.shown.size(), 1);
}

TEST_P(AuditTest, LockReleasedWithinTheWaitIsWaitedFor)
{
    // The lock is held for a quarter of the wait, so the write waits it out and succeeds without a
    // message.
    const WriteLockHolder other(server(), remoteName(QStringLiteral("data")), server().lockWaitMs / 4);
    EXPECT_NO_THROW(write(autAccess));
    EXPECT_EQ(rowCount().toInt(), 1);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_P(AuditTest, LockHeldPastTheWaitIsReportedAsALockNotAsDamage)
{
    {
        // The lock is held 1500 ms past the wait, so the write gives up while the other connection
        // still holds it.
        const WriteLockHolder other(server(), remoteName(QStringLiteral("data")), server().lockWaitMs + 1500);
        EXPECT_NO_THROW(write(autAccess));
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].first, MessageType::Plain);
        EXPECT_TRUE(messages.shown[0].second.startsWith(QStringLiteral("Record Locked: ")));
        EXPECT_FALSE(messages.shown[0].second.contains(QStringLiteral("repair")));
    }
    // The holder has been joined here, and no row remains from the write that timed out.
    EXPECT_EQ(rowCount().toInt(), 0);
    // Once the other workstation is done the next row goes in as usual.
    write(autAccess);
    EXPECT_EQ(rowCount().toInt(), 1);
    EXPECT_EQ(messages.shown.size(), 1);
}

TEST_P(AuditTest, ClosedConnectionLosesTheRowSilently)
{
    Database::close(DbConnection::Data);
    EXPECT_NO_THROW(write(autDelete, QStringLiteral("101"), Money::fromCents(100)));
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_P(AuditTest, MissingTableLosesTheRowSilently)
{
    exec(QStringLiteral("DROP TABLE \"Audit\""));
    EXPECT_NO_THROW(write(autChange));
    EXPECT_TRUE(messages.shown.isEmpty());
}

CVN_DB_TEST_SUITE(AuditTest);

// The server stops or drops the link while the row is being posted: the row
// is lost as with an unreachable server, without sending anyone to repair
// data that is sound.
class AuditLinkTest : public AuditTest
{
};

TEST_P(AuditLinkTest, AServerLostDuringThePostLosesTheRowSilently)
{
    DbServer impatient = server();
    // A 300 ms statement timeout ends a statement on a frozen link quickly instead of letting it
    // hang.
    impatient.statementTimeoutMs = 300;
    for (const LinkCut where : { LinkCut::Freeze, LinkCut::BeforeCommit, LinkCut::AfterCommit }) {
        SCOPED_TRACE(int(where));
        // A fresh relay each pass, opened as the data connection, so one pass's cut does not carry
        // into the next.
        LinkCuttingProxy relay(server().host, quint16(server().port));
        relay.open(impatient, remoteName(QStringLiteral("data")), DbConnection::Data);
        // The row's description is bound to the insert alone.
        relay.cutAtNextStatementHolding("Program: Time Clock", where);
        EXPECT_NO_THROW(write(autAccess));
        EXPECT_TRUE(messages.shown.isEmpty());
        relay.thaw();
    }
}

// Only PostgreSQL is listed, since the relay sits on a network link to the server's host and port.
INSTANTIATE_TEST_SUITE_P(Engines, AuditLinkTest, ::testing::Values(DbEngine::Postgres),
    [](const ::testing::TestParamInfo<DbEngine>& info) { return engineName(info.param).toStdString(); });

} // namespace
