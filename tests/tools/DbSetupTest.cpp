#include "dbsetup/DemoData.h"
#include "dbsetup/Schema.h"
#include "support/DbTest.h"
#include "support/Fakes.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include <map>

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

// A newcomer reproduces an early clock-in refusal from the shifts the README
// gives; they must be the ones the demo writes.
TEST_P(DbSetupTest, ReadmeGivesTheDemosShiftsAndWhoMayClockInEarly)
{
    struct Shift {
        QString days;
        QTime start, end;
        bool early = false;
        bool operator==(const Shift&) const = default;
    };
    QFile readme(QStringLiteral(CVN_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    std::map<QString, Shift> written;
    const QRegularExpression row(QStringLiteral("^\\| (\\d+) \\| [^|]+ \\| (Monday to Friday|every day) "
                                                "(\\d\\d:\\d\\d)–(\\d\\d:\\d\\d) \\| (yes|no) \\|$"),
        QRegularExpression::MultilineOption);
    for (const QRegularExpressionMatch& m : row.globalMatch(QString::fromUtf8(readme.readAll())))
        written[m.captured(1)] = Shift { m.captured(2), QTime::fromString(m.captured(3), QStringLiteral("hh:mm")),
            QTime::fromString(m.captured(4), QStringLiteral("hh:mm")), m.captured(5) == u"yes" };
    ASSERT_FALSE(written.empty()) << "no shift table in the README";

    FakeClock clock(db::naive(QDate(2025, 3, 5), QTime(10, 0)));
    Database data = openDatabase(QStringLiteral("data"));
    Database system = openDatabase(QStringLiteral("system"), QStringLiteral("system"));
    createSchema(data, DbRole::Data);
    createSchema(system, DbRole::System);
    loadDemoData(data, system, clock.now().date());

    std::map<QString, QList<int>> days;
    std::map<QString, Shift> loaded;
    DbQuery shifts(data,
        QStringLiteral("SELECT w.\"Staff Code\", w.\"Schedule Day\", w.\"Start Time\", w.\"End Time\", "
                       "(SELECT COUNT(*) FROM \"Permissions\" p WHERE p.\"Group Number\" = s.\"Security Group\" "
                       "AND p.\"Operation\" = 73) FROM \"WorkScheduleItem\" w JOIN \"Staff\" s "
                       "ON s.\"Code\" = w.\"Staff Code\" WHERE w.\"Position\" = 1 "
                       "ORDER BY w.\"Staff Code\", w.\"Schedule Day\""));
    shifts.exec();
    while (shifts.next()) {
        const QString code = shifts.text(0);
        const QDate day = shifts.date(1);
        const QDateTime start = shifts.dateTime(2), end = shifts.dateTime(3);
        EXPECT_EQ(start.date(), day) << code.toStdString();
        EXPECT_EQ(end.date(), day) << code.toStdString();
        days[code] << day.dayOfWeek();
        const Shift shift { QString(), start.time(), end.time(), shifts.integer(4) == 0 };
        if (loaded.count(code)) {
            EXPECT_EQ(loaded[code], shift) << code.toStdString() << " works other hours on another day";
        }
        loaded[code] = shift;
    }
    for (auto& [code, shift] : loaded) {
        if (days[code] == QList<int> { 1, 2, 3, 4, 5 })
            shift.days = QStringLiteral("Monday to Friday");
        else if (days[code] == QList<int> { 1, 2, 3, 4, 5, 6, 7 })
            shift.days = QStringLiteral("every day");
    }
    ASSERT_EQ(written.size(), loaded.size());
    for (const auto& [code, shift] : loaded) {
        ASSERT_TRUE(written.count(code)) << code.toStdString() << " has shifts the README does not give";
        const Shift& w = written[code];
        EXPECT_EQ(w.days, shift.days) << code.toStdString();
        EXPECT_EQ(w.start, shift.start) << code.toStdString();
        EXPECT_EQ(w.end, shift.end) << code.toStdString();
        EXPECT_EQ(w.early, shift.early) << code.toStdString() << " may clock in early";
    }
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

// The passwords reach cvn-dbsetup without its command line, which every local
// user sees while it runs. Each run logs in as the administrator and stops at
// "CVN Sample", which holds another program's table: nothing else changes on
// the server the other cases share.
TEST(DbSetupProgramTest, TakesThePasswordsFromTheEnvironmentOrStandardInput)
{
    DbServer pg;
    CVN_REQUIRE_POSTGRES(testPostgresServer(pg));
    const QString adminConnection = QStringLiteral("setup-program-admin");
    const QString sample = QStringLiteral("CVN Sample");
    {
        const Database admin = Database::open(pg, QStringLiteral("postgres"), adminConnection);
        admin.execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoteIdentifier(sample)));
        admin.execute(QStringLiteral("CREATE DATABASE %1").arg(quoteIdentifier(sample)));
        Database::open(pg, sample, sample).execute(QStringLiteral("CREATE TABLE \"Invoices\" (\"Id\" INTEGER)"));
        Database::close(sample);
    }
    const QStringList command = { QStringLiteral("--engine"), QStringLiteral("postgres"), QStringLiteral("--host"),
        pg.host, QStringLiteral("--port"), QString::number(pg.port), QStringLiteral("--user"), pg.user,
        QStringLiteral("--sample") };
    const QString password = pg.password;
    struct Run {
        const char* how;
        QStringList arguments;
        QStringList environment;
        QByteArray input;
        int exitCode;
        QString said;
    };
    const Run runs[] = {
        { "environment", {},
            { QStringLiteral("CVN_DBSETUP_PASSWORD=") + password,
                QStringLiteral("CVN_DBSETUP_SESSION_PASSWORD=roles-secret") },
            {}, 1, QStringLiteral("the database \"CVN Sample\" already holds other data") },
        { "standard input", { QStringLiteral("--passwords-stdin") }, {}, password.toUtf8() + "\r\nroles-secret\r\n", 1,
            QStringLiteral("the database \"CVN Sample\" already holds other data") },
        { "standard input beside the options",
            { QStringLiteral("--passwords-stdin"), QStringLiteral("--password"), password }, {},
            password.toUtf8() + "\n", 2, QStringLiteral("--passwords-stdin takes the place of --password") },
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.how);
        QProcess setup;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : { "PGPASSWORD", "PGPASSFILE", "CVN_DBSETUP_PASSWORD", "CVN_DBSETUP_SESSION_PASSWORD" })
            environment.remove(QString::fromLatin1(name));
        for (const QString& variable : run.environment)
            environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
        setup.setProcessEnvironment(environment);
        setup.start(
            QCoreApplication::applicationDirPath() + QStringLiteral("/../cvn-dbsetup"), command + run.arguments);
        ASSERT_TRUE(setup.waitForStarted()) << setup.errorString().toStdString();
        setup.write(run.input);
        setup.closeWriteChannel();
        ASSERT_TRUE(setup.waitForFinished(30000));
        const QString said = QString::fromUtf8(setup.readAllStandardError());
        EXPECT_EQ(setup.exitCode(), run.exitCode) << said.toStdString();
        EXPECT_TRUE(said.contains(run.said)) << said.toStdString();
    }
    {
        const Database admin(adminConnection);
        admin.execute(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(quoteIdentifier(sample)));
    }
    Database::close(adminConnection);
}

} // namespace
