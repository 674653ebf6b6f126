/*
 * Tests, run once per database engine through DbTest, that values of each column kind survive a
 * round trip through a sample table, that out-of-range amounts raise DbError, and that duplicate
 * keys and locked rows get their own DbErrorCode. Further cases check that kept prepared
 * statements hold no stale read, that writes with RETURNING give all their rows, and which zone
 * stamps are counted in. FullDiskTest runs SQLite connections over a FullDiskVfs that refuses
 * writes on demand. SqliteFilesTest checks the modes of the data folder, the database file and its
 * journals. Most cases call createSample first.
 */
#include "support/DbTest.h"
#include "support/FileModes.h"
#include "support/FullDiskVfs.h"

#include <QFileInfo>
#include <QSqlRecord>

#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace
{

class DatabaseTest : public DbTest
{
protected:
    // Column types come from the connection's SqlDialect, so the same statement builds the table
    // on every engine. Number is an auto-increment key, and later cases expect the first inserted
    // row to get Number 1.
    void createSample(const Database& db)
    {
        const SqlDialect& e = db.dialect();
        db.execute(QStringLiteral("CREATE TABLE \"Sample\" (\"Number\" %1, \"At\" %2, \"Day\" %3, \"Amount\" %4, "
                                  "\"Flag\" %5, \"Name\" %6)")
                       .arg(e.columnType(DbFieldKind::AutoIncrement), e.columnType(DbFieldKind::DateTime),
                           e.columnType(DbFieldKind::Date), e.columnType(DbFieldKind::Money),
                           e.columnType(DbFieldKind::Boolean), e.columnType(DbFieldKind::Text, 30)));
    }
};

TEST_P(DatabaseTest, ValuesSurviveARoundTrip)
{
    Database db = openDatabase(QStringLiteral("data"));
    createSample(db);

    struct Row {
        QDateTime at;
        QDate day;
        Money amount;
        bool flag;
        QString name;
    };
    // Edge values: milliseconds, a leap day, the 1899-12-30 day-count origin, the smallest raw
    // amounts (-1 and 3), accented and emoji text, and a null QString.
    const Row rows[] = {
        { db::naive(QDate(2025, 3, 9), QTime(2, 30, 15, 123)), QDate(2025, 3, 9), Money::fromRaw(123456789), true,
            QStringLiteral("Zoë Müller-Ångström") },
        { db::naive(QDate(1999, 12, 31), QTime(23, 59, 59, 999)), QDate(2000, 2, 29), Money::fromRaw(-1), false,
            QStringLiteral("Ñandú 🍕") },
        { db::naive(QDate(2025, 1, 1), QTime(0, 0)), QDate(1899, 12, 30), Money::fromRaw(3), true, QString() },
    };
    for (const Row& r : rows) {
        DbQuery insert(db,
            QStringLiteral("INSERT INTO \"Sample\" (\"At\", \"Day\", \"Amount\", \"Flag\", \"Name\") "
                           "VALUES (?, ?, ?, ?, ?) RETURNING \"Number\""));
        // The binds run in the order of the five placeholders.
        insert.bind(r.at).bind(r.day).bind(r.amount).bind(r.flag).bind(r.name).exec();
        ASSERT_TRUE(insert.next());
        // RETURNING hands back the generated key as a row, so next() must succeed before
        // integer(0) is read.
        EXPECT_GT(insert.integer(0), 0);
    }

    // Ordering by the auto-increment key returns the rows in insert order, which the loop below
    // relies on.
    DbQuery select(db,
        QStringLiteral("SELECT \"At\", \"Day\", \"Amount\", \"Flag\", \"Name\" FROM \"Sample\" "
                       "ORDER BY \"Number\""));
    select.exec();
    for (const Row& r : rows) {
        ASSERT_TRUE(select.next());
        EXPECT_EQ(select.dateTime(0), r.at);
        EXPECT_EQ(select.date(1), r.day);
        EXPECT_EQ(select.money(2), r.amount);
        EXPECT_EQ(select.boolean(3), r.flag);
        EXPECT_EQ(select.text(4), r.name);
    }
    EXPECT_FALSE(select.next());

    // Sums of amounts come back exact to the ten-thousandth, and date-times
    // compare as bound values in a WHERE clause.
    DbQuery sum(
        db, QStringLiteral("SELECT SUM(\"Amount\"), COUNT(*) FROM \"Sample\" WHERE \"At\" >= ? AND \"Flag\" = ?"));
    // At >= 2025-01-01 is inclusive, so rows one and three match but not the 1999 row; both have
    // Flag true. The sum is 123456789 + 3 = 123456792 raw, and the count is 2.
    sum.bind(db::naive(QDate(2025, 1, 1))).bind(true).exec();
    ASSERT_TRUE(sum.next());
    EXPECT_EQ(sum.money(0), Money::fromRaw(123456792));
    EXPECT_EQ(sum.integer(1), 2);

    DbQuery tenths(db, QStringLiteral("UPDATE \"Sample\" SET \"Amount\" = ?"));
    // A raw value of 1000 is 0.1 (12.5 reads back as 125000, so the raw unit is a ten-thousandth).
    // Three rows sum to exactly 3000.
    tenths.bind(Money::fromRaw(1000)).exec();
    EXPECT_EQ(tenths.rowsAffected(), 3);
    DbQuery sum2(db, QStringLiteral("SELECT SUM(\"Amount\") FROM \"Sample\""));
    sum2.exec();
    ASSERT_TRUE(sum2.next());
    EXPECT_EQ(sum2.money(0), Money::fromRaw(3000));
}

// NUMERIC(19,4) and REAL both hold more than Money does.
TEST_P(DatabaseTest, StoredAmountsPastTheRangeOfMoneyAreAnErrorNotAWrappedValue)
{
    Database db = openDatabase(QStringLiteral("data"));
    createSample(db);
    // The amounts are bound as text into the numeric column. The first two lie past the largest
    // Money, whose raw int64 maximum reads as 922337203685477.5807; 12.5 fits.
    const char* const texts[] = { "999999999999999.9999", "-999999999999999.9999", "12.5" };
    for (const char* text : texts)
        DbQuery(db, QStringLiteral("INSERT INTO \"Sample\" (\"Amount\") VALUES (?)")).bind(text).exec();
    DbQuery select(db, QStringLiteral("SELECT \"Amount\" FROM \"Sample\" ORDER BY \"Number\""));
    select.exec();
    // Only the first two rows are out of range, so each read must throw instead of returning a
    // wrapped number.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(select.next());
        EXPECT_THROW(select.money(0), DbError) << texts[i];
    }
    ASSERT_TRUE(select.next());
    EXPECT_EQ(select.money(0), Money::fromRaw(125000));
}

