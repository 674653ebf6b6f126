/*
 * Checks the SQL that each engine's SqlDialect produces against a real database. Money sums must
 * stay exact over more than a hundred thousand rows. A unique text key must reject a name
 * differing only in letter case only where case-insensitive text is asked for. The table-existence
 * probe must match one exact name. The two SqlDialectErrors tests need no database: they build
 * QSqlError values by hand and check how each engine's dialect classifies them, and which DbError
 * codes count as an unreachable server or an unknown outcome.
 */
#include "support/DbTest.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{

class SqlDialectTest : public DbTest
{
};

// Groups of amounts, each inserted many times over; every group must sum
// exactly. The large amounts push a binary floating-point sum past the
// ten-thousandth long before the end.
struct AmountGroup {
    int group;
    std::vector<Money> amounts;
};

// Group 1 sums to 1 + 7 + 1999 - 3 - 1998 = 6 cents, and group 2 to 99987654329 raw units. Each
// group also holds a negative amount, so the running sum must cancel exactly as well as add.
const std::vector<AmountGroup> kGroups = {
    { 1,
        { Money::fromCents(1), Money::fromCents(7), Money::fromCents(1999), Money::fromCents(-3),
            Money::fromCents(-1998) } },
    { 2, { Money::fromRaw(1), Money::fromRaw(-12345678), Money::fromRaw(99999999999), Money::fromRaw(7) } },
};
// Each seed row is copied this many times: group 1 gets 5 × 12500 = 62,500 rows and group 2 gets 4
// × 12500 = 50,000.
constexpr int kCopies = 12500; // 9 amounts: 112,500 rows

TEST_P(SqlDialectTest, MoneySumsAreExactOverManyRows)
{
    Database db = openDatabase(QStringLiteral("data"));
    const SqlDialect& dialect = db.dialect();
    ASSERT_EQ(dialect.engine(), engine());
    // Both tables use the dialect's money column type, so the stored values are what moneySumSql
    // and moneySum expect to read.
    db.execute(QStringLiteral("CREATE TABLE \"Seed\" (\"Group\" INTEGER, \"Amount\" %1)")
                   .arg(dialect.columnType(DbFieldKind::Money)));
    db.execute(QStringLiteral("CREATE TABLE \"Sample\" (\"Group\" INTEGER, \"Amount\" %1)")
                   .arg(dialect.columnType(DbFieldKind::Money)));
    // One sum expression serves the empty, grouped and whole-table queries alike.
    const QString sumAmount = dialect.moneySumSql(quoteIdentifier(QStringLiteral("Amount")));

    // Nothing to add up is zero, not an error.
    DbQuery empty(db, QStringLiteral("SELECT %1 FROM \"Sample\"").arg(sumAmount));
    // An aggregate without GROUP BY yields one row even from an empty table, so next() must
    // succeed. The sum in that row is SQL NULL, which moneySum has to read as Money().
    empty.exec();
    ASSERT_TRUE(empty.next());
    EXPECT_EQ(empty.moneySum(0), Money());

    Money total;
    std::vector<Money> expected;
    for (const AmountGroup& g : kGroups) {
        Money sum;
        for (Money amount : g.amounts) {
            // The binds follow the placeholder order: group first, then amount.
            DbQuery seed(db, QStringLiteral("INSERT INTO \"Seed\" (\"Group\", \"Amount\") VALUES (?, ?)"));
            seed.bind(g.group).bind(amount).exec();
            sum += amount;
        }
        // The expected sum is worked out on the client in Money arithmetic, e.g. group 1 gives 6
        // cents × 12500 = 75,000 cents.
        expected.push_back(sum * kCopies);
        // The total of both groups is checked against the ungrouped sum at the end.
        total += sum * kCopies;
    }
    // The recursive CTE counts x from 1 to kCopies; cross-joined with the 9 seed rows, it writes
    // all 112,500 rows in a single statement.
    db.execute(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                              "INSERT INTO \"Sample\" (\"Group\", \"Amount\") "
                              "SELECT s.\"Group\", s.\"Amount\" FROM c CROSS JOIN \"Seed\" s")
                   .arg(kCopies));

    // ORDER BY lets the loop walk kGroups by index, so kGroups has to stay in ascending group
    // order.
    DbQuery byGroup(db,
        QStringLiteral("SELECT \"Group\", %1, COUNT(*) FROM \"Sample\" GROUP BY \"Group\" ORDER BY \"Group\"")
            .arg(sumAmount));
    byGroup.exec();
    for (size_t i = 0; i < kGroups.size(); ++i) {
        ASSERT_TRUE(byGroup.next());
        EXPECT_EQ(byGroup.integer(0), kGroups[i].group);
        // The row count proves the copy step: group 2 must hold 4 × 12500 = 50,000 rows.
        EXPECT_EQ(byGroup.integer(2), qint64(kGroups[i].amounts.size()) * kCopies);
        // On failure, the message shows the storage string of the sum the server returned.
        EXPECT_EQ(byGroup.moneySum(1), expected[i])
            << "group " << kGroups[i].group << ": " << byGroup.moneySum(1).toStorageString().toStdString();
    }
    // No group beyond those in kGroups may appear.
    EXPECT_FALSE(byGroup.next());

    DbQuery all(db, QStringLiteral("SELECT %1 FROM \"Sample\"").arg(sumAmount));
    all.exec();
    ASSERT_TRUE(all.next());
    EXPECT_EQ(all.moneySum(0), total) << all.moneySum(0).toStorageString().toStdString();
}

