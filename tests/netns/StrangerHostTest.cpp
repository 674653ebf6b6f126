#include "support/DbTest.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace
{

// The role cvn-dbsetup logs in as: one of this run's own, whose every login
// the real server ends after checking it (no connection is allowed), so
// reaching the server leaves a mark no stranger can fake and changes nothing.
const QString kMakeRole = QStringLiteral("SELECT format('CREATE ROLE %I LOGIN PASSWORD %L CONNECTION LIMIT 0', "
                                         "?::text, ?::text)");
const QString kDropRole = QStringLiteral("SELECT format('DROP ROLE IF EXISTS %I', ?::text)");
const QString kAdminConnection = QStringLiteral("netns-admin");

void runFormatted(const Database& admin, const QString& sql, const QStringList& values)
{
    DbQuery statement(admin, sql);
    for (const QString& value : values)
        statement.bind(value);
    statement.exec();
    statement.next();
    admin.execute(statement.text(0));
}

// The role, made for the test and dropped however the test ends.
class RunsRole
{
public:
    RunsRole(const DbServer& pg, const QString& name, const QString& password) : m_name(name)
    {
        const Database admin = Database::open(pg, QStringLiteral("postgres"), kAdminConnection);
        runFormatted(admin, kDropRole, { m_name });
        runFormatted(admin, kMakeRole, { m_name, password });
    }
    ~RunsRole()
    {
        runFormatted(Database(kAdminConnection), kDropRole, { m_name });
        Database::close(kAdminConnection);
    }
    RunsRole(const RunsRole&) = delete;
    RunsRole& operator=(const RunsRole&) = delete;

private:
    QString m_name;
};

// What a stranger in the namespace got, once it was told to stop.
struct Taken {
    int links = -1;
    int logins = -1;
    int proofs = -1;
    QByteArray passwords;
};

// The stranger program run inside the namespace by "ip netns exec".
class Stranger
{
public:
    Stranger(const char* login, const QString& address, int port)
    {
        m_process.start(QStringLiteral("ip"),
            { QStringLiteral("netns"), QStringLiteral("exec"), qEnvironmentVariable("CVN_NETNS"),
                QStringLiteral(CVN_NETNS_STRANGER_PROGRAM), QLatin1String(login), address, QString::number(port) });
        while (m_process.waitForReadyRead(10000) && !m_process.canReadLine()) { }
        m_listening = m_process.readLine() == "listening\n";
    }
    ~Stranger()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    bool listening() const { return m_listening; }

    Taken stop()
    {
        m_process.closeWriteChannel();
        Taken taken;
        if (!m_process.waitForFinished(10000))
            return taken;
        for (const QByteArray& line : m_process.readAllStandardOutput().split('\n')) {
            const QByteArray value = line.mid(line.indexOf(' ') + 1);
            if (line.startsWith("links "))
                taken.links = value.toInt();
            else if (line.startsWith("logins "))
                taken.logins = value.toInt();
            else if (line.startsWith("proofs "))
                taken.proofs = value.toInt();
            else if (line.startsWith("passwords "))
                taken.passwords = QByteArray::fromHex(value);
        }
        return taken;
    }

private:
    QProcess m_process;
    bool m_listening = false;
};

struct SetupRun {
    int exitCode = -1;
    QString said;
};

SetupRun runDbSetup(const QStringList& arguments, const QStringList& environment)
{
    QProcess setup;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (const QString& name : variables.keys()) {
        if (name.startsWith(QStringLiteral("PG")) || name.startsWith(QStringLiteral("CVN_DBSETUP_")))
            variables.remove(name);
    }
    for (const QString& variable : environment)
        variables.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    setup.setProcessEnvironment(variables);
    setup.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../cvn-dbsetup"), arguments);
    SetupRun run;
    if (!setup.waitForStarted() || !setup.waitForFinished(30000)) {
        ADD_FAILURE() << "cvn-dbsetup did not run: " << setup.errorString().toStdString();
        return run;
    }
    run.exitCode = setup.exitCode();
    run.said = QString::fromUtf8(setup.readAllStandardError() + setup.readAllStandardOutput());
    return run;
}

} // namespace

// A stranger at a real address on the restaurant's network, in a network
// namespace of its own, where loopback's special cases do not reach: libpq's
// environment pointing at it steers no login there, whether the real server
// is named by a loopback address (a SCRAM stranger) or by its socket folder
// (a stranger asking for the password in clear), and naming it as the host
// without the server's certificate sends nothing.
TEST(StrangerHostTest, GetsNothingFromCvnDbsetup)
{
    DbServer pg;
    CVN_REQUIRE_POSTGRES(testPostgresServer(pg));
    const QString strangerAddress = qEnvironmentVariable("CVN_NETNS_STRANGER");
    ASSERT_FALSE(strangerAddress.isEmpty()) << "run by run-with-stranger-host.sh, which names the stranger's address";
    const QString socketFolder = qEnvironmentVariable("CVN_TEST_PG_SOCKET");
    ASSERT_FALSE(socketFolder.isEmpty()) << "CVN_TEST_PG_SOCKET names the server's socket folder";

    const QString role = QStringLiteral("cvn netns %1").arg(QCoreApplication::applicationPid());
    const QString password = QStringLiteral("netns-%1-secret").arg(QCoreApplication::applicationPid());
    const RunsRole made(pg, role, password);
    const QString reachedServer = QStringLiteral("too many connections for role \"%1\"").arg(role);

    struct Route {
        const char* how;
        QString host;
        QStringList environment;
        const char* login;
        int exitCode;
        QString said;
    };
    const QString toStranger = QStringLiteral("PGHOSTADDR=") + strangerAddress;
    const Route routes[] = {
        { "loopback address, the stranger's in the environment", QStringLiteral("127.0.0.1"), { toStranger }, "scram",
            1, reachedServer },
        { "Unix socket, the stranger's address in the environment", socketFolder, { toStranger }, "cleartext", 1,
            reachedServer },
        { "the stranger's address, no certificate", strangerAddress, {}, "scram", 2,
            QStringLiteral("Nothing was sent.") },
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.how);
        Stranger stranger(route.login, strangerAddress, pg.port);
        ASSERT_TRUE(stranger.listening()) << "the stranger listens in its namespace";
        const SetupRun setup
            = runDbSetup({ QStringLiteral("--engine"), QStringLiteral("postgres"), QStringLiteral("--host"), route.host,
                             QStringLiteral("--port"), QString::number(pg.port), QStringLiteral("--user"), role },
                QStringList { QStringLiteral("CVN_DBSETUP_PASSWORD=") + password,
                    QStringLiteral("CVN_DBSETUP_SESSION_PASSWORD=roles-secret") }
                    + route.environment);
        EXPECT_EQ(setup.exitCode, route.exitCode) << setup.said.toStdString();
        EXPECT_TRUE(setup.said.contains(route.said)) << setup.said.toStdString();
        const Taken taken = stranger.stop();
        EXPECT_EQ(taken.proofs, 0);
        EXPECT_EQ(taken.passwords, QByteArray());
        EXPECT_EQ(taken.logins, 0) << "no login began at the stranger";
        EXPECT_EQ(taken.links, 0) << "nothing connected to the stranger";
    }
}
