#include "dbsetup/DemoData.h"
#include "dbsetup/Schema.h"
#include "dbsetup/ServerOnThisMachine.h"
#include "support/DbTest.h"
#include "support/FakePostgresServer.h"
#include "support/Fakes.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QTemporaryDir>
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

// A database an earlier version set up lacks the time clock's marks of its
// clock-outs: setting it up again adds them and keeps what it holds.
TEST_P(DbSetupTest, RunOverAnEarlierVersionsDatabaseAddsTheClockOutMarks)
{
    Database db = openDatabase(QStringLiteral("data"));
    createSchema(db, DbRole::Data);
    db.execute(QStringLiteral("DROP TABLE \"ClockEntryMark\""));
    db.execute(QStringLiteral("INSERT INTO \"Hours\" (\"Staff Code\") VALUES (?)"), { QStringLiteral("101") });
    ASSERT_FALSE(db.tableNames().contains(QStringLiteral("ClockEntryMark")));

    ASSERT_NO_THROW(createSchema(db, DbRole::Data));
    EXPECT_TRUE(db.tableNames().contains(QStringLiteral("ClockEntryMark")));
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM \"Hours\"")), 1);
    db.execute(QStringLiteral("INSERT INTO \"ClockEntryMark\" (\"Token\") VALUES (?)"), { QStringLiteral("a") });
    EXPECT_THROW(
        db.execute(QStringLiteral("INSERT INTO \"ClockEntryMark\" (\"Token\") VALUES (?)"), { QStringLiteral("a") }),
        DbError);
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

// cvn-dbsetup run as the administrator runs it: the passwords only in the
// environment or on standard input, none of the caller's own PostgreSQL
// variables. What it said on standard error, and its exit code.
struct SetupRun {
    int exitCode = -1;
    QString said;
};

SetupRun runDbSetup(const QStringList& arguments, const QStringList& environment = {}, const QByteArray& input = {})
{
    QProcess setup;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (const char* name : { "PGPASSWORD", "PGPASSFILE", "CVN_DBSETUP_PASSWORD", "CVN_DBSETUP_SESSION_PASSWORD" })
        variables.remove(QString::fromLatin1(name));
    for (const QString& variable : environment)
        variables.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    setup.setProcessEnvironment(variables);
    setup.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../cvn-dbsetup"), arguments);
    SetupRun run;
    if (!setup.waitForStarted()) {
        ADD_FAILURE() << setup.errorString().toStdString();
        return run;
    }
    setup.write(input);
    setup.closeWriteChannel();
    if (!setup.waitForFinished(30000)) {
        ADD_FAILURE() << "cvn-dbsetup did not finish";
        return run;
    }
    run.exitCode = setup.exitCode();
    run.said = QString::fromUtf8(setup.readAllStandardError());
    return run;
}

QStringList passwordsInEnvironment(const QString& adminPassword)
{
    return { QStringLiteral("CVN_DBSETUP_PASSWORD=") + adminPassword,
        QStringLiteral("CVN_DBSETUP_SESSION_PASSWORD=roles-secret") };
}

// The test server with "CVN Sample" holding another program's table: a run
// that logs in as the administrator stops there, and nothing else changes on
// the server the other cases share. One case only: another running beside it
// would make and drop the same database.
class DbSetupOnServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CVN_REQUIRE_POSTGRES(testPostgresServer(m_pg));
        const Database admin = Database::open(m_pg, QStringLiteral("postgres"), kAdminConnection);
        admin.execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoteIdentifier(kSample)));
        admin.execute(QStringLiteral("CREATE DATABASE %1").arg(quoteIdentifier(kSample)));
        Database::open(m_pg, kSample, kSample).execute(QStringLiteral("CREATE TABLE \"Invoices\" (\"Id\" INTEGER)"));
        Database::close(kSample);
        m_sampleMade = true;
    }

    void TearDown() override
    {
        if (!m_sampleMade)
            return;
        Database(kAdminConnection)
            .execute(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(quoteIdentifier(kSample)));
        Database::close(kAdminConnection);
    }

    // The options that lead cvn-dbsetup to the test server's "CVN Sample" at host.
    QStringList toSample(const QString& host) const
    {
        return { QStringLiteral("--engine"), QStringLiteral("postgres"), QStringLiteral("--host"), host,
            QStringLiteral("--port"), QString::number(m_pg.port), QStringLiteral("--user"), m_pg.user,
            QStringLiteral("--sample") };
    }

    static inline const QString kAdminConnection = QStringLiteral("setup-program-admin");
    static inline const QString kSample = QStringLiteral("CVN Sample");
    static inline const QString kHoldsOtherData
        = QStringLiteral("the database \"CVN Sample\" already holds other data");
    DbServer m_pg;
    bool m_sampleMade = false;
};

