// The workstation knows its database server by the server's certificate:
// strangers answering in its place never get the login.

#include "data/KnownServer.h"
#include "data/FindServer.h"
#include "support/ConfigFolder.h"
#include "support/DbTest.h"
#include "support/FakePostgresServer.h"
#include "support/Fakes.h"
#include "support/FileModes.h"

#include <QFile>
#include <QSslCertificate>
#include <gtest/gtest.h>

namespace
{

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class KnownServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CVN_REQUIRE_POSTGRES(testPostgresServer(m_pg));
        ASSERT_FALSE(m_pg.serverCertificate.isEmpty()) << "CVN_TEST_PG_CERT names the server's certificate";
        m_environment.unset("CVN_DB_ENGINE").unset("CVN_DB_FOLDER");
        GetSettingsFolder(m_folder);
    }

    // The settings file: the workstations' password, then these lines.
    void putSettings(const QByteArray& lines) const
    {
        QFile file(m_folder + QStringLiteral("/CVNDS.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Database]\r\nRemotePassword=" + sessionServer(m_pg, QStringLiteral("CVN User")).password.toLatin1()
            + "\r\n" + lines);
    }
    QByteArray certificateLine() const
    {
        return "ServerCertificate=" + QFile::encodeName(m_pg.serverCertificate) + "\r\n";
    }

    bool connect()
    {
        m_session.deactivate();
        bool isLocal = false;
        QString name;
        return ConnectToDataServer(QStringLiteral("CVN"), false, name, m_session, isLocal, m_status, false);
    }
    // The workstation's fixed address (ServerIP) reaches this port.
    static void serverPortIs(int port)
    {
        DiscoveryNetwork network = discoveryNetwork();
        network.knownMainPort = port;
        setDiscoveryNetwork(network);
    }

    DbServer m_pg;
    ConfigFolder m_config;
    EnvironmentOverride m_environment;
    FakeMessages m_messages;
    QString m_folder;
    DbSession m_session { QStringLiteral("RemoteSession") };
    QString m_status;
};

// A stranger at the server's address, with TLS and SCRAM-SHA-256-PLUS over a
// certificate of its own: a workstation that logged into the real server
// once, or that was given its certificate, sends it nothing but the start of
// a TLS handshake, tells the user how to accept a server changed on purpose,
// and still logs into the real server.
TEST_F(KnownServerTest, AStrangerInTheServersPlaceGetsNoProof)
{
    const QString kept = KnownServer::keptCertificatePath();
    struct Case {
        const char* name;
        bool named;
        QString advice;
    } cases[] = {
        { "logged in once", false,
            QStringLiteral("its certificate is not the one kept in %1 from the first server this workstation logged "
                           "into. The password was not sent. If the server or its certificate was changed on "
                           "purpose, delete that file")
                .arg(kept) },
        { "given the certificate", true,
            QStringLiteral("its certificate is not the one in %1, which ServerCertificate= names in CVNDS.ini. The "
                           "password was not sent. If the server or its certificate was changed on purpose, copy its "
                           "new certificate to that file.")
                .arg(m_pg.serverCertificate) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(kept);
        putSettings("ServerIP=127.0.0.1\r\n" + (c.named ? certificateLine() : QByteArray()));
        if (!c.named) {
            serverPortIs(m_pg.port);
            ASSERT_TRUE(connect()) << m_status.toStdString();
            EXPECT_EQ(modeOf(kept), 0600);
            EXPECT_EQ(QSslCertificate::fromData(contents(kept)),
                QList<QSslCertificate> { QSslCertificate(contents(m_pg.serverCertificate)) });
        }

        FakePostgresServer stranger(FakePostgresServer::Login::ScramPlus);
        ASSERT_NE(stranger.port(), 0);
        serverPortIs(stranger.port());
        EXPECT_FALSE(connect());
        EXPECT_TRUE(m_status.startsWith(
            QStringLiteral("The database server at 127.0.0.1:%1 is not the server this workstation knows: ")
                .arg(stranger.port())))
            << m_status.toStdString();
        EXPECT_TRUE(m_status.contains(c.advice)) << m_status.toStdString();
        EXPECT_TRUE(stranger.proofs().isEmpty());
        EXPECT_EQ(stranger.logins(), 0);

        serverPortIs(m_pg.port);
        EXPECT_TRUE(connect()) << m_status.toStdString();
        EXPECT_EQ(m_session.server().serverCertificate, c.named ? m_pg.serverCertificate : kept);
        EXPECT_EQ(QFile::exists(kept), !c.named) << "a named certificate leaves nothing to keep";
    }
}

} // namespace
