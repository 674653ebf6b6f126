// The workstation knows its database server by the server's certificate:
// strangers answering in its place, at its address or to discovery, never
// get the login, and no password goes to a server nobody chose.

#include "data/KnownServer.h"
#include "data/FindServer.h"
#include "support/ConfigFolder.h"
#include "support/DataModuleTest.h"
#include "support/DbTest.h"
#include "support/FakePostgresServer.h"
#include "support/Fakes.h"
#include "support/FileModes.h"
#include "support/LoopbackEndpoint.h"
#include "support/LoopbackResponder.h"
#include "support/ModalDriver.h"
#include "support/Tap.h"

#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QSslCertificate>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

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
        ASSERT_TRUE(m_pg.serverCertificate) << "CVN_TEST_PG_CERT names the server's certificate";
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
        return "ServerCertificate=" + QFile::encodeName(m_pg.serverCertificate->path) + "\r\n";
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

    // Discovery on loopback: answers from the addresses given, in the order given.
    void searchOnLoopback()
    {
        ASSERT_TRUE(
            m_queryPortHolder.bind(kLoopbackBroadcast, 0, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
        DiscoveryNetwork network;
        network.queryAddress = kLoopbackBroadcast;
        network.queryPort = m_queryPortHolder.localPort();
        network.answerPort = freeUdpPort();
        network.adapters = [] { return QStringList(); };
        setDiscoveryNetwork(network);
    }
    // A server answering under the server's name, after those before it.
    void answerAs(const QString& address, int port)
    {
        auto responder
            = std::make_unique<LoopbackResponder>(address, discoveryNetwork().queryPort, discoveryNetwork().answerPort);
        responder->answers
            << discoveryAnswer(QStringLiteral("BACKOFFICE"), port, port + 1, QStringLiteral("1")).toLatin1();
        responder->answerDelayMs = 50 * int(m_answering.size());
        m_answering.push_back(std::move(responder));
    }
    // The user picks the server at this address from the list of all that answered.
    static ModalDriver::Action choose(const QString& address, int answers)
    {
        return [address, answers](QWidget* dialog) {
            auto* form = qobject_cast<TformFindDatabaseServer*>(dialog);
            ASSERT_TRUE(form);
            ASSERT_EQ(form->lbServers->count(), answers);
            const QList<QListWidgetItem*> line
                = form->lbServers->findItems(QStringLiteral("\\\\BACKOFFICE  - ") + address, Qt::MatchExactly);
            ASSERT_EQ(line.size(), 1);
            modal::tap(form->lbServers, form->lbServers->indexFromItem(line[0]));
            modal::click(form->btnClose);
        };
    }
    // The server at this port is refused as not the one whose certificate was kept.
    void expectRefusedByTheKeptCertificate(int port)
    {
        EXPECT_FALSE(connect());
        EXPECT_TRUE(m_status.startsWith(
            QStringLiteral("The database server at 127.0.0.1:%1 is not the server this workstation knows: its "
                           "certificate is not the one kept in %2")
                .arg(port)
                .arg(KnownServer::keptCertificatePath())))
            << m_status.toStdString();
    }
    // Connects, the user picking the server at this address from the list of
    // all that answered.
    bool connectChoosing(const QString& address, int answers)
    {
        ModalDriver driver;
        driver.then(choose(address, answers));
        const bool connected = connect();
        EXPECT_TRUE(driver.done());
        return connected;
    }
    QString trace() const { return QString::fromLatin1(contents(m_folder + QStringLiteral("/SDTraceLog.txt"))); }
    // The trace tells why the server at address:port was not asked to drop this application.
    void expectSkipped(const QString& address, int port, const QString& why) const
    {
        const QString line = QStringLiteral(" - UnRegApp skipped for %1:%2: %3").arg(address).arg(port).arg(why);
        EXPECT_TRUE(trace().contains(line)) << line.toStdString() << "\nin\n" << trace().toStdString();
    }

    DbServer m_pg;
    ConfigFolder m_config;
    EnvironmentOverride m_environment;
    FakeMessages m_messages;
    QString m_folder;
    DbSession m_session { QStringLiteral("RemoteSession") };
    QString m_status;
    QUdpSocket m_queryPortHolder;
    std::vector<std::unique_ptr<LoopbackResponder>> m_answering;
};

const QString kNotProved = QStringLiteral("it did not prove that it is the restaurant's server<<");
const QString kNoSession = QStringLiteral("no session could be opened: ");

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
                .arg(m_pg.serverCertificate->path) },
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
                QList<QSslCertificate> { QSslCertificate(contents(m_pg.serverCertificate->path)) });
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
        EXPECT_EQ(m_session.server().serverCertificate->path, c.named ? m_pg.serverCertificate->path : kept);
        EXPECT_EQ(QFile::exists(kept), !c.named) << "a named certificate leaves nothing to keep";
    }
}

