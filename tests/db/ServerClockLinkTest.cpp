// The link the screen's clock reads the server's time over: it logs in as the
// program's connections do, reads the time whatever the session writes times
// like, and stops a question at the statement's limit as the watchdog stops a
// statement. Only a server keeps a clock of its own, so only PostgreSQL runs these.

#include "db/ServerClockLink.h"
#include "db/Database.h"
#include "support/DbTest.h"
#include "support/FakePostgresServer.h"
#include "support/LinkCuttingProxy.h"

#include <gtest/gtest.h>

namespace
{

class ServerClockLinkTest : public DbTest
{
protected:
    std::unique_ptr<ServerClockLink> open(const DbServer& server, const QString& remote)
    {
        return server.dialect().openClockLink(server, remote, m_stop);
    }

    // The error opening a link to the server ends with; a failure where it opens.
    DbError refusal(const DbServer& server)
    {
        try {
            open(server, QStringLiteral("CVN Data"));
        } catch (const DbError& e) {
            return e;
        }
        ADD_FAILURE() << "logged in to the server at " << server.host.toStdString() << ':' << server.port;
        return DbError(DbErrorCode::None, {});
    }

    const std::shared_ptr<ServerClockLink::Stop> m_stop = std::make_shared<ServerClockLink::Stop>();
};

// The server's time to the millisecond, read over the login that checks the
// server by its certificate, also where the database writes times in another
// style and with fewer digits.
TEST_P(ServerClockLinkTest, ReadsTheServersTimeOverTheCheckedLogin)
{
    ASSERT_TRUE(server().serverCertificate) << "CVN_TEST_PG_CERT names the server's certificate";
    const Database db = openDatabase(QStringLiteral("data"));
    const QDateTime t = db::naive(QDate(2025, 3, 3), QTime(16, 7, 20, 500));
    stubServerClock(db, t);
    db.execute(QStringLiteral("ALTER DATABASE %1 SET \"DateStyle\" = 'SQL, DMY'")
                   .arg(quoteIdentifier(remoteName(QStringLiteral("data")))));
    const std::unique_ptr<ServerClockLink> link = open(server(), remoteName(QStringLiteral("data")));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->serverDateTime(), t);
    EXPECT_TRUE(link->isOpen());
}

// A stranger answering in the server's place gets from the clock's link what
// it gets from a connection: no proof where the certificate is known, no
// password where it asks for it in clear; and the server the file admits is
// the one the link logs in to.
TEST_P(ServerClockLinkTest, AStrangerGetsNeitherProofNorPassword)
{
    ASSERT_TRUE(server().serverCertificate) << "CVN_TEST_PG_CERT names the server's certificate";
    FakePostgresServer stranger(FakePostgresServer::Login::ScramPlus);
    ASSERT_NE(stranger.port(), 0);
    DbServer checked = server();
    checked.host = QStringLiteral("127.0.0.1");
    checked.port = stranger.port();
    EXPECT_EQ(refusal(checked).code(), DbErrorCode::UnknownCertificate);
    EXPECT_TRUE(stranger.proofs().isEmpty());

    // A certificate that may sign others, named alone: what its key signed
    // for its own name is no server the link logs in to.
    FakePostgresServer signedByOwnKey(
        FakePostgresServer::Login::ScramPlus, "127.0.0.1", madeWithTestOwnKey("backoffice"));
    ASSERT_NE(signedByOwnKey.port(), 0);
    DbServer byOwn = checked;
    byOwn.port = signedByOwnKey.port();
    byOwn.serverCertificate = KnownCertificate::read(testAuthorityFile("own.crt"), DbCertificateSource::Named);
    EXPECT_EQ(refusal(byOwn).code(), DbErrorCode::UnknownCertificate);
    EXPECT_TRUE(signedByOwnKey.proofs().isEmpty());
    // The server holding that key is logged in to at an address its
    // certificate does not carry, as the program's connections log in.
    FakePostgresServer holdingTheKey(FakePostgresServer::Login::ScramPlus, "127.0.0.1", testOwnCertificate());
    ASSERT_NE(holdingTheKey.port(), 0);
    byOwn.port = holdingTheKey.port();
    refusal(byOwn);
    EXPECT_EQ(holdingTheKey.proofs().size(), 1);

    FakePostgresServer asking(FakePostgresServer::Login::ClearText);
    ASSERT_NE(asking.port(), 0);
    DbServer required = checked;
    required.port = asking.port();
    required.serverCertificate.reset();
    EXPECT_EQ(refusal(required).code(), DbErrorCode::LoginRefused);
    EXPECT_EQ(asking.passwords(), QByteArray());
}

// A question past its limit: a server that is busy stops it when asked and
// the link stays; one that has stopped answers nothing, and the link is cut.
// Either way the next question is answered once the server answers again.
TEST_P(ServerClockLinkTest, AQuestionPastItsLimitIsStoppedAsTheWatchdogStopsAStatement)
{
    struct Case {
        const char* server;
        bool frozen;
    };
    const Case cases[] = { { "busy", false }, { "stopped", true } };
    const Database db = openDatabase(QStringLiteral("data"));
    const QDateTime t = db::naive(QDate(2025, 3, 3), QTime(16, 7, 20));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        LinkCuttingProxy proxy(server().host, quint16(server().port));
        ASSERT_NE(proxy.port(), 0);
        DbServer relayed = server();
        relayed.host = QStringLiteral("127.0.0.1");
        relayed.port = proxy.port();
        relayed.loginSecurity = DbLoginSecurity::Relaxed;
        relayed.statementTimeoutMs = 300;
        const std::unique_ptr<ServerClockLink> link = open(relayed, remoteName(QStringLiteral("data")));
        ASSERT_NE(link, nullptr);
        if (c.frozen) {
            stubServerClock(db, t);
            proxy.freeze();
        } else {
            db.execute(QStringLiteral("CREATE OR REPLACE FUNCTION \"GetDateTime\"() RETURNS TIMESTAMP(3) WITHOUT TIME "
                                      "ZONE LANGUAGE sql AS $$ SELECT pg_sleep(30); SELECT LOCALTIMESTAMP(3) $$"));
        }
        try {
            link->serverDateTime();
            ADD_FAILURE() << "answered past its limit";
        } catch (const DbError& e) {
            EXPECT_EQ(e.code(), DbErrorCode::StatementTimeout) << e.what();
        }
        EXPECT_EQ(link->isOpen(), !c.frozen);

        if (c.frozen)
            proxy.thaw();
        stubServerClock(db, t);
        const std::unique_ptr<ServerClockLink> next
            = link->isOpen() ? nullptr : open(relayed, remoteName(QStringLiteral("data")));
        EXPECT_EQ((next ? next : link)->serverDateTime(), t);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ServerClockLinkTest, ::testing::Values(DbEngine::Postgres),
    [](const ::testing::TestParamInfo<DbEngine>& info) { return engineName(info.param).toStdString(); });

} // namespace