// The passwords reach cvn-dbsetup without its command line, which every local
// user sees while it runs. The real server gets the login: checked by its
// certificate, or without one on this machine by a loopback address, a name
// that means only loopback, or its Unix socket (where there is no TLS to bind
// the login to). libpq's settings in the administrator's environment (an
// address, a service naming one) send nothing elsewhere: strangers at the
// server's port where they point get neither a proof nor the password.
TEST_F(DbSetupOnServerTest, TakesThePasswordsOutOfSightToTheServerItChecks)
{
    const QString password = m_pg.password;
    struct Run {
        const char* how;
        QStringList arguments;
        QStringList environment;
        QByteArray input;
        int exitCode;
        QString said;
    };
    const Run runs[] = {
        { "environment", {}, passwordsInEnvironment(password), {}, 1, kHoldsOtherData },
        { "standard input", { QStringLiteral("--passwords-stdin") }, {}, password.toUtf8() + "\r\nroles-secret\r\n", 1,
            kHoldsOtherData },
        { "standard input beside the options",
            { QStringLiteral("--passwords-stdin"), QStringLiteral("--password"), password }, {},
            password.toUtf8() + "\n", 2, QStringLiteral("--passwords-stdin takes the place of --password") },
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.how);
        const SetupRun setup = runDbSetup(toSample(m_pg.host) + run.arguments, run.environment, run.input);
        EXPECT_EQ(setup.exitCode, run.exitCode) << setup.said.toStdString();
        EXPECT_TRUE(setup.said.contains(run.said)) << setup.said.toStdString();
    }

    ASSERT_TRUE(m_pg.serverCertificate) << "CVN_TEST_PG_CERT names the server's certificate";
    const QString socketFolder = qEnvironmentVariable("CVN_TEST_PG_SOCKET");
    ASSERT_FALSE(socketFolder.isEmpty()) << "CVN_TEST_PG_SOCKET names the server's socket folder";
    const QString scramAddress = QStringLiteral("127.0.0.14"), clearTextAddress = QStringLiteral("127.0.0.15");
    FakePostgresServer scram(FakePostgresServer::Login::ScramPlus, "127.0.0.14", {}, quint16(m_pg.port));
    FakePostgresServer clearText(FakePostgresServer::Login::ClearText, "127.0.0.15", {}, quint16(m_pg.port));
    ASSERT_EQ(scram.port(), m_pg.port);
    ASSERT_EQ(clearText.port(), m_pg.port);
    QTemporaryDir folder;
    const QString services = folder.filePath(QStringLiteral("pg_service.conf"));
    QFile serviceFile(services);
    ASSERT_TRUE(serviceFile.open(QIODevice::WriteOnly));
    serviceFile.write(
        QStringLiteral("[scram]\nhostaddr=%1\n[clear]\nhostaddr=%2\n").arg(scramAddress, clearTextAddress).toUtf8());
    serviceFile.close();
    const auto service = [&services](const char* name) {
        return QStringList { QStringLiteral("PGSERVICEFILE=") + services,
            QStringLiteral("PGSERVICE=") + QLatin1String(name) };
    };
    QStringList noHost = toSample(m_pg.host);
    noHost.remove(noHost.indexOf(QStringLiteral("--host")), 2);

    struct Route {
        const char* how;
        QStringList arguments;
        QStringList environment = {};
    };
    const Route routes[] = {
        { "certificate",
            toSample(m_pg.host)
                + QStringList { QStringLiteral("--server-certificate"), m_pg.serverCertificate->path } },
        { "name of this machine", toSample(QStringLiteral("localhost")) },
        { "Unix socket", toSample(socketFolder) },
        { "Unix socket, a certificate given as well",
            toSample(socketFolder)
                + QStringList { QStringLiteral("--server-certificate"), m_pg.serverCertificate->path } },
        { "loopback address, another in the environment", toSample(m_pg.host),
            { QStringLiteral("PGHOSTADDR=") + scramAddress } },
        { "no host, an address in the environment", noHost, { QStringLiteral("PGHOSTADDR=") + scramAddress } },
        { "loopback address, a service naming another", toSample(m_pg.host), service("scram") },
        { "certificate, an address in the environment",
            toSample(m_pg.host) + QStringList { QStringLiteral("--server-certificate"), m_pg.serverCertificate->path },
            { QStringLiteral("PGHOSTADDR=") + scramAddress } },
        { "Unix socket, an address in the environment", toSample(socketFolder),
            { QStringLiteral("PGHOSTADDR=") + clearTextAddress } },
        { "Unix socket, a service naming an address", toSample(socketFolder), service("clear") },
        { "a zone and a service that does not exist", toSample(m_pg.host),
            { QStringLiteral("PGTZ=Pacific/Chatham"), QStringLiteral("PGSERVICE=nowhere") } },
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.how);
        const SetupRun setup = runDbSetup(route.arguments, passwordsInEnvironment(m_pg.password) + route.environment);
        EXPECT_EQ(setup.exitCode, 1) << setup.said.toStdString();
        EXPECT_TRUE(setup.said.contains(kHoldsOtherData)) << setup.said.toStdString();
    }
    EXPECT_TRUE(scram.proofs().isEmpty());
    EXPECT_EQ(scram.logins(), 0);
    EXPECT_EQ(clearText.passwords(), QByteArray());
    EXPECT_EQ(clearText.logins(), 0);
}