// Several servers answer discovery under the server's name: three strangers,
// another server the workstation knows (a standby, say) and the real one,
// which the user picks. The servers not chosen are asked to drop the data
// connection only once the chosen one is taken, and only when they prove they
// hold a certificate the workstation knows: the known one gets the login; the
// strangers get none. Neither costs the user a message: the trace tells why
// each was passed over. While no certificate was known before, the one kept
// from the chosen server's first login is what the others must prove.
TEST_F(KnownServerTest, ServersNotChosenGetNoLoginUnlessTheyProveTheyAreKnown)
{
    searchOnLoopback();
    for (const bool named : { false, true }) {
        SCOPED_TRACE(named ? "both servers' certificates named" : "no certificate known before");
        m_answering.clear();
        FakePostgresServer standby(FakePostgresServer::Login::ScramPlus, "127.0.0.5");
        ASSERT_NE(standby.port(), 0);
        QFile::remove(KnownServer::keptCertificatePath());
        const QString both = m_folder + QStringLiteral("/servers.pem");
        QFile file(both);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents(m_pg.serverCertificate->path) + standby.certificate());
        file.close();
        putSettings("LastServerName=BACKOFFICE\r\n" + (named ? QByteArray("ServerCertificate=servers.pem\r\n") : ""));
        m_messages.shown.clear();

        std::vector<std::unique_ptr<FakePostgresServer>> strangers;
        answerAs(QStringLiteral("127.0.0.1"), m_pg.port);
        for (const char* address : { "127.0.0.2", "127.0.0.3", "127.0.0.4" }) {
            strangers.push_back(std::make_unique<FakePostgresServer>(FakePostgresServer::Login::ScramPlus, address));
            ASSERT_NE(strangers.back()->port(), 0);
            answerAs(QString::fromLatin1(address), strangers.back()->port());
        }
        answerAs(QStringLiteral("127.0.0.5"), standby.port());

        ASSERT_TRUE(connectChoosing(QStringLiteral("127.0.0.1"), 5)) << m_status.toStdString();
        EXPECT_EQ(m_session.server().port, m_pg.port);

        for (size_t i = 0; i < strangers.size(); ++i) {
            EXPECT_TRUE(strangers[i]->proofs().isEmpty());
            EXPECT_EQ(strangers[i]->logins(), 0);
            expectSkipped(QStringLiteral("127.0.0.%1").arg(i + 2), strangers[i]->port(), kNotProved);
        }
        if (named) {
            // Known, it gets the login; as it then takes no login, it is passed over.
            EXPECT_EQ(standby.proofs().size(), 1);
            expectSkipped(QStringLiteral("127.0.0.5"), standby.port(), kNoSession);
        } else {
            EXPECT_EQ(standby.logins(), 0);
            expectSkipped(QStringLiteral("127.0.0.5"), standby.port(), kNotProved);
        }
        EXPECT_TRUE(m_messages.shown.isEmpty()) << m_messages.shown.value(0).second.toStdString();
    }
}

