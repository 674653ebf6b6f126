// The data module's start-up: the data alias, the workstation clock, the
// embedded and network connections, and the newer-build check.

#include "data/FindServer.h"
#include "data/dmCVNMain.h"
#include "dbsetup/Schema.h"
#include "support/DataModuleTest.h"
#include "support/DbTest.h"
#include "support/EnvironmentOverride.h"
#include "support/Fakes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QTemporaryDir>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>

namespace
{

TEST(DataModuleRoutinesTest, DataAliasComesFromTheCommandLine)
{
    struct Case {
        QStringList args;
        const char* alias;
    };
    const Case cases[] = {
        { { "timeclock" }, "CVN Data" },
        { { "timeclock", "x", "DEMO" }, "CVN Sample" },
        { { "timeclock", "Sample" }, "CVN Sample" },
        { { "timeclock", "install", "demo" }, "CVN Sample" },
        { { "timeclock", "install" }, "CVN Data" },
        { { "timeclock", "demo" }, "CVN Data" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetDataAlias(c.args), QString::fromUtf8(c.alias)) << c.args.join(u' ').toStdString();
}

TEST(DataModuleRoutinesTest, WorkstationClockIsSetOneSecondAheadInWholeSeconds)
{
    struct Case {
        QDateTime server;
        QDateTime set;
    };
    const Case cases[] = {
        { db::naive(QDate(2025, 3, 3), QTime(10, 14, 59)), db::naive(QDate(2025, 3, 3), QTime(10, 15, 0)) },
        { db::naive(QDate(2024, 12, 31), QTime(23, 59, 59)), db::naive(QDate(2025, 1, 1), QTime(0, 0, 0)) },
        // The server's milliseconds are dropped, never rounded up.
        { db::naive(QDate(2025, 3, 3), QTime(10, 14, 59, 999)), db::naive(QDate(2025, 3, 3), QTime(10, 15, 0)) },
        { db::naive(QDate(2024, 12, 31), QTime(23, 59, 59, 500)), db::naive(QDate(2025, 1, 1), QTime(0, 0, 0)) },
        { db::naive(QDate(2025, 3, 3), QTime(8, 0, 0, 1)), db::naive(QDate(2025, 3, 3), QTime(8, 0, 1)) },
    };
    for (const Case& c : cases) {
        FakeClock clock;
        SetLocalTimeTo(c.server);
        EXPECT_EQ(clock.now(), c.set) << c.server.toString(Qt::ISODateWithMs).toStdString();
    }
}

TEST(DataModuleRoutinesTest, ProductionPluginAndComputerName)
{
    const QString plugin = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("BatchPlanner.dll"));
    QFile::remove(plugin);
    EXPECT_FALSE(TDataModuleMain().ProductionTemplateAdded());
    QFile file(plugin);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_TRUE(TDataModuleMain().ProductionTemplateAdded());
    QFile::remove(plugin);

    // The whole name, however long.
    if (!qEnvironmentVariableIsSet("SSH_CONNECTION") && !qEnvironmentVariableIsSet("XRDP_SESSION")) {
        EXPECT_EQ(GetComputerID(), QHostInfo::localHostName());
    }
}

TEST(DataModuleRoutinesTest, TheLaunchersErrorCodeBecomesItsWords)
{
    const struct {
        quint32 code;
        const char* text;
    } cases[]
        = { { 2, "File was not found" }, { 5, "Access is denied" }, { 0, "Unknown Error" }, { 1155, "Unknown Error" } };
    TDataModuleMain module;
    for (const auto& c : cases) {
        module.LaunchBuildFetchError(c.code);
        EXPECT_EQ(module.launchErrorMessage(), QString::fromLatin1(c.text)) << c.code;
    }
}

TEST(DataModuleRoutinesTest, ComputerIdIsNeverEmpty)
{
    const auto host = [](const char* name) { return [name] { return QString::fromUtf8(name); }; };
    struct Case {
        const char* what;
        std::optional<QString> remoteName;
        std::function<QString()> hostName;
        const char* id;
    };
    const Case cases[] = {
        { "local", std::nullopt, host("till-3"), "till-3" },
        { "remote session 2 of PC-7", QStringLiteral("2PC-7"), host("till-3"), "2PC-7" },
        { "remote session without number or client", QString(), host("till-3"), "till-3" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(computerIdFrom(c.remoteName, c.hostName), QString::fromUtf8(c.id)) << c.what;

    for (const std::optional<QString>& remoteName : { std::optional<QString>(), std::optional<QString>(QString()) }) {
        try {
            computerIdFrom(remoteName, host(""));
            ADD_FAILURE() << "an empty identifier was given";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()),
                QStringLiteral("Win32 error %1: %2").arg(ENODATA).arg(QString::fromLocal8Bit(std::strerror(ENODATA))));
        }
    }
}

// Start-up reads its settings from a private config folder and reports
// through the recording message sink.
class StartUpTest : public ::testing::Test
{
protected:
    void SetUp() override { m_environment.set("XDG_CONFIG_HOME", QFile::encodeName(m_config.path())); }
    void TearDown() override { delete DataModuleMain; }
    void useEmbedded(const QString& folder)
    {
        m_environment.set("CVN_DB_ENGINE", "sqlite").set("CVN_DB_FOLDER", QFile::encodeName(folder));
    }

