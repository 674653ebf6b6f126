#pragma once

#include "db/Database.h"
#include "db/ServerCertificate.h"
#include "support/FakePostgresServer.h"
#include "support/TimeZoneOverride.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

QString engineName(DbEngine engine);
inline void PrintTo(DbEngine engine, std::ostream* os)
{
    *os << engineName(engine).toStdString();
}

// The PostgreSQL server that the test run started, from CVN_TEST_PG
// ("host:port[:user[:password[:session password]]]"), checked by its
// certificate in CVN_TEST_PG_CERT. Empty when there is none.
bool testPostgresServer(DbServer& server);

// The server as a workstation's role ("CVN User", "SUser") logs in to it,
// with the password the test run gave those roles.
DbServer sessionServer(const DbServer& server, const QString& role);

// The second server the test run started, alike but for its certificate,
// which the run's test authority signed for "backoffice.restaurant.test" and
// 127.0.0.2 (CVN_TEST_PG_SIGNED_PORT), as testPostgresServer gives it but
// with no certificate to check it by. False when there is none.
bool testSignedPostgresServer(DbServer& server);

// A file of the test authority's folder (CVN_TEST_PG_AUTHORITY):
// "authority.crt" and "authority.key", and "server.crt", the signed server's
// certificate followed by the authority's; a second authority's
// "other-authority.crt" and "other-authority.key".
QString testAuthorityFile(const char* name);

// A certificate a test authority ("authority" or "other-authority") signed for
// a stranger's name (its common name and alternative name), as a public
// authority hands one to anyone.
FakePostgresServer::Certificate testAuthorityCertificate(const QByteArray& name, const char* authority = "authority");

// A server's own certificate for "backoffice" with its key, made as plain
// "openssl req -x509" makes it ("own.crt" and "own.key" of the test
// authority's folder): self-signed and marked as one that may sign others.
FakePostgresServer::Certificate testOwnCertificate();
// A certificate for the name that the key of testOwnCertificate() signed, as
// anyone holding that key could make one.
FakePostgresServer::Certificate madeWithTestOwnKey(const QByteArray& name);

// A certificate for 127.0.0.1 that names the certificate given (PEM) as its
// signer but was signed by another key (the second test authority's), as a
// forger would make one to pass for one that certificate signed.
FakePostgresServer::Certificate forgedUnderTheNameOf(const QByteArray& signer);

// Skips the case when there is no PostgreSQL server (found is false), except
// under CI, where a missing server is a failure: the cases must run there.
#define CVN_REQUIRE_POSTGRES(found)                                                                                    \
    do {                                                                                                               \
        if (!(found)) {                                                                                                \
            if (qEnvironmentVariable("CI") == u"true")                                                                 \
                FAIL() << "CVN_TEST_PG names no PostgreSQL server; the PostgreSQL cases cannot run";                   \
            GTEST_SKIP() << "no PostgreSQL server (set CVN_TEST_PG=host:port)";                                        \
        }                                                                                                              \
    } while (false)

// Makes the server's clock ("GetDateTime") of a PostgreSQL database answer t,
// or NULL when t is invalid. The embedded server reads the program's clock,
// so on SQLite this changes nothing.
void stubServerClock(const Database& db, const QDateTime& t);

// A connection on which the times are stamped in a zone, and the
// workstation's zone set for as long as it lives.
struct StampedConnection {
    std::unique_ptr<TimeZoneOverride> workstation;
    Database db;
};

// A fresh, empty database of each role per test case, on the engine of the
// test's parameter. SQLite lives in a temporary folder; on PostgreSQL each
// case creates its own databases and drops them afterwards. Without a server
// the PostgreSQL cases skip, except under CI where they fail.
class DbTest : public ::testing::TestWithParam<DbEngine>
{
protected:
    void SetUp() override;
    void TearDown() override;

    DbEngine engine() const { return GetParam(); }
    // The server holding this case's databases.
    const DbServer& server() const { return m_server; }
    // Opens (creating on first use) this case's database under a connection name.
    Database openDatabase(const QString& connectionName, const QString& role = QStringLiteral("data"));
    // The remote name of this case's database of the given role.
    QString remoteName(const QString& role) const;
    // Opens this case's data database under a connection name on which the
    // times are stamped in zone (an IANA name). The embedded engine stamps
    // them with the workstation's clock, which is put in zone; a server in
    // the connection's session zone, and the workstation is put in another
    // zone, so that time counted in the wrong one shows.
    StampedConnection openStampedIn(const QString& connectionName, const QByteArray& zone);

private:
    DbServer m_server;
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_prefix;
    QStringList m_created;
    QStringList m_connections;
};

#define CVN_DB_TEST_SUITE(Suite)                                                                                       \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::Values(DbEngine::Sqlite, DbEngine::Postgres),                  \
        [](const ::testing::TestParamInfo<DbEngine>& info) { return engineName(info.param).toStdString(); })