// The user picks a server whose certificate is not the known one: the
// workstation refuses it, and the server it knows among the others is not
// asked to drop this application on the way.
TEST_F(KnownServerTest, ARefusedChoiceLeavesTheServersNotChosenUnasked)
{
    searchOnLoopback();
    FakePostgresServer standby(FakePostgresServer::Login::ScramPlus, "127.0.0.5");
    FakePostgresServer stranger(FakePostgresServer::Login::ScramPlus, "127.0.0.2");
    ASSERT_NE(standby.port(), 0);
    ASSERT_NE(stranger.port(), 0);
    QFile file(m_folder + QStringLiteral("/servers.pem"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents(m_pg.serverCertificate->path) + standby.certificate());
    file.close();
    putSettings("LastServerName=BACKOFFICE\r\nServerCertificate=servers.pem\r\n");
    answerAs(QStringLiteral("127.0.0.2"), stranger.port());
    answerAs(QStringLiteral("127.0.0.5"), standby.port());

    EXPECT_FALSE(connectChoosing(QStringLiteral("127.0.0.2"), 2));
    EXPECT_TRUE(m_status.startsWith(
        QStringLiteral("The database server at 127.0.0.2:%1 is not the server this workstation knows")
            .arg(stranger.port())))
        << m_status.toStdString();
    EXPECT_EQ(stranger.logins(), 0);
    EXPECT_EQ(standby.logins(), 0);
    EXPECT_FALSE(trace().contains(QStringLiteral("UnRegApp"))) << trace().toStdString();
}

// Servers not chosen: ten whose TLS stalls, one at a closed port, a
// stranger with its own certificate, and last the server the workstation
// knows reached at another address. Together they cost the chosen server no
// more than one connection time-out, and those that stall cannot spend the
// known server's share: it still gets its call. Only a failed call of the
// server that proved itself is shown to the user; the trace names each of
// the others and why it was passed over.
TEST_F(KnownServerTest, ServersNotChosenCostOneConnectionTimeOutInAllAndOnlyAFailedCallIsShown)
{
    searchOnLoopback();
    ensureNamedDatabases(m_pg);
    putSettings("LastServerName=BACKOFFICE\r\n" + certificateLine());
    // Room for the known server's login and call, even on a busy machine,
    // while the stalled ones wait out the rest.
    m_session.server().connectTimeoutSeconds = 4;
    const struct {
        const char* name;
        bool callFails; // the known server drops the link of the call: its probe and login go through
    } cases[] = { { "its call fails", true }, { "its call goes through", false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_answering.clear();
        m_messages.shown.clear();
        QFile::remove(m_folder + QStringLiteral("/SDTraceLog.txt"));
        std::atomic<int> relayed { 0 };
        const LoopbackEndpoint known(QStringLiteral("127.0.0.5"),
            [&relayed, callFails = c.callFails, relay = LoopbackEndpoint::relaying(m_pg.port)](
                int link) { return ++relayed < 3 || !callFails ? relay(link) : LoopbackEndpoint::AfterLink::Close; });
        ASSERT_NE(known.port(), 0);
        const int closed = freeTcpPort();
        FakePostgresServer stranger(FakePostgresServer::Login::ScramPlus, "127.0.0.3");
        ASSERT_NE(stranger.port(), 0);
        std::vector<std::unique_ptr<LoopbackEndpoint>> stalled;
        answerAs(QStringLiteral("127.0.0.1"), m_pg.port);
        for (int i = 10; i < 20; ++i) {
            const QString address = QStringLiteral("127.0.0.%1").arg(i);
            stalled.push_back(std::make_unique<LoopbackEndpoint>(address, LoopbackEndpoint::stalling()));
            ASSERT_NE(stalled.back()->port(), 0);
            answerAs(address, stalled.back()->port());
        }
        answerAs(QStringLiteral("127.0.0.2"), closed);
        answerAs(QStringLiteral("127.0.0.3"), stranger.port());
        answerAs(QStringLiteral("127.0.0.5"), known.port());

        ASSERT_TRUE(connectChoosing(QStringLiteral("127.0.0.1"), 14)) << m_status.toStdString();
        EXPECT_EQ(m_session.server().port, m_pg.port);

        EXPECT_EQ(known.links(), 3);
        const QString sent = QStringLiteral(" - UnRegApp sent to 127.0.0.5:%1<<").arg(known.port());
        if (c.callFails) {
            ASSERT_EQ(m_messages.shown.size(), 1);
            EXPECT_EQ(m_messages.shown[0].first, MessageType::Warning);
            EXPECT_TRUE(m_messages.shown[0].second.contains(QStringLiteral("127.0.0.5")))
                << m_messages.shown[0].second.toStdString();
        } else {
            EXPECT_TRUE(trace().contains(sent)) << sent.toStdString() << "\nin\n" << trace().toStdString();
            EXPECT_TRUE(m_messages.shown.isEmpty()) << m_messages.shown.value(0).second.toStdString();
        }
        expectSkipped(QStringLiteral("127.0.0.2"), closed, kNoSession);
        expectSkipped(QStringLiteral("127.0.0.3"), stranger.port(), kNotProved);
        EXPECT_TRUE(stranger.proofs().isEmpty());
        EXPECT_EQ(stranger.logins(), 0);
        for (size_t i = 0; i < stalled.size(); ++i) {
            EXPECT_EQ(stalled[i]->links(), 1) << "127.0.0." << 10 + i;
            expectSkipped(QStringLiteral("127.0.0.%1").arg(10 + i), stalled[i]->port(), kNoSession);
        }
    }
}

// Where the workstation knows its server by an authority, a server not
// chosen must carry in its certificate the name the chosen server is checked
// by, never just the address it answered from: an authority makes
// certificates out to anyone's address. With the server's own certificate
// known, a standby the authority signed for the server's name gets the login
// and a stranger the same authority signed for its own address none; with the
// authority's certificate alone, no server not chosen gets one, and the trace
// says why. Nobody sees a message.
TEST_F(KnownServerTest, AServerNotChosenUnderAnAuthorityMustCarryTheServersName)
{
    DbServer signedServer;
    ASSERT_TRUE(testSignedPostgresServer(signedServer)) << "CVN_TEST_PG_SIGNED_PORT names the second server";
    searchOnLoopback();
    const QString authorityAlone = QStringLiteral("only an authority's certificate is known, and nothing tells a "
                                                  "server not chosen from any other it signed for<<");
    const struct {
        const char* name;
        const char* file;
        bool standbyLogsIn;
        QString strangerSkipped;
    } cases[] = {
        { "the server's own certificate with its authority's", "server.crt", true, kNotProved },
        { "the authority's certificate alone", "authority.crt", false, authorityAlone },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_answering.clear();
        m_messages.shown.clear();
        QFile::remove(m_folder + QStringLiteral("/SDTraceLog.txt"));
        putSettings(
            "LastServerName=BACKOFFICE\r\nServerCertificate=" + QFile::encodeName(testAuthorityFile(c.file)) + "\r\n");
        FakePostgresServer standby(
            FakePostgresServer::Login::ScramPlus, "127.0.0.4", testAuthorityCertificate("backoffice.restaurant.test"));
        FakePostgresServer stranger(
            FakePostgresServer::Login::ScramPlus, "127.0.0.5", testAuthorityCertificate("127.0.0.5"));
        ASSERT_NE(standby.port(), 0);
        ASSERT_NE(stranger.port(), 0);
        // The server's certificate carries the address it answers at.
        answerAs(QStringLiteral("127.0.0.2"), signedServer.port);
        answerAs(QStringLiteral("127.0.0.4"), standby.port());
        answerAs(QStringLiteral("127.0.0.5"), stranger.port());

        ASSERT_TRUE(connectChoosing(QStringLiteral("127.0.0.2"), 3)) << m_status.toStdString();

        EXPECT_TRUE(stranger.proofs().isEmpty());
        EXPECT_EQ(stranger.logins(), 0);
        expectSkipped(QStringLiteral("127.0.0.5"), stranger.port(), c.strangerSkipped);
        if (c.standbyLogsIn) {
            // It takes the proof and ends there, so it is passed over.
            EXPECT_EQ(standby.proofs().size(), 1);
            expectSkipped(QStringLiteral("127.0.0.4"), standby.port(), kNoSession);
        } else {
            EXPECT_EQ(standby.logins(), 0);
            expectSkipped(QStringLiteral("127.0.0.4"), standby.port(), authorityAlone);
        }
        EXPECT_TRUE(m_messages.shown.isEmpty()) << m_messages.shown.value(0).second.toStdString();
    }
}

// Servers' own certificates named together, one made as plain "openssl req
// -x509" makes it: a server not chosen holding its key gets the login at its
// own address, while one holding a certificate made with it for that address
// gets none, as an authority's certificate gives the servers not chosen none.
TEST_F(KnownServerTest, AServerNotChosenHoldingAnOwnCertificateMadeAsOpensslMakesItGetsItsLogin)
{
    searchOnLoopback();
    const FakePostgresServer::Certificate own = testOwnCertificate();
    const FakePostgresServer::Certificate madeWithIt = madeWithTestOwnKey("127.0.0.5");
    FakePostgresServer standby(FakePostgresServer::Login::ScramPlus, "127.0.0.4", own);
    FakePostgresServer stranger(FakePostgresServer::Login::ScramPlus, "127.0.0.5", madeWithIt);
    ASSERT_NE(standby.port(), 0);
    ASSERT_NE(stranger.port(), 0);
    QFile file(m_folder + QStringLiteral("/servers.pem"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents(m_pg.serverCertificate->path) + own.madeCertificate);
    file.close();
    putSettings("LastServerName=BACKOFFICE\r\nServerCertificate=servers.pem\r\n");
    answerAs(QStringLiteral("127.0.0.1"), m_pg.port);
    answerAs(QStringLiteral("127.0.0.4"), standby.port());
    answerAs(QStringLiteral("127.0.0.5"), stranger.port());

    ASSERT_TRUE(connectChoosing(QStringLiteral("127.0.0.1"), 3)) << m_status.toStdString();

    // It takes the proof and ends there, so it is passed over.
    EXPECT_EQ(standby.proofs().size(), 1);
    expectSkipped(QStringLiteral("127.0.0.4"), standby.port(), kNoSession);
    EXPECT_TRUE(stranger.proofs().isEmpty());
    EXPECT_EQ(stranger.logins(), 0);
    expectSkipped(QStringLiteral("127.0.0.5"), stranger.port(),
        QStringLiteral("only an authority's certificate is known, and nothing tells a server not chosen from any "
                       "other it signed for<<"));
    EXPECT_TRUE(m_messages.shown.isEmpty()) << m_messages.shown.value(0).second.toStdString();
}

// A server whose certificate an authority signed: the authority signs
// certificates for strangers too, so a stranger holding one (for its own
// name) at the server's address gets no proof, nor one holding a certificate
// forged under the authority's name, which is told as a stranger's. A
// workstation whose first login kept the server's certificate with its
// authority's checks the name in it, and still logs into the real server; one
// given the authority's
// certificate alone, with an address the server's certificate does not
// carry, can check no name: it refuses both, and a stranger holding one the
// authority made out to its own name, saying what to name instead.
TEST_F(KnownServerTest, AnAuthoritySignedServerIsKnownByTheNameInItsOwnCertificate)
{
    DbServer signedServer;
    ASSERT_TRUE(testSignedPostgresServer(signedServer)) << "CVN_TEST_PG_SIGNED_PORT names the second server";
    const QString kept = KnownServer::keptCertificatePath();
    FakePostgresServer stranger(
        FakePostgresServer::Login::ScramPlus, "127.0.0.1", testAuthorityCertificate("stranger.restaurant.test"));
    ASSERT_NE(stranger.port(), 0);

    QFile::remove(kept);
    putSettings("ServerIP=127.0.0.1\r\n");
    serverPortIs(signedServer.port);
    ASSERT_TRUE(connect()) << m_status.toStdString();
    EXPECT_EQ(
        QSslCertificate::fromData(contents(kept)), QSslCertificate::fromData(contents(testAuthorityFile("server.crt"))))
        << "the server's certificate is kept with its authority's";
    serverPortIs(stranger.port());
    expectRefusedByTheKeptCertificate(stranger.port());
    FakePostgresServer forger(FakePostgresServer::Login::ScramPlus, "127.0.0.1",
        forgedUnderTheNameOf(contents(testAuthorityFile("authority.crt"))));
    ASSERT_NE(forger.port(), 0);
    serverPortIs(forger.port());
    expectRefusedByTheKeptCertificate(forger.port());
    serverPortIs(signedServer.port);
    EXPECT_TRUE(connect()) << m_status.toStdString();

    QFile::remove(kept);
    const QString authority = testAuthorityFile("authority.crt");
    putSettings("ServerIP=127.0.0.1\r\nServerCertificate=" + QFile::encodeName(authority) + "\r\n");
    FakePostgresServer::Certificate authoritysName = testAuthorityCertificate("Test Authority");
    authoritysName.alternativeName.clear();
    FakePostgresServer namedAsTheAuthority(FakePostgresServer::Login::ScramPlus, "127.0.0.1", authoritysName);
    ASSERT_NE(namedAsTheAuthority.port(), 0);
    for (const int port : { stranger.port(), namedAsTheAuthority.port(), signedServer.port }) {
        SCOPED_TRACE(port == signedServer.port ? "the real server" : "a stranger");
        serverPortIs(port);
        EXPECT_FALSE(connect());
        EXPECT_EQ(m_status,
            QStringLiteral("The database server at 127.0.0.1:%1 is not the server this workstation knows: %2 holds "
                           "only the certificate of an authority, which signs certificates for other servers too, "
                           "and the server did not present one it made out to 127.0.0.1, the address it is "
                           "reached by. The password was not sent. Name a file holding the server's own "
                           "certificate, followed by its authority's, with ServerCertificate= in CVNDS.ini.")
                .arg(port)
                .arg(authority));
    }
    EXPECT_FALSE(QFile::exists(kept));
    for (const FakePostgresServer* other : { &stranger, &forger, &namedAsTheAuthority }) {
        EXPECT_TRUE(other->proofs().isEmpty());
        EXPECT_EQ(other->logins(), 0);
    }
}

// A refusal tells what would help: a certificate that expired says so and
// when, as copying it over again cannot help; a named file that holds no
// certificate is told like a missing one, not in libpq's words.
TEST_F(KnownServerTest, ARefusedCertificateIsToldAsWhatIsWrongWithIt)
{
    FakeClock clock;
    FakePostgresServer::Certificate old;
    old.notAfter = "20200101000000Z";
    FakePostgresServer expired(FakePostgresServer::Login::ScramPlus, "127.0.0.1", old);
    ASSERT_NE(expired.port(), 0);
    serverPortIs(expired.port());
    const QString kept = KnownServer::keptCertificatePath();
    const QString named = m_folder + QStringLiteral("/server.crt");
    const QString expiry = QStringLiteral("The database server at 127.0.0.1:%1 presented a certificate that expired "
                                          "on 2020-01-01 00:00 UTC, and an expired certificate proves nothing. The "
                                          "password was not sent. To go on, give the server a new certificate and ")
                               .arg(expired.port());
    struct Case {
        const char* name;
        QByteArray keptFile;
        QByteArray namedFile;
        bool nameIt;
        QString status;
    } cases[] = {
        { "kept, expired", expired.certificate(), {}, false,
            expiry
                + QStringLiteral("delete %1 on this workstation: the next start keeps the certificate of the server "
                                 "it then logs into.")
                      .arg(kept) },
        { "named, expired", {}, expired.certificate(), true,
            expiry + QStringLiteral("copy it to %1, which ServerCertificate= names in CVNDS.ini.").arg(named) },
        { "named, holding no certificate", {}, "server certificate goes here\n", true,
            QStringLiteral("The server certificate %1 that ServerCertificate= names in CVNDS.ini cannot be read as a "
                           "certificate. The password was not sent.")
                .arg(named) },
        { "named, missing", {}, {}, true,
            QStringLiteral("The server certificate %1 that ServerCertificate= names in CVNDS.ini cannot be read. The "
                           "password was not sent.")
                .arg(named) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [path, text] : { std::pair { kept, c.keptFile }, std::pair { named, c.namedFile } }) {
            QFile::remove(path);
            QFile file(path);
            ASSERT_TRUE(text.isEmpty() || (file.open(QIODevice::WriteOnly) && file.write(text) == text.size()));
        }
        putSettings("ServerIP=127.0.0.1\r\n" + (c.nameIt ? QByteArray("ServerCertificate=server.crt\r\n") : ""));
        EXPECT_FALSE(connect());
        EXPECT_EQ(m_status, c.status);
    }
    EXPECT_TRUE(expired.proofs().isEmpty());
    EXPECT_EQ(expired.logins(), 0);
}

// "Expired" is said only of the certificate the workstation knows or one its
// known authority signed: following that advice for a stranger's would make
// the next start keep the stranger's next certificate. A stranger at the
// server's address with an unrelated certificate that expired is told as any
// stranger is; a certificate the known authority signed that expired is told
// as expired.
TEST_F(KnownServerTest, OnlyAKnownCertificateIsToldAsExpired)
{
    DbServer signedServer;
    ASSERT_TRUE(testSignedPostgresServer(signedServer)) << "CVN_TEST_PG_SIGNED_PORT names the second server";
    FakeClock clock;
    const QString kept = KnownServer::keptCertificatePath();
    FakePostgresServer::Certificate unrelated;
    unrelated.notAfter = "20200101000000Z";
    FakePostgresServer::Certificate signedByAuthority = testAuthorityCertificate("127.0.0.1");
    signedByAuthority.notAfter = "20200101000000Z";
    const struct {
        const char* name;
        // Empty: the certificate the server an authority signed presented at
        // the first login was kept, with its authority's.
        QByteArray certificateLine;
        FakePostgresServer::Certificate presented;
        bool toldExpired;
    } cases[] = {
        { "kept, a stranger's that expired", {}, unrelated, false },
        { "an authority named, a stranger's that expired",
            "ServerCertificate=" + QFile::encodeName(testAuthorityFile("authority.crt")) + "\r\n", unrelated, false },
        { "an authority named, one it signed that expired",
            "ServerCertificate=" + QFile::encodeName(testAuthorityFile("authority.crt")) + "\r\n", signedByAuthority,
            true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(kept);
        putSettings("ServerIP=127.0.0.1\r\n" + c.certificateLine);
        if (c.certificateLine.isEmpty()) {
            serverPortIs(signedServer.port);
            ASSERT_TRUE(connect()) << m_status.toStdString();
            ASSERT_TRUE(QFile::exists(kept));
        }
        FakePostgresServer stranger(FakePostgresServer::Login::ScramPlus, "127.0.0.1", c.presented);
        ASSERT_NE(stranger.port(), 0);
        serverPortIs(stranger.port());
        EXPECT_FALSE(connect());
        if (c.toldExpired) {
            EXPECT_TRUE(m_status.startsWith(
                QStringLiteral("The database server at 127.0.0.1:%1 presented a certificate that expired on "
                               "2020-01-01 00:00 UTC")
                    .arg(stranger.port())))
                << m_status.toStdString();
        } else {
            EXPECT_TRUE(m_status.startsWith(
                QStringLiteral("The database server at 127.0.0.1:%1 is not the server this workstation knows: ")
                    .arg(stranger.port())))
                << m_status.toStdString();
            EXPECT_FALSE(m_status.contains(QStringLiteral("expired"))) << m_status.toStdString();
            EXPECT_FALSE(m_status.contains(QStringLiteral("To go on"))) << m_status.toStdString();
        }
        EXPECT_TRUE(stranger.proofs().isEmpty());
        EXPECT_EQ(stranger.logins(), 0);
    }
}

// A named server certificate that an authority signed, without the
// authority's certificate in the file, checks no server: the refusal says the
// file lacks the authority's certificate and how to add it, not that the
// server, which presents exactly that certificate, is another.
TEST_F(KnownServerTest, ANamedCertificateWithoutItsAuthorityIsToldSo)
{
    DbServer signedServer;
    ASSERT_TRUE(testSignedPostgresServer(signedServer)) << "CVN_TEST_PG_SIGNED_PORT names the second server";
    const QList<QSslCertificate> chain = QSslCertificate::fromPath(testAuthorityFile("server.crt"));
    ASSERT_EQ(chain.size(), 2);
    const QString alone = m_folder + QStringLiteral("/server alone.crt");
    QFile file(alone);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(chain.first().toPem()) > 0);
    file.close();
    putSettings("ServerIP=127.0.0.1\r\nServerCertificate=server alone.crt\r\n");
    serverPortIs(signedServer.port);
    EXPECT_FALSE(connect());
    EXPECT_EQ(m_status,
        QStringLiteral("The database server at 127.0.0.1:%1 cannot be checked by %2: an authority signed the "
                       "certificate in it, and the file lacks the authority's certificate, which the check needs. "
                       "The password was not sent. Add the authority's certificate to the end of that file, after "
                       "the server's own (a copy of the server's ssl_cert_file holds both where the server sends its "
                       "authority's certificate with its own).")
            .arg(signedServer.port)
            .arg(alone));
}

// A server's own self-signed certificate made out to its name and marked as
// one that may sign others (as "openssl req -x509" makes it) is its own when
// the server presents it: the first login trusts it and the kept copy checks
// it at any address, while a stranger with such a certificate of its own
// still gets nothing.
TEST_F(KnownServerTest, AServersOwnCertificateMarkedAsAnAuthorityIsKeptAndChecked)
{
    FakePostgresServer::Certificate own;
    own.name = "backoffice";
    own.marksAuthority = true;
    FakePostgresServer server(FakePostgresServer::Login::ScramPlus, "127.0.0.1", own);
    FakePostgresServer stranger(FakePostgresServer::Login::ScramPlus, "127.0.0.1", own);
    ASSERT_NE(server.port(), 0);
    ASSERT_NE(stranger.port(), 0);
    const QString kept = KnownServer::keptCertificatePath();
    QFile::remove(kept);
    putSettings("ServerIP=127.0.0.1\r\n");

    // The stand-in takes the proof and ends there, so the login goes no
    // further and nothing is kept: the proof is the sign the server was trusted.
    serverPortIs(server.port());
    EXPECT_FALSE(connect());
    EXPECT_EQ(server.proofs().size(), 1) << m_status.toStdString();

    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(server.certificate()) == server.certificate().size());
    file.close();
    EXPECT_FALSE(connect());
    EXPECT_EQ(server.proofs().size(), 2) << m_status.toStdString();

    serverPortIs(stranger.port());
    expectRefusedByTheKeptCertificate(stranger.port());
    EXPECT_TRUE(stranger.proofs().isEmpty());
    EXPECT_EQ(stranger.logins(), 0);
}

// A named server's own certificate made as plain "openssl req -x509" makes
// it (marked as one that may sign others) is the server's own, as it was
// before the name was checked: the server holding its key gets the login at
// an address the certificate does not carry; a stranger at that address
// with a certificate of its own is refused with no word of an authority, and
// one holding a certificate made with it for another name gets nothing.
TEST_F(KnownServerTest, ANamedOwnCertificateMadeAsOpensslMakesItIsTheServersOwn)
{
    FakePostgresServer server(FakePostgresServer::Login::ScramPlus, "127.0.0.1", testOwnCertificate());
    FakePostgresServer stranger(FakePostgresServer::Login::ScramPlus);
    const FakePostgresServer::Certificate madeWithIt = madeWithTestOwnKey("stranger.restaurant.test");
    FakePostgresServer signedWithIt(FakePostgresServer::Login::ScramPlus, "127.0.0.1", madeWithIt);
    ASSERT_NE(server.port(), 0);
    ASSERT_NE(stranger.port(), 0);
    ASSERT_NE(signedWithIt.port(), 0);
    const QString own = testAuthorityFile("own.crt");
    putSettings("ServerIP=127.0.0.1\r\nServerCertificate=" + QFile::encodeName(own) + "\r\n");

    // The stand-in takes the proof and ends there.
    serverPortIs(server.port());
    EXPECT_FALSE(connect());
    EXPECT_EQ(server.proofs().size(), 1) << m_status.toStdString();

    serverPortIs(stranger.port());
    EXPECT_FALSE(connect());
    EXPECT_TRUE(m_status.startsWith(
        QStringLiteral("The database server at 127.0.0.1:%1 is not the server this workstation knows: its certificate "
                       "is not the one in %2")
            .arg(stranger.port())
            .arg(own)))
        << m_status.toStdString();
    EXPECT_FALSE(m_status.contains(QStringLiteral("an authority"))) << m_status.toStdString();

    serverPortIs(signedWithIt.port());
    EXPECT_FALSE(connect());
    for (const FakePostgresServer* other : { &stranger, &signedWithIt }) {
        EXPECT_TRUE(other->proofs().isEmpty());
        EXPECT_EQ(other->logins(), 0);
    }
}

} // namespace
