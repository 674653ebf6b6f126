// A stranger on the network answering in the server's place: the password
// never reaches it unless the restaurant relaxed the login.

#include "db/Database.h"
#include "db/PostgresDialect.h"
#include "db/ServerCertificate.h"
#include "support/DbTest.h"
#include "support/EnvironmentOverride.h"
#include "support/FakePostgresServer.h"
#include "support/FileModes.h"
#include "support/LoopbackEndpoint.h"
#include "support/MessageLanguage.h"

#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>

namespace
{

DbServer serverAt(int port, DbLoginSecurity security)
{
    DbServer server;
    server.engine = DbEngine::Postgres;
    server.host = QStringLiteral("127.0.0.1");
    server.port = port;
    server.user = QStringLiteral("CVN User");
    server.password = QStringLiteral("s3cret-pw");
    server.loginSecurity = security;
    return server;
}

// The error a login that must be refused ends with; a failure where it succeeds.
DbError refusal(const DbServer& server, const QString& database = QStringLiteral("CVN Data"))
{
    const QString connection = QStringLiteral("refused");
    try {
        Database::open(server, database, connection);
    } catch (const DbError& e) {
        Database::close(connection);
        return e;
    }
    Database::close(connection);
    ADD_FAILURE() << "logged in to the server at " << server.host.toStdString() << ':' << server.port;
    return DbError(DbErrorCode::None, {});
}

// The certificate file a deployment names, read as a login reads it.
std::shared_ptr<const KnownCertificate> named(const QString& path)
{
    return KnownCertificate::read(path, DbCertificateSource::Named);
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A file of the folder, written with the text given.
QString written(const QTemporaryDir& folder, const QString& name, const QByteArray& text)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(text) == text.size()) << path.toStdString();
    return path;
}

TEST(LoginSecurityTest, ARogueServerAskingForTheClearTextPasswordNeverGetsIt)
{
    // libpq words its refusal in the workstation's language; the message
    // that names the server comes all the same.
    for (const char* locale : { "C.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8" }) {
        SCOPED_TRACE(locale);
        MessageLanguage language(locale);
        ASSERT_TRUE(language.installed()) << "scripts/install-deps.sh generates the locale";
        FakePostgresServer rogue(FakePostgresServer::Login::ClearText);
        ASSERT_NE(rogue.port(), 0);
        try {
            Database::open(
                serverAt(rogue.port(), DbLoginSecurity::Required), QStringLiteral("CVN Data"), QStringLiteral("rogue"));
            ADD_FAILURE() << "logged in to the rogue server";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().startsWith(
                QStringLiteral("The database server at 127.0.0.1:%1 did not prove that it is the restaurant's server")
                    .arg(rogue.port())))
                << e.what();
            EXPECT_TRUE(e.message().contains(QStringLiteral("The password was not sent."))) << e.what();
        }
        Database::close(QStringLiteral("rogue"));
        EXPECT_EQ(rogue.passwords(), QByteArray());
    }
}

// What the relaxed setting costs, and proof that the stand-in would catch
// the password if it came.
TEST(LoginSecurityTest, TheRelaxedLoginHandsThePasswordToWhoeverAsks)
{
    FakePostgresServer rogue(FakePostgresServer::Login::ClearText);
    ASSERT_NE(rogue.port(), 0);
    EXPECT_THROW(Database::open(serverAt(rogue.port(), DbLoginSecurity::Relaxed), QStringLiteral("CVN Data"),
                     QStringLiteral("rogue")),
        DbError);
    Database::close(QStringLiteral("rogue"));
    EXPECT_EQ(rogue.passwords(), QByteArray("s3cret-pw\0", 10));
}

// The real server over TLS, asking for the password in clear: refused,
// unless the login is relaxed, when the server takes the password.
TEST(LoginSecurityTest, AServerAskingForTheClearTextPasswordOverTlsIsRefused)
{
    DbServer pg;
    CVN_REQUIRE_POSTGRES(testPostgresServer(pg));
    DbServer weak = sessionServer(pg, QStringLiteral("ClearTextLogin"));
    try {
        Database::open(weak, QStringLiteral("postgres"), QStringLiteral("weak"));
        ADD_FAILURE() << "logged in with the password in clear";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("The database server at %1:%2 did not prove").arg(pg.host).arg(pg.port)))
            << e.what();
    }
    Database::close(QStringLiteral("weak"));
    weak.loginSecurity = DbLoginSecurity::Relaxed;
    EXPECT_NO_THROW(Database::open(weak, QStringLiteral("postgres"), QStringLiteral("weak")));
    Database::close(QStringLiteral("weak"));
}

