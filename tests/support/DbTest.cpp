#include "support/DbTest.h"

#include "db/DbTypes.h"
#include "db/ServerCertificate.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>

QString engineName(DbEngine engine)
{
    return engine == DbEngine::Sqlite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL");
}

bool testPostgresServer(DbServer& server)
{
    const QStringList parts = qEnvironmentVariable("CVN_TEST_PG").split(u':');
    if (parts.size() < 2 || parts[0].isEmpty())
        return false;
    server.engine = DbEngine::Postgres;
    server.host = parts[0];
    server.port = parts[1].toInt();
    server.user = parts.size() > 2 ? parts[2] : QStringLiteral("postgres");
    server.password = parts.value(3);
    // The server's certificate, copied here as an administrator copies it to a workstation.
    const QString certificate = qEnvironmentVariable("CVN_TEST_PG_CERT");
    server.serverCertificate
        = certificate.isEmpty() ? nullptr : KnownCertificate::read(certificate, DbCertificateSource::Named);
    return true;
}

bool testSignedPostgresServer(DbServer& server)
{
    const int port = qEnvironmentVariableIntValue("CVN_TEST_PG_SIGNED_PORT");
    if (port == 0 || !testPostgresServer(server))
        return false;
    server.port = port;
    server.serverCertificate.reset();
    return true;
}

QString testAuthorityFile(const char* name)
{
    return qEnvironmentVariable("CVN_TEST_PG_AUTHORITY") + u'/' + QLatin1String(name);
}

namespace
{

QByteArray authorityFolderContents(const char* file)
{
    QFile in(testAuthorityFile(file));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

} // namespace

FakePostgresServer::Certificate testOwnCertificate()
{
    FakePostgresServer::Certificate certificate;
    certificate.madeCertificate = authorityFolderContents("own.crt");
    certificate.madeKey = authorityFolderContents("own.key");
    return certificate;
}

FakePostgresServer::Certificate madeWithTestOwnKey(const QByteArray& name)
{
    const FakePostgresServer::Certificate own = testOwnCertificate();
    FakePostgresServer::Certificate certificate;
    certificate.name = name;
    certificate.alternativeName = name;
    certificate.authorityCertificate = own.madeCertificate;
    certificate.authorityKey = own.madeKey;
    return certificate;
}

FakePostgresServer::Certificate testAuthorityCertificate(const QByteArray& name, const char* authority)
{
    const QByteArray file(authority);
    FakePostgresServer::Certificate certificate;
    certificate.name = name;
    certificate.alternativeName = name;
    certificate.authorityCertificate = authorityFolderContents((file + ".crt").constData());
    certificate.authorityKey = authorityFolderContents((file + ".key").constData());
    return certificate;
}

FakePostgresServer::Certificate forgedUnderTheNameOf(const QByteArray& signer)
{
    FakePostgresServer::Certificate certificate;
    certificate.alternativeName = certificate.name;
    certificate.authorityCertificate = signer;
    certificate.authorityKey = authorityFolderContents("other-authority.key");
    return certificate;
}

DbServer sessionServer(const DbServer& server, const QString& role)
{
    DbServer session = server;
    session.user = role;
    session.password = qEnvironmentVariable("CVN_TEST_PG").section(u':', 4, 4);
    return session;
}

void stubServerClock(const Database& db, const QDateTime& t)
{
    if (db.engine() != DbEngine::Postgres)
        return;
    const QString answer = t.isValid() ? QStringLiteral("TIMESTAMP '%1'").arg(db::dateTimeText(t))
                                       : QStringLiteral("NULL::timestamp(3)");
    db.execute(QStringLiteral("CREATE OR REPLACE FUNCTION \"GetDateTime\"() RETURNS TIMESTAMP(3) WITHOUT TIME ZONE "
                              "LANGUAGE sql STABLE AS $$ SELECT %1 $$")
                   .arg(answer));
}

namespace
{

// Runs one statement on the server's maintenance database.
void adminExec(const DbServer& server, const QString& sql)
{
    const QString name = QStringLiteral("cvn_test_admin");
    Database admin = Database::open(server, QStringLiteral("postgres"), name);
    admin.execute(sql);
    Database::close(name);
}

} // namespace

void DbTest::SetUp()
{
    m_server.lockWaitMs = 2000;
    if (engine() == DbEngine::Sqlite) {
        m_folder = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_folder->isValid());
        m_server.engine = DbEngine::Sqlite;
        m_server.dataFolder = m_folder->path();
        return;
    }
    CVN_REQUIRE_POSTGRES(testPostgresServer(m_server));
    m_prefix = QStringLiteral("cvn_t%1_%2_")
                   .arg(QCoreApplication::applicationPid())
                   .arg(QRandomGenerator::global()->bounded(1000000));
}

void DbTest::TearDown()
{
    for (const QString& c : m_connections)
        Database::close(c);
    m_connections.clear();
    for (const QString& name : m_created) {
        try {
            adminExec(m_server, QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
        } catch (const DbError& e) {
            ADD_FAILURE() << "dropping " << name.toStdString() << ": " << e.what();
        }
    }
    m_created.clear();
}

QString DbTest::remoteName(const QString& role) const
{
    if (engine() == DbEngine::Sqlite)
        return role;
    return m_prefix + role;
}

StampedConnection DbTest::openStampedIn(const QString& connectionName, const QByteArray& zone)
{
    if (engine() != DbEngine::Postgres)
        return { std::make_unique<TimeZoneOverride>(zone), openDatabase(connectionName) };
    const QByteArray elsewhere = zone == "UTC" ? QByteArray("America/New_York") : QByteArray("UTC");
    StampedConnection stamped { std::make_unique<TimeZoneOverride>(elsewhere), openDatabase(connectionName) };
    stamped.db.execute(QStringLiteral("SELECT set_config('TimeZone', ?, false)"), { QString::fromLatin1(zone) });
    return stamped;
}

Database DbTest::openDatabase(const QString& connectionName, const QString& role)
{
    const QString name = remoteName(role);
    if (engine() == DbEngine::Postgres && !m_created.contains(name)) {
        adminExec(m_server, QStringLiteral("CREATE DATABASE \"%1\"").arg(name));
        m_created << name;
    }
    Database db = Database::open(m_server, name, connectionName);
    if (!m_connections.contains(connectionName))
        m_connections << connectionName;
    return db;
}
