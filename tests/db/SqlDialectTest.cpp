#include "support/DbFixture.h"

#include <gtest/gtest.h>

namespace
{

class SqlDialectTest : public DbTest
{
};

TEST_P(SqlDialectTest, TextKeysIgnoreCaseOnlyWhereAsked)
{
    Database db = openDatabase(QStringLiteral("data"));
    const SqlDialect& dialect = db.dialect();
    const struct {
        TextCase textCase;
        bool duplicate;
    } cases[] = { { TextCase::Insensitive, true }, { TextCase::Sensitive, false } };
    for (const auto& c : cases) {
        const QString table = c.textCase == TextCase::Insensitive ? QStringLiteral("NoCase") : QStringLiteral("Case");
        SCOPED_TRACE(table.toStdString());
        db.execute(QStringLiteral("CREATE TABLE %1 (\"Name\" %2%3)")
                       .arg(quoteIdentifier(table), dialect.columnType(DbFieldKind::Text, 20),
                           dialect.columnCollation(c.textCase)));
        db.execute(QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)")
                       .arg(quoteIdentifier(table + QStringLiteral(" By Name")), quoteIdentifier(table),
                           dialect.indexKey(QStringLiteral("Name"), c.textCase)));
        const QString insert = QStringLiteral("INSERT INTO %1 (\"Name\") VALUES (?)").arg(quoteIdentifier(table));
        db.execute(insert, { QStringLiteral("Ann Lee") });
        try {
            db.execute(insert, { QStringLiteral("ANN lee") });
            EXPECT_FALSE(c.duplicate) << "a name differing only in case was accepted";
        } catch (const DbError& e) {
            EXPECT_TRUE(c.duplicate) << e.what();
            EXPECT_EQ(e.code(), DbErrorCode::DuplicateKey) << e.what();
        }
    }
}

CVN_DB_TEST_SUITE(SqlDialectTest);

// The engines' own error codes mapped to the numbers the screens test. A
// code of one engine means nothing to the other.
TEST(SqlDialectErrors, EngineCodesAreClassified)
{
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
        { DbEngine::Sqlite, "1", "", DbErrorCode::None },
        { DbEngine::Sqlite, "23505", "", DbErrorCode::None },
        { DbEngine::Sqlite, "", "database is locked", DbErrorCode::None },
    };
    for (const auto& c : cases) {
        const QSqlError error(
            QString(), QString::fromUtf8(c.text), QSqlError::StatementError, QString::fromUtf8(c.native));
        EXPECT_EQ(SqlDialect::of(c.engine).classifyError(error), c.expected)
            << engineName(c.engine).toStdString() << " " << c.native << " " << c.text;
    }
}

} // namespace
