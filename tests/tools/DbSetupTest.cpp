#include "dbsetup/DemoData.h"
#include "dbsetup/Schema.h"
#include "support/DbTest.h"
#include "support/Fakes.h"

#include <QSqlRecord>
#include <gtest/gtest.h>

namespace
{

class DbSetupTest : public DbTest
{
protected:
    int count(const Database& db, const QString& sql, const QVariantList& values = {})
    {
        DbQuery q(db, sql);
        for (const QVariant& v : values)
            q.bind(v);
        q.exec();
        return q.next() ? int(q.integer(0)) : -1;
    }
};

TEST_P(DbSetupTest, CreatesEveryTableWithItsFieldsAndRunsAgainUnchanged)
{
    for (const auto& [role, name] :
        { std::pair { DbRole::Data, "data" }, { DbRole::System, "system" }, { DbRole::Install, "install" } }) {
        Database db = openDatabase(QString::fromUtf8(name), QString::fromUtf8(name));
        createSchema(db, role);
        ASSERT_NO_THROW(createSchema(db, role)) << name;
        for (const TableDef& table : tablesOf(role)) {
            const QSqlRecord record = db.handle().record(table.name);
            ASSERT_EQ(record.count(), int(table.fields.size())) << table.name.toStdString();
            for (const FieldDef& field : table.fields)
                EXPECT_GE(record.indexOf(field.name), 0) << table.name.toStdString() << "." << field.name.toStdString();
        }
    }
    Database data(QStringLiteral("data"));
    // New keys come back from the engine; "Order" is a keyword and works quoted.
    DbQuery insert(data, QStringLiteral("INSERT INTO \"Order\" (\"Status\") VALUES (?) RETURNING \"Number\""));
    insert.bind("Open").exec();
    ASSERT_TRUE(insert.next());
    EXPECT_EQ(insert.integer(0), 1);
}

TEST_P(DbSetupTest, OptionKeysAreUniqueAndFoundRegardlessOfCase)
{
    Database db = openDatabase(QStringLiteral("data"));
    createSchema(db, DbRole::Data);
    db.execute(QStringLiteral("INSERT INTO \"ProgramOptions\" (\"Property\", \"Value\") VALUES (?, ?)"),
        { QStringLiteral("Break Minutes"), QStringLiteral("30") });
    try {
        db.execute(QStringLiteral("INSERT INTO \"ProgramOptions\" (\"Property\", \"Value\") VALUES (?, ?)"),
            { QStringLiteral("BREAK minutes"), QStringLiteral("15") });
        FAIL() << "a key differing only in case was accepted";
    } catch (const DbError& e) {
        EXPECT_EQ(e.code(), DbErrorCode::DuplicateKey);
    }
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM \"ProgramOptions\" WHERE lower(\"Property\") = lower(?)"),
                  { QStringLiteral("break MINUTES") }),
        1);
}

TEST_P(DbSetupTest, RefusesADatabaseHoldingOtherDataAndChangesNothing)
{
    Database db = openDatabase(QStringLiteral("data"));
    db.execute(QStringLiteral("CREATE TABLE \"Invoices\" (\"Id\" INTEGER)"));
    EXPECT_FALSE(schemaConflict(db, DbRole::Data).isEmpty());
    EXPECT_THROW(createSchema(db, DbRole::Data), DbError);
    EXPECT_EQ(db.tableNames(), QStringList { QStringLiteral("Invoices") });

    // A table of ours with other fields is someone else's too.
    Database other = openDatabase(QStringLiteral("system"), QStringLiteral("system"));
    other.execute(QStringLiteral("CREATE TABLE \"ReportFolder\" (\"Number\" INTEGER)"));
    EXPECT_THROW(createSchema(other, DbRole::System), DbError);
}

TEST_P(DbSetupTest, DemoLoadsOnceAndRefusesSomebodyElsesStaff)
{
    FakeClock clock(db::naive(QDate(2025, 3, 5), QTime(10, 0)));
    Database data = openDatabase(QStringLiteral("data"));
    Database system = openDatabase(QStringLiteral("system"), QStringLiteral("system"));
    createSchema(data, DbRole::Data);
    createSchema(system, DbRole::System);

    loadDemoData(data, system, clock.now().date());
    const int staff = count(data, QStringLiteral("SELECT COUNT(*) FROM \"Staff\""));
    const int schedule = count(data, QStringLiteral("SELECT COUNT(*) FROM \"WorkScheduleItem\""));
    EXPECT_EQ(staff, int(demoStaff().size()));
    EXPECT_GT(schedule, 0);
    // The schedule is the week of the given day, Monday to Sunday.
    EXPECT_EQ(count(data,
                  QStringLiteral("SELECT COUNT(*) FROM \"WorkScheduleItem\" WHERE \"Schedule Day\" < ? "
                                 "OR \"Schedule Day\" > ?"),
                  { db::dateText(QDate(2025, 3, 3)), db::dateText(QDate(2025, 3, 9)) }),
        0);

    loadDemoData(data, system, clock.now().date());
    EXPECT_EQ(count(data, QStringLiteral("SELECT COUNT(*) FROM \"Staff\"")), staff);
    EXPECT_EQ(count(data, QStringLiteral("SELECT COUNT(*) FROM \"WorkScheduleItem\"")), schedule);

    data.execute(QStringLiteral("INSERT INTO \"Staff\" (\"Code\", \"Password\") VALUES (?, ?)"),
        { QStringLiteral("900"), QStringLiteral("9090") });
    EXPECT_THROW(loadDemoData(data, system, clock.now().date()), DbError);
}

TEST_P(DbSetupTest, ServerProceduresAnswer)
{
    FakeClock clock(db::naive(QDate(2025, 3, 5), QTime(10, 0, 0, 250)));
    Database data = openDatabase(QStringLiteral("data"));
    createSchema(data, DbRole::Data);
    const QDateTime now = data.serverDateTime();
    if (engine() == DbEngine::Sqlite)
        EXPECT_EQ(now, clock.now());
    else
        EXPECT_TRUE(now.isValid());
    EXPECT_FALSE(data.serverId().isEmpty());
    EXPECT_NO_THROW(data.unRegApp(QStringLiteral("CVN")));
}

CVN_DB_TEST_SUITE(DbSetupTest);

} // namespace