// A stranger that is itself the other end of the link: TLS with its own
// certificate and SCRAM with channel binding to it. Only the server's
// certificate keeps the client's proof (and with it the password, to a word
// list) from it; the real server, checked by that certificate, still works.
TEST(LoginSecurityTest, AStrangerWithItsOwnCertificateGetsNoProofFromAWorkstationThatKnowsTheServer)
{
    DbServer pg;
    CVN_REQUIRE_POSTGRES(testPostgresServer(pg));
    ASSERT_TRUE(pg.serverCertificate) << "CVN_TEST_PG_CERT names the server's certificate";
    const DbServer real = sessionServer(pg, QStringLiteral("CVN User"));

    FakePostgresServer stranger(FakePostgresServer::Login::ScramPlus);
    ASSERT_NE(stranger.port(), 0);
    DbServer unchecked = serverAt(stranger.port(), DbLoginSecurity::Required);
    EXPECT_THROW(Database::open(unchecked, QStringLiteral("CVN Data"), QStringLiteral("stranger")), DbError);
    Database::close(QStringLiteral("stranger"));
    ASSERT_EQ(stranger.proofs().size(), 1) << "without the certificate the stranger takes the proof";

    DbServer checked = unchecked;
    checked.serverCertificate = real.serverCertificate;
    const DbError refused = refusal(checked);
    EXPECT_EQ(refused.code(), DbErrorCode::UnknownCertificate) << refused.what();
    EXPECT_EQ(refused.message(),
        QStringLiteral("The database server at 127.0.0.1:%1 did not prove that it is the restaurant's server: its "
                       "certificate is not the one in %2. The password was not sent.")
            .arg(stranger.port())
            .arg(real.serverCertificate->path));
    EXPECT_EQ(stranger.proofs().size(), 1);
    EXPECT_EQ(stranger.logins(), 1) << "the second login never started";

    // The stranger's certificate sits in a path with a blank and a quote, as a user's folder may.
    QTemporaryDir folder;
    DbServer wrong = real;
    wrong.serverCertificate = named(written(folder, QStringLiteral("it's a stranger.pem"), stranger.certificate()));
    EXPECT_EQ(refusal(wrong, QStringLiteral("postgres")).code(), DbErrorCode::UnknownCertificate)
        << "the real server passed for the stranger";
    EXPECT_NO_THROW(Database::open(real, QStringLiteral("postgres"), QStringLiteral("real")));
    Database::close(QStringLiteral("real"));
}