// A stranger answering where cvn-dbsetup looks for the server gets no SCRAM
// proof of the administrator's password, from which a word list would find
// it: given the real server's certificate, the stranger's own fails before the
// login starts, as does one forged under the name of the server's authority,
// told as a stranger's; given the authority's certificate alone, so does one
// the authority made out to its own name; without
// one, a host that may be another machine is refused before anything goes out
// (0.0.0.0 reaches this machine on Linux, where the stranger listens, but is
// no loopback address).
TEST(DbSetupProgramTest, GivesAStrangerNoProof)
{
    DbServer pg;
    CVN_REQUIRE_POSTGRES(testPostgresServer(pg));
    ASSERT_TRUE(pg.serverCertificate) << "CVN_TEST_PG_CERT names the server's certificate";
    FakePostgresServer::Certificate authoritysName = testAuthorityCertificate("Test Authority");
    authoritysName.alternativeName.clear();
    QFile authorityFile(testAuthorityFile("authority.crt"));
    ASSERT_TRUE(authorityFile.open(QIODevice::ReadOnly));
    const QByteArray authority = authorityFile.readAll();
    struct Run {
        const char* how;
        QString host;
        FakePostgresServer::Certificate presented;
        QStringList arguments;
        int exitCode;
        QString said;
    };
    const QString notProved = QStringLiteral("did not prove that it is the restaurant's server");
    const Run runs[] = {
        { "the real server's certificate", QStringLiteral("127.0.0.1"), {},
            { QStringLiteral("--server-certificate"), pg.serverCertificate->path }, 1, notProved },
        { "no certificate, a host that may be another machine", QStringLiteral("0.0.0.0"), {}, {}, 2,
            QStringLiteral("\"0.0.0.0\" may be another machine, and without --server-certificate") },
        { "a server's certificate with its authority's, a stranger's forged under the authority's name",
            QStringLiteral("127.0.0.1"), forgedUnderTheNameOf(authority),
            { QStringLiteral("--server-certificate"), testAuthorityFile("server.crt") }, 1,
            notProved + QStringLiteral(": its certificate is not the one in ") },
        { "an authority's certificate, a stranger's it made out to its own name", QStringLiteral("127.0.0.19"),
            authoritysName, { QStringLiteral("--server-certificate"), testAuthorityFile("authority.crt") }, 1,
            notProved },
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.how);
        FakePostgresServer stranger(FakePostgresServer::Login::ScramPlus,
            run.host == u"0.0.0.0" ? "127.0.0.1" : qPrintable(run.host), run.presented);
        ASSERT_NE(stranger.port(), 0);
        const QStringList toStranger
            = { QStringLiteral("--engine"), QStringLiteral("postgres"), QStringLiteral("--host"), run.host,
                  QStringLiteral("--port"), QString::number(stranger.port()), QStringLiteral("--user"), pg.user };
        const SetupRun setup = runDbSetup(toStranger + run.arguments, passwordsInEnvironment(pg.password));
        EXPECT_EQ(setup.exitCode, run.exitCode) << setup.said.toStdString();
        EXPECT_TRUE(setup.said.contains(run.said)) << setup.said.toStdString();
        EXPECT_TRUE(stranger.proofs().isEmpty());
        EXPECT_EQ(stranger.logins(), 0) << "no login began";
    }
}