    QTemporaryDir m_config;
    QTemporaryDir m_data;
    FakeMessages messages;
    FakeClock clock;

private:
    EnvironmentOverride m_environment;
};

TEST_F(StartUpTest, EmbeddedOpensTheDataFolderWithoutTouchingTheClock)
{
    DbServer files;
    files.dataFolder = m_data.path();
    for (const auto& [name, role] : { std::pair { "CVN Data", DbRole::Data }, { "CVN System Data", DbRole::System } }) {
        createSchema(Database::open(files, QString::fromUtf8(name), QStringLiteral("setup")), role);
        Database::close(QStringLiteral("setup"));
    }
    useEmbedded(m_data.path());

    ASSERT_TRUE(CreateDataModuleAndConnect());
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(DataModuleMain->ServerName(), QStringLiteral("LocalHost"));
    EXPECT_EQ(DataModuleMain->DataAlias(), QStringLiteral("CVN Data"));
    EXPECT_TRUE(DataModuleMain->DatabaseSystem.isOpen());
    EXPECT_EQ(ServerNow(), clock.now());
    EXPECT_EQ(clock.setCount, 0);
    EXPECT_FALSE(DataModuleMain->IsNewerVersionAvailable());
}

TEST_F(StartUpTest, MissingTablesNameTheTableThenEndStartUp)
{
    useEmbedded(m_data.path());
    EXPECT_FALSE(CreateDataModuleAndConnect());
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[0].first, MessageType::Plain);
    EXPECT_EQ(messages.shown[0].second, QStringLiteral("Database error when attempting to open ProgramOptions table."));
    EXPECT_EQ(messages.shown[1].first, MessageType::Error);
    EXPECT_EQ(messages.shown[1].second,
        QStringLiteral("Data connection error: \nLocalHost\nCheck database server log for more information."));
}