TEST_P(SqlDialectTest, TextKeysIgnoreCaseOnlyWhereAsked)
{
    Database db = openDatabase(QStringLiteral("data"));
    const SqlDialect& dialect = db.dialect();
    // Each case pairs a text-case rule with whether a name differing only in case must be refused
    // as a duplicate key.
    const struct {
        TextCase textCase;
        bool duplicate;
    } cases[] = { { TextCase::Insensitive, true }, { TextCase::Sensitive, false } };
    for (const auto& c : cases) {
        // Each case has a table of its own, so the unique index of one case cannot affect the
        // other.
        const QString table = c.textCase == TextCase::Insensitive ? QStringLiteral("NoCase") : QStringLiteral("Case");
        SCOPED_TRACE(table.toStdString());
        // The collation text follows the type with no space between them, so columnCollation must
        // supply its own leading space whenever it returns anything.
        db.execute(QStringLiteral("CREATE TABLE %1 (\"Name\" %2%3)")
                       .arg(quoteIdentifier(table), dialect.columnType(DbFieldKind::Text, 20),
                           dialect.columnCollation(c.textCase)));
        // The index key expression also comes from the dialect, for the same TextCase as the
        // column.
        db.execute(QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)")
                       .arg(quoteIdentifier(table + QStringLiteral(" By Name")), quoteIdentifier(table),
                           dialect.indexKey(QStringLiteral("Name"), c.textCase)));
        const QString insert = QStringLiteral("INSERT INTO %1 (\"Name\") VALUES (?)").arg(quoteIdentifier(table));
        // This first insert must succeed in both cases; an exception here fails the test.
        db.execute(insert, { QStringLiteral("Ann Lee") });
        try {
            // This name differs from the first only in letter case. Under Insensitive it must
            // throw DuplicateKey; under Sensitive it must be stored.
            db.execute(insert, { QStringLiteral("ANN lee") });
            EXPECT_FALSE(c.duplicate) << "a name differing only in case was accepted";
        } catch (const DbError& e) {
            EXPECT_TRUE(c.duplicate) << e.what();
            EXPECT_EQ(e.code(), DbErrorCode::DuplicateKey) << e.what();
        }
    }
}

// A table is found by its exact name and no other.
TEST_P(SqlDialectTest, ATableIsFoundByItsExactName)
{
    Database db = openDatabase(QStringLiteral("data"));
    db.execute(QStringLiteral("CREATE TABLE \"ClockMark\" (\"Token\" %1)")
                   .arg(db.dialect().columnType(DbFieldKind::Text, 40)));
    // The dialect's fragment is prefixed with SELECT and given the table name as its only bound
    // value, so it must be one expression yielding a boolean. A query with no row counts as no
    // table.
    const auto exists = [&db](const char* table) {
        DbQuery query(db, QStringLiteral("SELECT ") + db.dialect().tableExistsSql());
        query.bind(QString::fromLatin1(table)).exec();
        return query.next() && query.boolean(0);
    };
    EXPECT_TRUE(exists("ClockMark"));
    // A longer name and a shorter prefix must both miss, so matching cannot be by pattern or
    // prefix.
    EXPECT_FALSE(exists("ClockMarks"));
    EXPECT_FALSE(exists("Clock"));
}

CVN_DB_TEST_SUITE(SqlDialectTest);