// An authority signs certificates for anyone: a stranger holding one from the
// authority that signed the server's gets no proof, whichever way the
// workstation knows the server (the authority alone, checked against the
// address it reaches the server by; or the server's own certificate with
// its authority's, checked against the name in it), and the real server
// still gets the login where its certificate carries the name checked.
TEST(LoginSecurityTest, AnAuthoritysCertificateAdmitsOnlyTheServerItWasMeantFor)
{
    DbServer signedServer;
    CVN_REQUIRE_POSTGRES(testSignedPostgresServer(signedServer));
    const QString authority = testAuthorityFile("authority.crt");
    const QString ownAndAuthority = testAuthorityFile("server.crt");
    struct Case {
        const char* name;
        QString certificate;
        const char* address;
        bool realLogsIn;
    } cases[] = {
        { "the authority, reached at an address its certificate carries", authority, "127.0.0.2", true },
        { "the authority, reached at an address its certificate lacks", authority, "127.0.0.1", false },
        { "the server's own with its authority's", ownAndAuthority, "127.0.0.1", true },
        { "the server's own with its authority's, at another address", ownAndAuthority, "127.0.0.2", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePostgresServer stranger(
            FakePostgresServer::Login::ScramPlus, c.address, testAuthorityCertificate("stranger.restaurant.test"));
        ASSERT_NE(stranger.port(), 0);
        DbServer toStranger = serverAt(stranger.port(), DbLoginSecurity::Required);
        toStranger.host = QString::fromLatin1(c.address);
        toStranger.serverCertificate = named(c.certificate);
        const DbError refused = refusal(toStranger);
        EXPECT_EQ(refused.code(), DbErrorCode::UnknownCertificate) << refused.what();
        EXPECT_TRUE(refused.message().startsWith(
            QStringLiteral("The database server at %1:%2 did not prove that it is the restaurant's server: its "
                           "certificate is not made out to ")
                .arg(QLatin1String(c.address))
                .arg(stranger.port())))
            << refused.what();
        EXPECT_TRUE(stranger.proofs().isEmpty());
        EXPECT_EQ(stranger.logins(), 0);

        DbServer real = sessionServer(signedServer, QStringLiteral("CVN User"));
        real.host = QString::fromLatin1(c.address);
        real.serverCertificate = named(c.certificate);
        if (c.realLogsIn) {
            EXPECT_NO_THROW(Database::open(real, QStringLiteral("postgres"), QStringLiteral("real")));
            Database::close(QStringLiteral("real"));
        } else {
            EXPECT_EQ(refusal(real, QStringLiteral("postgres")).code(), DbErrorCode::UnknownCertificate);
        }
    }
}

// A server's own self-signed certificate made as plain "openssl req -x509"
// makes it is marked as one that may sign others. Named alone, or with
// another server's own certificate after it (a standby's), it admits the
// server holding its key at an address it does not carry, and the other
// server as well, but no certificate made with it for another name.
TEST(LoginSecurityTest, AServersOwnCertificateMadeAsOpensslMakesItAdmitsItsServerAtAnyAddress)
{
    DbServer pg;
    CVN_REQUIRE_POSTGRES(testPostgresServer(pg));
    const FakePostgresServer::Certificate own = testOwnCertificate();
    const FakePostgresServer::Certificate madeWithIt = madeWithTestOwnKey("stranger.restaurant.test");
    QTemporaryDir folder;
    QFile real(pg.serverCertificate->path);
    ASSERT_TRUE(real.open(QIODevice::ReadOnly));
    const struct {
        const char* name;
        QString file;
    } cases[] = {
        { "alone", testAuthorityFile("own.crt") },
        { "with the real server's after it",
            written(folder, QStringLiteral("servers.pem"), own.madeCertificate + real.readAll()) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePostgresServer server(FakePostgresServer::Login::ScramPlus, "127.0.0.3", own);
        FakePostgresServer stranger(FakePostgresServer::Login::ScramPlus, "127.0.0.3", madeWithIt);
        ASSERT_NE(server.port(), 0);
        ASSERT_NE(stranger.port(), 0);

        DbServer toServer = serverAt(server.port(), DbLoginSecurity::Required);
        toServer.host = QStringLiteral("127.0.0.3");
        toServer.serverCertificate = named(c.file);
        // The stand-in takes the proof and ends there.
        EXPECT_THROW(Database::open(toServer, QStringLiteral("CVN Data"), QStringLiteral("own")), DbError);
        Database::close(QStringLiteral("own"));
        EXPECT_EQ(server.proofs().size(), 1);

        DbServer toStranger = toServer;
        toStranger.port = stranger.port();
        EXPECT_EQ(refusal(toStranger).code(), DbErrorCode::UnknownCertificate);
        EXPECT_TRUE(stranger.proofs().isEmpty());
        EXPECT_EQ(stranger.logins(), 0);
    }
    DbServer toReal = sessionServer(pg, QStringLiteral("CVN User"));
    toReal.serverCertificate = named(cases[1].file);
    EXPECT_NO_THROW(Database::open(toReal, QStringLiteral("postgres"), QStringLiteral("real")));
    Database::close(QStringLiteral("real"));
}

// An authority signs for anyone, under its own name too: what a certificate
// of the file signed is checked by the address the server is reached by,
// whatever name its signer carries itself. A stranger at that address holding
// a certificate made out to the signer's own name (with another address as
// its alternative name, or none) gets no proof, whether the file names an
// authority made as authorities are, two of them, or a certificate made as
// plain "openssl req -x509" makes it that signed others; a server the
// authority signed for the address still logs in.
TEST(LoginSecurityTest, WhatTheFileSignedIsCheckedByTheAddressWhateverNameItsSignerCarries)
{
    DbServer signedServer;
    CVN_REQUIRE_POSTGRES(testSignedPostgresServer(signedServer));
    const QString authority = testAuthorityFile("authority.crt");
    QTemporaryDir folder;
    const QString twoAuthorities = written(folder, QStringLiteral("authorities.pem"),
        contents(authority) + contents(testAuthorityFile("other-authority.crt")));
    const auto madeOutTo = [](FakePostgresServer::Certificate certificate, const QByteArray& alternativeName) {
        certificate.alternativeName = alternativeName;
        return certificate;
    };
    const struct {
        const char* name;
        QString file;
        FakePostgresServer::Certificate presented;
    } cases[] = {
        { "an authority; its own name", authority, madeOutTo(testAuthorityCertificate("Test Authority"), {}) },
        { "an authority; its own name and another address", authority,
            madeOutTo(testAuthorityCertificate("Test Authority"), "127.0.0.17") },
        { "two authorities; the first's own name", twoAuthorities,
            madeOutTo(testAuthorityCertificate("Test Authority"), {}) },
        { "two authorities; the second's own name", twoAuthorities,
            madeOutTo(testAuthorityCertificate("Other Test Authority", "other-authority"), {}) },
        { "a server's own made as openssl makes it, which signed; its own name", testAuthorityFile("own.crt"),
            madeWithTestOwnKey("backoffice") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePostgresServer stranger(FakePostgresServer::Login::ScramPlus, "127.0.0.16", c.presented);
        ASSERT_NE(stranger.port(), 0);
        DbServer toStranger = serverAt(stranger.port(), DbLoginSecurity::Required);
        toStranger.host = QStringLiteral("127.0.0.16");
        toStranger.serverCertificate = named(c.file);
        EXPECT_EQ(refusal(toStranger).code(), DbErrorCode::UnknownCertificate);
        EXPECT_TRUE(stranger.proofs().isEmpty());
        EXPECT_EQ(stranger.logins(), 0);
    }
    DbServer real = sessionServer(signedServer, QStringLiteral("CVN User"));
    real.host = QStringLiteral("127.0.0.2");
    real.serverCertificate = named(twoAuthorities);
    EXPECT_NO_THROW(Database::open(real, QStringLiteral("postgres"), QStringLiteral("real")));
    Database::close(QStringLiteral("real"));
}

// A file holding the server's own certificate (made as plain "openssl req
// -x509" makes it) and an authority's: a stranger holding a certificate that
// authority made out to the server's name gets no proof, whether it answers
// every link or lets the real server answer the handshake that reads what the
// server presents before the login, and takes the login itself. The real
// server still gets the login.
TEST(LoginSecurityTest, AStrangerNamedAsTheServerByAnAuthorityOfTheFileGetsNoProof)
{
    DbServer pg;
    CVN_REQUIRE_POSTGRES(testPostgresServer(pg));
    const FakePostgresServer::Certificate own = testOwnCertificate();
    QTemporaryDir folder;
    const QString ownAndAuthority = written(
        folder, QStringLiteral("servers.pem"), own.madeCertificate + contents(testAuthorityFile("authority.crt")));
    FakePostgresServer server(FakePostgresServer::Login::ScramPlus, "127.0.0.1", own);
    ASSERT_NE(server.port(), 0);
    for (const int answeredByTheServer : { 0, 1 }) {
        SCOPED_TRACE(answeredByTheServer ? "the server answers the first link" : "the stranger answers every link");
        FakePostgresServer stranger(
            FakePostgresServer::Login::ScramPlus, "127.0.0.1", testAuthorityCertificate("backoffice"));
        ASSERT_NE(stranger.port(), 0);
        std::atomic<int> links { 0 };
        const LoopbackEndpoint inThePath(QStringLiteral("127.0.0.21"),
            [&, real = LoopbackEndpoint::relaying(quint16(server.port())),
                rogue = LoopbackEndpoint::relaying(quint16(stranger.port()))](
                int link) { return links++ < answeredByTheServer ? real(link) : rogue(link); });
        ASSERT_NE(inThePath.port(), 0);
        DbServer toStranger = serverAt(inThePath.port(), DbLoginSecurity::Required);
        toStranger.host = QStringLiteral("127.0.0.21");
        toStranger.serverCertificate = named(ownAndAuthority);
        EXPECT_EQ(refusal(toStranger).code(), DbErrorCode::UnknownCertificate);
        EXPECT_TRUE(stranger.proofs().isEmpty());
        EXPECT_EQ(stranger.logins(), 0);
    }
    EXPECT_TRUE(server.proofs().isEmpty());

    DbServer toServer = serverAt(server.port(), DbLoginSecurity::Required);
    toServer.serverCertificate = named(ownAndAuthority);
    EXPECT_THROW(Database::open(toServer, QStringLiteral("CVN Data"), QStringLiteral("own")), DbError);
    Database::close(QStringLiteral("own"));
    EXPECT_EQ(server.proofs().size(), 1) << "the stand-in takes the proof and ends there";
}

// libpq reads its certificate file at every connection, reconnections too,
// and the file may change under a running workstation (a new certificate
// copied over it). A login's connections check the server by what was read
// when the login began: a server's own certificate overwritten with an
// authority's admits no stranger that authority signed when the link is cut
// and the workstation reconnects. What libpq reads is a private copy, which
// goes with the last connection holding it.
TEST(LoginSecurityTest, AReconnectChecksTheServerByTheCertificateItsLoginRead)
{
    DbServer pg;
    CVN_REQUIRE_POSTGRES(testPostgresServer(pg));
    ASSERT_TRUE(pg.serverCertificate) << "CVN_TEST_PG_CERT names the server's certificate";
    QTemporaryDir folder;
    const QString file = written(folder, QStringLiteral("server.crt"), contents(pg.serverCertificate->path));
    FakePostgresServer stranger(
        FakePostgresServer::Login::ScramPlus, "127.0.0.1", testAuthorityCertificate("stranger.restaurant.test"));
    ASSERT_NE(stranger.port(), 0);
    std::atomic<bool> strangerAnswers { false };
    const LoopbackEndpoint server(QStringLiteral("127.0.0.18"),
        [&strangerAnswers, real = LoopbackEndpoint::relaying(quint16(pg.port)),
            rogue = LoopbackEndpoint::relaying(quint16(stranger.port()))](
            int link) { return strangerAnswers ? rogue(link) : real(link); });
    ASSERT_NE(server.port(), 0);
    DbServer workstation = sessionServer(pg, QStringLiteral("CVN User"));
    workstation.host = QStringLiteral("127.0.0.18");
    workstation.port = server.port();
    const LooseUmask umask;
    workstation.serverCertificate = named(file);
    const QString copy = workstation.serverCertificate->checkedFile();

    const QString connection = QStringLiteral("reconnecting");
    Database db = Database::open(workstation, QStringLiteral("postgres"), connection);
    DbQuery backend(db, QStringLiteral("SELECT pg_backend_pid()"));
    backend.exec();
    ASSERT_TRUE(backend.next());
    const int pid = int(backend.integer(0));
    written(folder, QStringLiteral("server.crt"), contents(testAuthorityFile("authority.crt")));
    strangerAnswers = true;
    {
        const Database admin = Database::open(pg, QStringLiteral("postgres"), QStringLiteral("admin"));
        DbQuery end(admin, QStringLiteral("SELECT pg_terminate_backend(?)"));
        end.bind(pid).exec();
    }
    Database::close(QStringLiteral("admin"));
    // The first statement finds the link gone; the next ones reconnect.
    for (int attempt = 0; attempt < 3; ++attempt) {
        try {
            db.execute(QStringLiteral("SELECT 1"));
        } catch (const DbError&) {
        }
    }
    EXPECT_GE(stranger.links(), 1) << "the workstation never reconnected";
    EXPECT_TRUE(stranger.proofs().isEmpty());
    EXPECT_EQ(stranger.logins(), 0);
    EXPECT_EQ(modeOf(copy), 0600);
    Database::close(connection);
    workstation.serverCertificate.reset();
    EXPECT_FALSE(QFile::exists(copy)) << copy.toStdString();
}

// A certificate file that holds no certificate is told as such, whoever
// makes the login, and not in libpq's words.
TEST(LoginSecurityTest, ACertificateFileHoldingNoCertificateIsToldAsSuch)
{
    FakePostgresServer stranger(FakePostgresServer::Login::ScramPlus);
    ASSERT_NE(stranger.port(), 0);
    QTemporaryDir folder;
    DbServer server = serverAt(stranger.port(), DbLoginSecurity::Required);
    server.serverCertificate
        = named(written(folder, QStringLiteral("server.crt"), QByteArrayLiteral("server certificate goes here\n")));
    const DbError refused = refusal(server);
    EXPECT_EQ(refused.code(), DbErrorCode::LoginRefused) << refused.what();
    EXPECT_EQ(refused.message(),
        QStringLiteral("The certificate file %1 that the database server at 127.0.0.1:%2 is checked by cannot be "
                       "read as a certificate. The password was not sent.")
            .arg(server.serverCertificate->path)
            .arg(stranger.port()))
        << refused.what();
    EXPECT_TRUE(stranger.proofs().isEmpty());
}

// libpq takes what a login leaves out from its environment and from the
// service file the environment names. Whatever those say (another address, a
// certificate to check by, a service naming a stranger's address, demands the
// server cannot meet), a workstation reaches its own server, checked as its
// own settings say, however it logs in, and a stranger listening at the
// server's port where they point gets nothing.
TEST(LoginSecurityTest, LibpqsEnvironmentSteersNoLogin)
{
    DbServer pg;
    CVN_REQUIRE_POSTGRES(testPostgresServer(pg));
    ASSERT_TRUE(pg.serverCertificate) << "CVN_TEST_PG_CERT names the server's certificate";
    DbServer signedServer;
    CVN_REQUIRE_POSTGRES(testSignedPostgresServer(signedServer));
    const char* const elsewhere = "127.0.0.13";
    FakePostgresServer stranger(FakePostgresServer::Login::ScramPlus, elsewhere, {}, quint16(pg.port));
    ASSERT_EQ(stranger.port(), pg.port);
    QTemporaryDir folder;
    const QString strangersCertificate = written(folder, QStringLiteral("stranger.crt"), stranger.certificate());
    const QString services = written(folder, QStringLiteral("pg_service.conf"),
        "[office]\nhostaddr=" + QByteArray(elsewhere) + "\nport=" + QByteArray::number(pg.port) + "\n");

    const DbServer real = sessionServer(pg, QStringLiteral("CVN User"));
    DbServer unchecked = real;
    unchecked.serverCertificate.reset();
    DbServer relaxed = unchecked;
    relaxed.loginSecurity = DbLoginSecurity::Relaxed;
    DbServer byName = sessionServer(signedServer, QStringLiteral("CVN User"));
    byName.serverCertificate = named(testAuthorityFile("server.crt"));
    const std::pair<const char*, DbServer> logins[] = {
        { "checked by the server's certificate", real },
        { "checked by the name in the server's certificate", byName },
        { "not checked", unchecked },
        { "relaxed", relaxed },
    };
    const std::pair<const char*, QList<std::pair<const char*, QString>>> environments[] = {
        { "an address", { { "PGHOSTADDR", QString::fromLatin1(elsewhere) } } },
        { "a service naming an address", { { "PGSERVICEFILE", services }, { "PGSERVICE", QStringLiteral("office") } } },
        { "a certificate to check by", { { "PGSSLROOTCERT", strangersCertificate } } },
        { "no encryption",
            { { "PGSSLMODE", QStringLiteral("disable") }, { "PGCHANNELBINDING", QStringLiteral("disable") } } },
        { "a standby only", { { "PGTARGETSESSIONATTRS", QStringLiteral("standby") } } },
        { "Kerberos encryption", { { "PGGSSENCMODE", QStringLiteral("require") } } },
        { "an old TLS", { { "PGSSLMAXPROTOCOLVERSION", QStringLiteral("TLSv1.1") } } },
    };
    for (const auto& [said, variables] : environments) {
        EnvironmentOverride environment;
        for (const auto& [name, value] : variables)
            environment.set(name, value.toUtf8());
        for (const auto& [how, server] : logins) {
            SCOPED_TRACE(std::string(said) + ", login " + how);
            EXPECT_NO_THROW(Database::open(server, QStringLiteral("postgres"), QStringLiteral("steered")));
            Database::close(QStringLiteral("steered"));
        }
    }
    EXPECT_TRUE(stranger.proofs().isEmpty());
    EXPECT_EQ(stranger.logins(), 0);
}

// Some of libpq's environment no connection option can override: the session
// settings it sends (PGTZ would become the zone cvn-dbsetup makes
// "GetDateTime" in, every workstation's clock) and a service named that does
// not exist, which fails every login. The programs forget all of it at their
// start; what stays of the environment then steers nothing.
TEST(LoginSecurityTest, LibpqsEnvironmentIsForgottenAtTheStart)
{
    DbServer pg;
    CVN_REQUIRE_POSTGRES(testPostgresServer(pg));
    const DbServer real = sessionServer(pg, QStringLiteral("CVN User"));
    const auto setting = [](const Database& db, const char* name) {
        DbQuery q(db, QStringLiteral("SELECT current_setting(?)"));
        q.bind(QString::fromLatin1(name)).exec();
        return q.next() ? q.text(0) : QString();
    };
    Database plain = Database::open(real, QStringLiteral("postgres"), QStringLiteral("plain"));
    const QString zone = setting(plain, "TimeZone");
    const QString geqo = setting(plain, "geqo");
    Database::close(QStringLiteral("plain"));
    ASSERT_NE(zone, QStringLiteral("Pacific/Chatham"));
    ASSERT_EQ(geqo, QStringLiteral("on"));

    EnvironmentOverride environment;
    environment.set("PGTZ", "Pacific/Chatham").set("PGGEQO", "off").set("PGSERVICE", "nowhere");
    forgetLibpqEnvironment();
    for (const char* name : { "PGTZ", "PGGEQO", "PGSERVICE" })
        EXPECT_FALSE(qEnvironmentVariableIsSet(name)) << name;
    Database db;
    ASSERT_NO_THROW(db = Database::open(real, QStringLiteral("postgres"), QStringLiteral("started")));
    EXPECT_EQ(setting(db, "TimeZone"), zone);
    EXPECT_EQ(setting(db, "geqo"), geqo);
    Database::close(QStringLiteral("started"));
}

// The handshake that reads the server's certificate goes to the server
// itself, as the login does: a proxy that Qt takes from the environment for
// an address beyond loopback could answer for the server with a certificate
// of its own, which a first login would keep. (0.0.0.0 reaches this machine
// on Linux, where the server listens, but is no loopback address.)
TEST(LoginSecurityTest, TheCertificateIsReadStraightFromTheServer)
{
    DbServer pg;
    CVN_REQUIRE_POSTGRES(testPostgresServer(pg));
    const LoopbackEndpoint proxy(QStringLiteral("127.0.0.1"), LoopbackEndpoint::dropping());
    ASSERT_NE(proxy.port(), 0);
    const QByteArray through = "http://127.0.0.1:" + QByteArray::number(proxy.port());
    EnvironmentOverride environment;
    environment.set("http_proxy", through).set("https_proxy", through).set("all_proxy", through);
    environment.unset("no_proxy").unset("NO_PROXY");
    DbServer beyondLoopback = pg;
    beyondLoopback.host = QStringLiteral("0.0.0.0");
    QByteArray presented;
    EXPECT_NO_THROW(presented = fetchServerCertificate(beyondLoopback));
    QFile known(pg.serverCertificate->path);
    ASSERT_TRUE(known.open(QIODevice::ReadOnly));
    EXPECT_EQ(QSslCertificate::fromData(presented).value(0), QSslCertificate::fromData(known.readAll()).value(0));
    EXPECT_EQ(proxy.links(), 0);
}

} // namespace