// A server's own certificate made as plain "openssl req -x509" makes it
// (marked as one that may sign others) admits the server holding its key at
// any address: the stand-in, holding it, takes the proof and ends there.
TEST(DbSetupProgramTest, AServersOwnCertificateMadeAsOpensslMakesItAdmitsTheServer)
{
    DbServer pg;
    CVN_REQUIRE_POSTGRES(testPostgresServer(pg));
    FakePostgresServer server(FakePostgresServer::Login::ScramPlus, "127.0.0.1", testOwnCertificate());
    ASSERT_NE(server.port(), 0);
    const SetupRun setup = runDbSetup(
        { QStringLiteral("--engine"), QStringLiteral("postgres"), QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
            QStringLiteral("--port"), QString::number(server.port()), QStringLiteral("--user"), pg.user,
            QStringLiteral("--server-certificate"), testAuthorityFile("own.crt") },
        passwordsInEnvironment(pg.password));
    EXPECT_EQ(setup.exitCode, 1) << setup.said.toStdString();
    EXPECT_EQ(server.proofs().size(), 1) << setup.said.toStdString();
}

// Without a certificate only this machine itself is reached: what libpq
// would read as another machine, or as a list going on to one, is refused;
// a name is replaced by the loopback addresses it was found at.
TEST(ServerOnThisMachineTest, ReachesOnlyThisMachine)
{
    struct Case {
        const char* host;
        std::optional<QString> reached;
        DbLoginSecurity security;
    };
    const Case cases[] = {
        { "127.0.0.1", QStringLiteral("127.0.0.1"), DbLoginSecurity::Required },
        { "127.0.0.5", QStringLiteral("127.0.0.5"), DbLoginSecurity::Required },
        { "::1", QStringLiteral("::1"), DbLoginSecurity::Required },
        { "/var/run/postgresql", QStringLiteral("/var/run/postgresql"), DbLoginSecurity::Relaxed },
        { "192.0.2.10", std::nullopt, DbLoginSecurity::Required },
        { "2001:db8::1", std::nullopt, DbLoginSecurity::Required },
        { "0.0.0.0", std::nullopt, DbLoginSecurity::Required },
        { "::", std::nullopt, DbLoginSecurity::Required },
        { "", std::nullopt, DbLoginSecurity::Required },
        { "127.0.0.1,192.0.2.10", std::nullopt, DbLoginSecurity::Required },
        { "/var/run/postgresql,192.0.2.10", std::nullopt, DbLoginSecurity::Required },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        DbServer server;
        server.engine = DbEngine::Postgres;
        server.host = QString::fromLatin1(c.host);
        const std::optional<DbServer> reached = serverOnThisMachine(server);
        ASSERT_EQ(reached.has_value(), c.reached.has_value());
        if (!reached)
            continue;
        EXPECT_EQ(reached->host, *c.reached);
        EXPECT_EQ(reached->loginSecurity, c.security);
    }
    DbServer named;
    named.engine = DbEngine::Postgres;
    named.host = QStringLiteral("localhost");
    const std::optional<DbServer> reached = serverOnThisMachine(named);
    ASSERT_TRUE(reached.has_value());
    for (const QString& address : reached->host.split(u',')) {
        SCOPED_TRACE(address.toStdString());
        EXPECT_TRUE(QHostAddress(address).isLoopback());
    }
}

// A port is decimal digits, as everywhere else: a sign, blanks or a
// hexadecimal form are refused before anything is sent.
TEST(DbSetupProgramTest, RefusesAPortThatIsNotDecimalDigits)
{
    for (const char* port : { "+22007", " 22007", "22007 ", "0x10", "0", "65536" }) {
        SCOPED_TRACE(port);
        const SetupRun setup = runDbSetup({ QStringLiteral("--engine"), QStringLiteral("postgres"),
            QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QString::fromLatin1(port),
            QStringLiteral("--user"), QStringLiteral("postgres"), QStringLiteral("--password"), QStringLiteral("x"),
            QStringLiteral("--session-password"), QStringLiteral("y") });
        EXPECT_EQ(setup.exitCode, 2);
        EXPECT_TRUE(setup.said.contains(QStringLiteral("--port must be a number from 1 to 65535")));
    }
}

} // namespace