TEST(ReadMoneyTest, ValuesPastTheRangeRaiseDbError)
{
    // The exact int64 bounds, scaled by ten thousand, are accepted. Exponent notation is read too:
    // 1.5e3 is 1500, which is raw 15000000.
    EXPECT_EQ(readMoney(QStringLiteral("922337203685477.5807")).raw(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(readMoney(QStringLiteral("-922337203685477.5808")).raw(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(readMoney(QStringLiteral("1.5e3")).raw(), 15000000);
    // Rejected inputs: one past the integer part of the maximum, 1e19, a NaN string, and doubles
    // whose raw value overflows int64. For example, 1e15 times 10^4 is 1e19, which is above about
    // 9.22e18.
    const QVariant outside[] = { QStringLiteral("999999999999999.9999"), QStringLiteral("922337203685478"),
        QStringLiteral("1e19"), QStringLiteral("NaN"), QVariant(1e15), QVariant(-1e15),
        QVariant(std::numeric_limits<double>::quiet_NaN()) };
    for (const QVariant& v : outside) {
        try {
            readMoney(v);
            ADD_FAILURE() << v.toString().toStdString() << " was read";
        } catch (const DbError& e) {
            // The message must quote the rejected value as QVariant::toString renders it.
            EXPECT_TRUE(e.message().contains(v.toString())) << e.message().toStdString();
        }
    }
}

TEST_P(DatabaseTest, DuplicateKeyIsClassified)
{
    Database db = openDatabase(QStringLiteral("data"));
    createSample(db);
    // The unique index makes the second identical insert a constraint violation, which must map to
    // DuplicateKey on every engine.
    db.execute(QStringLiteral("CREATE UNIQUE INDEX \"By Name\" ON \"Sample\" (\"Name\")"));
    db.execute(QStringLiteral("INSERT INTO \"Sample\" (\"Name\") VALUES (?)"), { QStringLiteral("Ann") });
    try {
        db.execute(QStringLiteral("INSERT INTO \"Sample\" (\"Name\") VALUES (?)"), { QStringLiteral("Ann") });
        FAIL() << "the second insert was accepted";
    } catch (const DbError& e) {
        EXPECT_EQ(e.code(), DbErrorCode::DuplicateKey) << e.what();
    }
}

TEST_P(DatabaseTest, RowLockedByAnotherConnectionIsClassified)
{
    Database first = openDatabase(QStringLiteral("first"));
    createSample(first);
    first.execute(QStringLiteral("INSERT INTO \"Sample\" (\"Name\") VALUES (?)"), { QStringLiteral("Ann") });

    // A copy of the server settings with a 200 ms lock wait, so the blocked lock attempt gives up
    // quickly instead of stalling the test.
    DbServer impatient = server();
    impatient.lockWaitMs = 200;
    const QString secondName = QStringLiteral("second");
    // Opened directly under its own connection name, so it can be closed by that name further
    // down.
    Database second = Database::open(impatient, remoteName(QStringLiteral("data")), secondName);

    {
        // The holding transaction keeps the row locked until the end of this block.
        WriteTransaction holding(first);
        EXPECT_TRUE(holding.lockRow(QStringLiteral("Sample"), QStringLiteral("Number"), 1));
        try {
            // The throw leaves this block, so the waiting transaction is destroyed without a
            // commit.
            WriteTransaction waiting(second);
            waiting.lockRow(QStringLiteral("Sample"), QStringLiteral("Number"), 1);
            FAIL() << "the second connection got the lock";
        } catch (const DbError& e) {
            EXPECT_EQ(e.code(), DbErrorCode::RecordLocked) << e.what();
        }
    }
    // Once the first lets go, the second writes; a missing row reports false.
    {
        WriteTransaction tx(second);
        EXPECT_TRUE(tx.lockRow(QStringLiteral("Sample"), QStringLiteral("Number"), 1));
        // A key with no row gives false, not an error.
        EXPECT_FALSE(tx.lockRow(QStringLiteral("Sample"), QStringLiteral("Number"), 99));
        second.execute(
            QStringLiteral("UPDATE \"Sample\" SET \"Name\" = ? WHERE \"Number\" = ?"), { QStringLiteral("Bob"), 1 });
        tx.commit();
    }
    // The second connection is closed before the first reads the committed update.
    Database::close(secondName);
    DbQuery check(first, QStringLiteral("SELECT \"Name\" FROM \"Sample\""));
    check.exec();
    ASSERT_TRUE(check.next());
    EXPECT_EQ(check.text(0), QStringLiteral("Bob"));
}

TEST_P(DatabaseTest, AKeptStatementHoldsNoReadAndServesTwoQueriesAtOnce)
{
    Database first = openDatabase(QStringLiteral("first"));
    createSample(first);
    const QString byName = QStringLiteral("SELECT \"Number\" FROM \"Sample\" WHERE \"Name\" <> ? ORDER BY \"Number\"");
    // Runs byName to completion each time and collects the numbers in order.
    auto numbers = [&] {
        DbQuery query(first, byName);
        query.bind(QStringLiteral("nobody")).exec();
        QList<qint64> found;
        while (query.next())
            found << query.integer(0);
        return found;
    };
    first.execute(QStringLiteral("INSERT INTO \"Sample\" (\"Name\") VALUES (?)"), { QStringLiteral("Ann") });
    {
        // Left at its first row: the kept statement is reset when the query ends.
        DbQuery query(first, byName);
        query.bind(QStringLiteral("nobody")).exec();
        // The query goes out of scope with its cursor still on the first row. The count below
        // shows that this did not leave a read snapshot open on the connection.
        ASSERT_TRUE(query.next());
    }
    Database second = openDatabase(QStringLiteral("second"));
    second.execute(QStringLiteral("INSERT INTO \"Sample\" (\"Name\") VALUES (?)"), { QStringLiteral("Bob") });
    {
        DbQuery count(first, QStringLiteral("SELECT COUNT(*) FROM \"Sample\" WHERE \"Name\" <> ?"));
        count.bind(QStringLiteral("nobody")).exec();
        ASSERT_TRUE(count.next());
        // Ann plus Bob, who was inserted by the second connection after the abandoned query.
        EXPECT_EQ(count.integer(0), 2) << "an old snapshot was kept";
    }
    EXPECT_EQ(numbers(), (QList<qint64> { 1, 2 }));
    // pg_prepared_statements lists this connection's prepared statements. The pattern matches
    // byName with ? rewritten as $1, and a count of 1 means every run of byName shared one
    // statement.
    if (engine() == DbEngine::Postgres) {
        // Prepared once for the connection and kept, not once per query.
        DbQuery prepared(first, QStringLiteral("SELECT COUNT(*) FROM pg_prepared_statements WHERE statement LIKE ?"));
        prepared.bind(QStringLiteral("%\"Name\" <> $1 ORDER BY%")).exec();
        ASSERT_TRUE(prepared.next());
        EXPECT_EQ(prepared.integer(0), 1);
    }
    {
        // Cid gets Number 3, which the outer loop below expects.
        WriteTransaction tx(first);
        first.execute(QStringLiteral("INSERT INTO \"Sample\" (\"Name\") VALUES (?)"), { QStringLiteral("Cid") });
        tx.commit();
    }

    // The same text inside a loop over it runs on a statement of its own.
    DbQuery outer(first, byName);
    outer.bind(QStringLiteral("nobody")).exec();
    QList<qint64> seen;
    // While the outer cursor is open, numbers() runs the same text; it must neither reset the
    // outer statement nor see fewer than three rows.
    while (outer.next()) {
        seen << outer.integer(0);
        EXPECT_EQ(numbers().size(), 3);
    }
    EXPECT_EQ(seen, (QList<qint64> { 1, 2, 3 }));
}

// A write that returns rows gives every one of them, from the first, and
// its columns by name; on SQLite it was committed by then.
TEST_P(DatabaseTest, AWriteThatReturnsRowsGivesThemAllFromTheFirst)
{
    Database db = openDatabase(QStringLiteral("data"));
    createSample(db);
    for (const char* name : { "Ann", "Bob", "Cid" })
        db.execute(QStringLiteral("INSERT INTO \"Sample\" (\"Name\") VALUES (?)"), { QString::fromLatin1(name) });

    DbQuery update(
        db, QStringLiteral("UPDATE \"Sample\" SET \"Flag\" = ? WHERE \"Name\" <> ? RETURNING \"Number\", \"Name\""));
    update.bind(true).bind(QStringLiteral("Bob")).exec();
    // Ann and Cid match Name <> Bob.
    EXPECT_EQ(update.rowsAffected(), 2);
    // The RETURNING columns are reachable by name through the underlying query's record.
    EXPECT_EQ(update.raw().record().indexOf(QStringLiteral("Name")), 1);
    QStringList names;
    while (update.next())
        names << update.text(1);
    // Sorted, because the order of RETURNING rows is not relied on.
    names.sort();
    EXPECT_EQ(names, QStringList({ QStringLiteral("Ann"), QStringLiteral("Cid") }));
    // Releases the statement before another connection reads the table.
    update.finish();

    Database other = openDatabase(QStringLiteral("other"));
    DbQuery flagged(other, QStringLiteral("SELECT COUNT(*) FROM \"Sample\" WHERE \"Flag\" = ?"));
    flagged.bind(true).exec();
    ASSERT_TRUE(flagged.next());
    EXPECT_EQ(flagged.integer(0), 2) << "another connection sees the write once it is done";
}

// The zone elapsed time is counted in: on a server the one its clock stamps in
// (the session's where the clock carries none), whether it
// names its rules or only an offset; the workstation's where it is the server.
TEST_P(DatabaseTest, TimeIsCountedInTheZoneTheTimesAreStampedIn)
{
    struct Case {
        const char* zone;
        QDate day;
        int offsetHours;
    };
    // New York in winter (-5) and in summer (-4), and a POSIX-style zone given only as an offset
    // of +3 with no rule name.
    const Case cases[] = {
        { "America/New_York", QDate(2025, 1, 15), -5 },
        { "America/New_York", QDate(2025, 7, 15), -4 },
        { "<+03>-03", QDate(2025, 7, 15), 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + ' ' + c.day.toString(Qt::ISODate).toStdString());
        const StampedConnection stamped = openStampedIn(QStringLiteral("stamped"), c.zone);
        // Noon UTC on the case's day, far from any changeover hour. The expected offset is in
        // milliseconds, so -5 hours is -18000000.
        const qint64 noon = QDateTime(c.day, QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
        EXPECT_EQ(stamped.db.stampZone().offsetMs(noon), c.offsetHours * 3600000LL);
    }

    // The server's clock keeps the zone it was made in: a session or a role
    // set elsewhere moves neither the stamps nor what is counted from them.
    if (engine() == DbEngine::Postgres) {
        const Database maker = openDatabase(QStringLiteral("clockmaker"));
        // Sets the zone for the whole session, not just one transaction, before the procedures are
        // created in it.
        maker.execute(QStringLiteral("SELECT set_config('TimeZone', 'Asia/Kolkata', false)"));
        for (const QString& sql : maker.dialect().procedureDefinitions())
            maker.execute(sql);
        const StampedConnection stamped = openStampedIn(QStringLiteral("stamped"), "UTC");
        const qint64 noon = QDateTime(QDate(2025, 7, 15), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
        // Asia/Kolkata is +5:30, which is 19800000 ms, even though the stamped connection was
        // opened in UTC.
        EXPECT_EQ(stamped.db.stampZone().offsetMs(noon), 19800000LL);
        // Removes the settings attached to "GetDateTime", so the zone does not carry over to later
        // cases.
        maker.execute(QStringLiteral("ALTER FUNCTION \"GetDateTime\"() RESET ALL"));
    }
}

CVN_DB_TEST_SUITE(DatabaseTest);

// SQLite on a disk that fills up as a write commits: a write is done only
// once its commit is, however it returns.
class FullDiskTest : public DatabaseTest
{
protected:
    // Gives -1 when the count returns no row, which keeps a failed read apart from an empty table.
    qint64 rows(const Database& db)
    {
        DbQuery count(db, QStringLiteral("SELECT COUNT(*) FROM \"Sample\""));
        count.exec();
        return count.next() ? count.integer(0) : -1;
    }
    // The trace makes a failure report the caller's line. The write must throw WriteError with
    // SQLite's full-disk message; returning normally counts as a failure.
    static void expectFull(int line, const std::function<void()>& write)
    {
        SCOPED_TRACE(line);
        try {
            write();
            ADD_FAILURE() << "a write whose commit failed was done";
        } catch (const DbError& e) {
            EXPECT_EQ(e.code(), DbErrorCode::WriteError) << e.what();
            EXPECT_EQ(e.message(), QStringLiteral("database or disk is full"));
        }
    }

    // Constructed before the case opens any connection, so they all go through it.
    FullDiskVfs disk;
};

TEST_P(FullDiskTest, AWriteThatReturnsRowsFailsWithItsCommit)
{
    Database db = openDatabase(QStringLiteral("data"));
    createSample(db);
    const QString insert = QStringLiteral("INSERT INTO \"Sample\" (\"Name\") VALUES (?) RETURNING \"Number\"");
    db.execute(QStringLiteral("INSERT INTO \"Sample\" (\"Name\") VALUES (?)"), { QStringLiteral("Zed") });

    // Zed was written before the disk filled, so the final count shows that nothing after it
    // survived.
    disk.fill();
    // exec alone must throw, even though no row is ever read.
    expectFull(__LINE__, [&] {
        DbQuery query(db, insert);
        query.bind(QStringLiteral("Ann")).exec();
    });
    expectFull(__LINE__, [&] {
        DbQuery query(db, QStringLiteral("UPDATE \"Sample\" SET \"Name\" = ? RETURNING \"Number\""));
        query.bind(QStringLiteral("Bob")).exec();
    });
    // Those that return nothing and transactions failed as they should already.
    expectFull(__LINE__, [&] { db.execute(QStringLiteral("INSERT INTO \"Sample\" (\"Name\") VALUES (?)"), { 1 }); });
    // Inside a transaction the returned row can be read, and then commit throws.
    expectFull(__LINE__, [&] {
        WriteTransaction tx(db);
        DbQuery query(db, insert);
        query.bind(QStringLiteral("Cid")).exec();
        ASSERT_TRUE(query.next());
        query.finish();
        tx.commit();
    });
    disk.makeRoom();
    // At least one write was refused for each of the four expectFull calls.
    EXPECT_GE(disk.refusedWrites(), 4);
    EXPECT_EQ(rows(db), 1);
    DbQuery names(db, QStringLiteral("SELECT \"Name\" FROM \"Sample\""));
    names.exec();
    ASSERT_TRUE(names.next());
    EXPECT_EQ(names.text(0), QStringLiteral("Zed"));
    names.finish();

    // With room again the kept statement writes, and its row is read.
    DbQuery query(db, insert);
    // The same insert text that failed above now writes, and its generated Number follows Zed's.
    query.bind(QStringLiteral("Ann")).exec();
    ASSERT_TRUE(query.next());
    EXPECT_GT(query.integer(0), 1);
    EXPECT_FALSE(query.next());
    query.finish();
    EXPECT_EQ(rows(db), 2);
}

// FullDiskTest is instantiated only for SQLite, with each instance named by engineName.
INSTANTIATE_TEST_SUITE_P(Engines, FullDiskTest, ::testing::Values(DbEngine::Sqlite),
    [](const ::testing::TestParamInfo<DbEngine>& info) { return engineName(info.param).toStdString(); });

} // namespace

namespace
{

// The SQLite files hold the staff's PINs: their owner's alone, the journals
// beside them too.
TEST(SqliteFilesTest, DataFolderAndFilesAreTheOwnersAlone)
{
    const LooseUmask umask;
    QTemporaryDir dir;
    DbServer files;
    files.engine = DbEngine::Sqlite;
    // Both folder levels do not exist yet, so opening must create them; each is checked for 0700.
    files.dataFolder = dir.filePath(QStringLiteral("cvn/data"));
    {
        const Database db = Database::open(files, QStringLiteral("CVN Data"), QStringLiteral("files"));
        db.execute(QStringLiteral("CREATE TABLE \"Staff\" (\"Password\" VARCHAR(30))"));
        db.execute(QStringLiteral("INSERT INTO \"Staff\" VALUES ('1234')"));
        const QString path = Database::sqliteFilePath(files.dataFolder, QStringLiteral("CVN Data"));
        EXPECT_EQ(modeOf(dir.filePath(QStringLiteral("cvn"))), 0700);
        EXPECT_EQ(modeOf(files.dataFolder), 0700);
        EXPECT_EQ(modeOf(path), 0600);
        // The write-ahead log must exist before its mode is checked.
        ASSERT_TRUE(QFileInfo::exists(path + QStringLiteral("-wal")));
        EXPECT_EQ(modeOf(path + QStringLiteral("-wal")), 0600);
        EXPECT_EQ(modeOf(path + QStringLiteral("-shm")), 0600);
    }
    Database::close(QStringLiteral("files"));
}

TEST(SqliteFilesTest, FilesAnEarlierVersionLeftReadableAreRestrictedAndKeepTheirRows)
{
    const LooseUmask umask;
    QTemporaryDir dir;
    DbServer files;
    files.engine = DbEngine::Sqlite;
    files.dataFolder = dir.path();
    const QString path = Database::sqliteFilePath(files.dataFolder, QStringLiteral("CVN Data"));
    {
        const Database db = Database::open(files, QStringLiteral("CVN Data"), QStringLiteral("files"));
        db.execute(QStringLiteral("CREATE TABLE \"Staff\" (\"Password\" VARCHAR(30))"));
        db.execute(QStringLiteral("INSERT INTO \"Staff\" VALUES ('1234')"));
    }
    Database::close(QStringLiteral("files"));
    // Widens the database and both journals to 0644, creating empty journals where none are left,
    // so reopening has to narrow existing files.
    setMode(path, 0644);
    for (const char* journal : { "-wal", "-shm" }) {
        QFile left(path + QString::fromLatin1(journal));
        if (!left.exists()) {
            ASSERT_TRUE(left.open(QIODevice::WriteOnly));
        }
        setMode(left.fileName(), 0644);
    }
    {
        const Database db = Database::open(files, QStringLiteral("CVN Data"), QStringLiteral("files"));
        DbQuery rows(db, QStringLiteral("SELECT \"Password\" FROM \"Staff\""));
        rows.exec();
        ASSERT_TRUE(rows.next());
        EXPECT_EQ(rows.text(0), QStringLiteral("1234"));
        // Reopening restores 0600 on all three files without losing the row.
        for (const char* suffix : { "", "-wal", "-shm" })
            EXPECT_EQ(modeOf(path + QString::fromLatin1(suffix)), 0600) << suffix;
    }
    Database::close(QStringLiteral("files"));
}

} // namespace