// One case on purpose: the shared test server holds one "Install" database,
// and its absence and presence are both steps of this road.
TEST_F(StartUpTest, NetworkStartUpSetsTheClockAndChecksForANewerBuild)
{
    DbServer pg;
    CVN_REQUIRE_POSTGRES(testPostgresServer(pg));
    const QString admin = QStringLiteral("startup-admin");
    Database server = Database::open(pg, QStringLiteral("postgres"), admin);
    ensureSessionRoles(server, QString());
    server.execute(QStringLiteral("DROP DATABASE IF EXISTS \"Install\" WITH (FORCE)"));
    ensureNamedDatabases(pg);

    // The usual server is this computer, reached on the test server's port.
    QString folder;
    GetSettingsFolder(folder);
    QFile settings(QDir(folder).filePath(QStringLiteral("CVNDS.ini")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[Database]\r\nLocalServer=1\r\nRemotePassword="
        + sessionServer(pg, QStringLiteral("CVN User")).password.toLatin1() + "\r\n");
    settings.close();
    DiscoveryNetwork network;
    network.knownMainPort = pg.port;
    setDiscoveryNetwork(network);

    // No install database: no newer build, start-up goes on.
    ASSERT_TRUE(CreateDataModuleAndConnect())
        << (messages.shown.isEmpty() ? "" : messages.shown.last().second.toStdString());
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(DataModuleMain->sesAppSession.server().user, QStringLiteral("CVN User"));
    EXPECT_EQ(clock.setCount, 1);
    const QDateTime serverNow = ServerNow();
    EXPECT_LE(qAbs(clock.now().secsTo(serverNow)), 5);
    delete DataModuleMain;

    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    server.execute(QStringLiteral("CREATE DATABASE \"Install\""));
    {
        Database install = Database::open(pg, QStringLiteral("Install"), QStringLiteral("setup"));
        createSchema(install, DbRole::Install);
        install.execute(
            QStringLiteral("INSERT INTO \"Installables\" (\"Program Name\", \"Build Number\") VALUES (?, ?)"),
            { exe, 2 });
        Database::close(QStringLiteral("setup"));
    }

    // A newer build and no updater beside the program: told, and start-up goes on.
    const QString updater = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("BuildFetch.exe"));
    QFile::remove(updater);
    ASSERT_TRUE(CreateDataModuleAndConnect());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].second,
        QStringLiteral("A newer version of this software is available to be automatically installed, \r\n"
                       "but the installation (BuildFetch.exe) program could not be run.\r\n"
                       "(File was not found)\r\n\r\nThis program will continue to run now without updating."));
    delete DataModuleMain;

    // With the updater there, it is started with u and the program's path, and the program ends.
    const QString record = QDir(m_data.path()).filePath(QStringLiteral("args"));
    QFile script(updater);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Written aside and renamed, so the file is whole once it exists.
    script.write(
        QStringLiteral("#!/bin/sh\nprintf '%s|' \"$@\" > '%1.part' && mv '%1.part' '%1'\n").arg(record).toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    messages.shown.clear();
    EXPECT_FALSE(CreateDataModuleAndConnect());
    EXPECT_TRUE(messages.shown.isEmpty());
    for (int i = 0; i < 200 && !QFileInfo::exists(record); ++i)
        QThread::msleep(10);
    QFile recorded(record);
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    EXPECT_EQ(
        QString::fromUtf8(recorded.readAll()), QStringLiteral("u|%1|").arg(QCoreApplication::applicationFilePath()));
    QFile::remove(updater);
    delete DataModuleMain;

    // The same build is not newer.
    {
        Database install = Database::open(pg, QStringLiteral("Install"), QStringLiteral("setup"));
        install.execute(QStringLiteral("UPDATE \"Installables\" SET \"Build Number\" = ?"), { 1 });
        Database::close(QStringLiteral("setup"));
    }
    EXPECT_TRUE(CreateDataModuleAndConnect());
    EXPECT_FALSE(DataModuleMain->IsNewerVersionAvailable());
    delete DataModuleMain;

    // A server whose clock answers nothing stops start-up; the workstation
    // clock is never set to day zero.
    Database data = Database::open(pg, QStringLiteral("CVN Data"), QStringLiteral("setup"));
    stubServerClock(data, QDateTime());
    const int setsBefore = clock.setCount;
    messages.shown.clear();
    EXPECT_FALSE(CreateDataModuleAndConnect());
    EXPECT_EQ(clock.setCount, setsBefore);
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_EQ(messages.shown[0].second, QStringLiteral("Database error when attempting to open Audit table."));
    createSchema(data, DbRole::Data);
    Database::close(QStringLiteral("setup"));
    Database::close(admin);
}

} // namespace