// The engines' own error codes mapped to the numbers the screens test. A
// code of one engine means nothing to the other.
TEST(SqlDialectErrors, EngineCodesAreClassified)
{
    // Each row gives an engine, its native code (empty when the driver reported none), the driver
    // text and the expected code. The rows show that codes are read per engine: "5" is
    // RecordLocked on Sqlite but None on Postgres. Text alone never decides, and the Postgres code
    // wins over text: "42601" with connection-lost words gives None. Text only splits Sqlite's
    // "19", telling a unique failure from a not-null one.
    const struct {
        DbEngine engine;
        const char* native;
        const char* text;
        int expected;
    } cases[] = {
        { DbEngine::Postgres, "23505", "", DbErrorCode::DuplicateKey },
        { DbEngine::Postgres, "55P03", "", DbErrorCode::RecordLocked },
        { DbEngine::Postgres, "40P01", "", DbErrorCode::RecordLocked },
        { DbEngine::Postgres, "40001", "", DbErrorCode::ChangedByOtherUser },
        { DbEngine::Postgres, "XX001", "", DbErrorCode::FileCorrupt },
        { DbEngine::Postgres, "XX002", "", DbErrorCode::IndexCorrupt },
        { DbEngine::Postgres, "53100", "", DbErrorCode::WriteError },
        { DbEngine::Postgres, "58030", "", DbErrorCode::WriteError },
        { DbEngine::Postgres, "42P01", "", DbErrorCode::None },
        { DbEngine::Postgres, "08006", "", DbErrorCode::ConnectionLost },
        { DbEngine::Postgres, "08001", "", DbErrorCode::ConnectionLost },
        { DbEngine::Postgres, "57P01", "terminating connection due to administrator command",
            DbErrorCode::ConnectionLost },
        { DbEngine::Postgres, "57P02", "", DbErrorCode::ConnectionLost },
        { DbEngine::Postgres, "57P03", "the database system is starting up", DbErrorCode::ConnectionLost },
        { DbEngine::Postgres, "57P05", "terminating connection due to idle-session timeout",
            DbErrorCode::ConnectionLost },
        { DbEngine::Postgres, "57014", "canceling statement due to user request", DbErrorCode::StatementTimeout },
        { DbEngine::Postgres, "25006", "cannot execute INSERT in a read-only transaction",
            DbErrorCode::ServerReadOnly },
        // libpq's own words are no evidence: they come in the user's language.
        { DbEngine::Postgres, "", "server closed the connection unexpectedly", DbErrorCode::None },
        { DbEngine::Postgres, "", "no connection to the server", DbErrorCode::None },
        { DbEngine::Postgres, "", "FATAL:  password authentication failed for user \"x\"", DbErrorCode::None },
        { DbEngine::Postgres, "42601", "server closed the connection unexpectedly", DbErrorCode::None },
        { DbEngine::Postgres, "5", "", DbErrorCode::None },
        { DbEngine::Sqlite, "2067", "", DbErrorCode::DuplicateKey },
        { DbEngine::Sqlite, "1555", "", DbErrorCode::DuplicateKey },
        { DbEngine::Sqlite, "19", "UNIQUE constraint failed: Sample.Name", DbErrorCode::DuplicateKey },
        { DbEngine::Sqlite, "19", "NOT NULL constraint failed: Sample.Name", DbErrorCode::None },
        { DbEngine::Sqlite, "5", "", DbErrorCode::RecordLocked },
        { DbEngine::Sqlite, "517", "", DbErrorCode::RecordLocked },
        { DbEngine::Sqlite, "6", "", DbErrorCode::RecordLocked },
        { DbEngine::Sqlite, "26", "", DbErrorCode::HeaderCorrupt },
        { DbEngine::Sqlite, "11", "", DbErrorCode::FileCorrupt },
        { DbEngine::Sqlite, "779", "", DbErrorCode::IndexCorrupt },
        { DbEngine::Sqlite, "8", "", DbErrorCode::WriteError },
        { DbEngine::Sqlite, "10", "", DbErrorCode::WriteError },
        { DbEngine::Sqlite, "13", "", DbErrorCode::WriteError },
        { DbEngine::Sqlite, "14", "", DbErrorCode::WriteError },
        { DbEngine::Sqlite, "9", "interrupted", DbErrorCode::StatementTimeout },
        { DbEngine::Sqlite, "1", "", DbErrorCode::None },
        { DbEngine::Sqlite, "", "server closed the connection unexpectedly", DbErrorCode::None },
        { DbEngine::Sqlite, "23505", "", DbErrorCode::None },
        { DbEngine::Sqlite, "", "database is locked", DbErrorCode::None },
    };
    for (const auto& c : cases) {
        // The native code goes in the QSqlError's code field and the text in its database text,
        // leaving the driver text empty.
        const QSqlError error(
            QString(), QString::fromUtf8(c.text), QSqlError::StatementError, QString::fromUtf8(c.native));
        // SqlDialect::of picks the engine's dialect without any connection.
        EXPECT_EQ(SqlDialect::of(c.engine).classifyError(error), c.expected)
            << engineName(c.engine).toStdString() << " " << c.native << " " << c.text;
    }
}

// The screens show one message for every way a server can be away; only a
// statement whose answer went missing may have been carried out.
TEST(SqlDialectErrors, OnlyALostConnectionATimeoutOrAReadOnlyServerIsUnreachable)
{
    const struct {
        int code;
        bool unreachable;
        bool outcomeUnknown;
    } cases[] = {
        { DbErrorCode::ConnectionLost, true, true },
        { DbErrorCode::StatementTimeout, true, true },
        { DbErrorCode::ServerReadOnly, true, false },
        { DbErrorCode::None, false, false },
        { DbErrorCode::RecordLocked, false, false },
        { DbErrorCode::WriteError, false, false },
    };
    for (const auto& c : cases) {
        const DbError error(c.code, QStringLiteral("x"));
        // The streamed code names the failing row.
        EXPECT_EQ(error.serverUnreachable(), c.unreachable) << c.code;
        EXPECT_EQ(error.outcomeUnknown(), c.outcomeUnknown) << c.code;
    }
}

} // namespace
