#include "db/PostgresDialect.h"

#include "db/Database.h"
#include "db/PostgresClockLink.h"
#include "db/ServerCertificate.h"
#include "db/StatementInterrupt.h"

#include <QDir>
#include <QHostAddress>
#include <QHostInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <algorithm>
#include <libintl.h>
#include <libpq-fe.h>
#include <sys/socket.h>
#include <thread>

namespace
{

const QString kMaintenanceDatabase = QStringLiteral("postgres");

const QString kGetDateTime = QStringLiteral("SELECT \"GetDateTime\"()");
const QString kServerId = QStringLiteral("SELECT \"ServerID\"()");
const QString kUnRegApp = QStringLiteral("SELECT \"UnRegApp\"(?)");
// The zone "GetDateTime" stamps times in: the one it was made with, which no
// role's own setting moves, or the session's where it carries none; and that
// zone's offset now, for a zone the workstation cannot read by its name.
const QString kStampTimeZone = QStringLiteral(
    "SELECT COALESCE((SELECT substr(\"setting\", 10) FROM \"pg_proc\", unnest(\"proconfig\") AS \"setting\" "
    "WHERE \"oid\" = to_regproc('\"GetDateTime\"') AND \"setting\" LIKE 'TimeZone=%' LIMIT 1), "
    "current_setting('TimeZone'))");
const QString kTimeZoneOffset = QStringLiteral(
    "SELECT CAST(extract(epoch FROM (CURRENT_TIMESTAMP AT TIME ZONE ?) - (CURRENT_TIMESTAMP AT TIME ZONE 'UTC')) "
    "AS INTEGER)");

const QStringList kProcedures = {
    // In the server's own zone, kept when it is made: a zone a role sets
    // for itself would move every workstation's clock.
    QStringLiteral("CREATE OR REPLACE FUNCTION \"GetDateTime\"() RETURNS TIMESTAMP(3) WITHOUT TIME ZONE "
                   "LANGUAGE sql STABLE SET \"TimeZone\" FROM CURRENT AS $$ SELECT LOCALTIMESTAMP(3) $$"),
    QStringLiteral("CREATE OR REPLACE FUNCTION \"ServerID\"() RETURNS TEXT LANGUAGE sql STABLE AS $$ "
                   "SELECT COALESCE(NULLIF(current_setting('cluster_name', true), ''), "
                   "host(inet_server_addr()), 'localhost') $$"),
    // The server keeps no per-application registration of its own, so there
    // is nothing to drop; the call exists so workstations can make it.
    QStringLiteral("CREATE OR REPLACE FUNCTION \"UnRegApp\"(\"Code\" TEXT) RETURNS VOID "
                   "LANGUAGE sql AS $$ SELECT NULL::void $$"),
};

// Keepalives find a dead link while the connection is idle; tcp_user_timeout
// (set to the statement limit) while data waits unacknowledged.
constexpr int kKeepaliveIdleSeconds = 10;
constexpr int kKeepaliveIntervalSeconds = 3;
constexpr int kKeepaliveCount = 3;

// Anyone on the network can answer discovery. TLS and SCRAM with channel
// binding keep the password off the wire and away from a relay: libpq
// refuses a clear-text or MD5 request, a login without SCRAM, and a server
// without TLS, before the password goes. Only the server's certificate tells
// a stranger that is itself the other end, which would otherwise get the
// SCRAM proof, and from it the password by guessing: with it libpq ends the
// handshake with any other server before the login starts.
const QString kRequiredLogin = QStringLiteral("sslmode=require;channel_binding=require");
const QString kVerifiedLogin = QStringLiteral("sslmode=verify-ca;sslrootcert=%1;channel_binding=require");
// Where an authority is involved, the name is checked on the very session that
// carries the login: a check on a handshake of its own, a stranger could relay
// to the real server and then answer the login itself. libpq checks the
// certificate against "host" and connects to "hostaddr".
const QString kNamedLogin = QStringLiteral("sslmode=verify-full;sslrootcert=%1;hostaddr=%2;channel_binding=require");
const QString kRelaxedLogin = QStringLiteral("sslmode=prefer;channel_binding=prefer");

// What every session relies on, given in the login itself: a role may attach
// settings to itself (ALTER ROLE CURRENT_USER SET ...), which then reach every
// workstation logging in as that role, and the login's own come before them.
// Transactions that write, the suite's tables by name, the program's own
// limits (its watchdog stops statements; the lock wait is added below), an
// error that ends the statement and not the session, no library loaded at
// login, floating-point values in full, commits that wait for the disk and
// the standby.
const std::pair<const char*, const char*> kSessionSettings[] = {
    { "default_transaction_read_only", "off" },
    { "default_transaction_isolation", "read committed" },
    { "search_path", "public" },
    { "statement_timeout", "0" },
    { "idle_in_transaction_session_timeout", "0" },
    { "idle_session_timeout", "0" },
    { "exit_on_error", "off" },
    { "local_preload_libraries", "" },
    { "extra_float_digits", "1" },
    { "synchronous_commit", "on" },
    { "client_min_messages", "warning" },
};

// libpq takes each parameter a login leaves out from its environment
// (PGHOSTADDR, PGSSLROOTCERT, PGTARGETSESSIONATTRS...) or from the service
// PGSERVICE names, which could then send the login to another address, check
// the server by another certificate, or refuse it. So a login gives every
// parameter of libpq's itself, these first, so that its own choices after
// them win: libpq's built-in default, or an empty value where libpq reads it
// as none given. A service named by the environment then adds nothing. Qt's
// driver leaves an empty host, database, user or password out of the login.
QString explicitDefaults(const DbServer& server, const QString& remoteName)
{
    QStringList given
        = { QStringLiteral("hostaddr=''"), QStringLiteral("passfile=''"), QStringLiteral("client_encoding=''"),
              QStringLiteral("application_name=''"), QStringLiteral("fallback_application_name=''"),
              QStringLiteral("sslcompression=0"), QStringLiteral("sslcert=''"), QStringLiteral("sslkey=''"),
              QStringLiteral("sslpassword=''"), QStringLiteral("sslrootcert=''"), QStringLiteral("sslcrl=''"),
              QStringLiteral("sslcrldir=''"), QStringLiteral("sslsni=1"), QStringLiteral("requirepeer=''"),
              QStringLiteral("ssl_min_protocol_version=TLSv1.2"), QStringLiteral("ssl_max_protocol_version=''"),
              QStringLiteral("gssencmode=disable"), QStringLiteral("krbsrvname=postgres"),
              QStringLiteral("replication=''"), QStringLiteral("target_session_attrs=any") };
    for (const auto& [name, value] : { std::pair { "host", &server.host }, { "dbname", &remoteName },
             { "user", &server.user }, { "password", &server.password } }) {
        if (value->isEmpty())
            given << QStringLiteral("%1=''").arg(QLatin1String(name));
    }
    return given.join(u';');
}

// The settings as libpq's "options": "-c name=value" switches, a blank or a
// backslash inside a value escaped for the server, the whole quoted for libpq.
QString sessionOptions(const DbServer& server)
{
    QStringList switches;
    const auto add = [&switches](const QString& name, QString value) {
        value.replace(u'\\', QStringLiteral("\\\\")).replace(u' ', QStringLiteral("\\ "));
        switches << QStringLiteral("-c %1=%2").arg(name, value);
    };
    for (const auto& [name, value] : kSessionSettings)
        add(QString::fromLatin1(name), QString::fromLatin1(value));
    add(QStringLiteral("lock_timeout"), QString::number(server.lockWaitMs));
    QString options = switches.join(u' ');
    options.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return QStringLiteral("options='%1'").arg(options);
}

// OpenSSL's reason (never translated) when the server's certificate does not
// lead to the one the login trusts.
const char kCertificateRefusal[] = "certificate verify failed";
// What libpq says when the TLS handshake failed, with OpenSSL's reason.
const char kTlsError[] = "SSL error: %s";

// What libpq says when it refuses such a server (its texts, without the line
// end, as they come in English and in the workstation's language).
const char* const kLoginRefusals[] = {
    "server does not support SSL, but SSL was required",
    "channel binding required, but server authenticated client without channel binding",
    "channel binding required but not supported by server's authentication request",
    "channel binding required, but SSL not in use",
    "channel binding is required, but server did not offer an authentication method that supports channel binding",
};

// What libpq says when the certificate leads to the one the login trusts but
// is made out to another server (a singular text and, where it has one, its
// plural).
const std::pair<const char*, const char*> kNameRefusals[] = {
    { "server certificate for \"%s\" does not match host name \"%s\"", nullptr },
    { "server certificate for \"%s\" (and %d other name) does not match host name \"%s\"",
        "server certificate for \"%s\" (and %d other names) does not match host name \"%s\"" },
    { "could not get server's host name from server certificate", nullptr },
};

// Whether an error text holds one of libpq's messages, in English or in the
// workstation's language: the fixed parts of its text, in order, around
// whatever libpq put in.
bool saysLibpq(const QString& text, const char* english, const char* plural = nullptr)
{
    // libpq's messages come from its own catalogue, named after its major version.
    const QByteArray domain = "libpq5-" + QByteArray::number(PQlibVersion() / 10000);
    const QByteArray id = QByteArray(english) + '\n';
    const QByteArray pluralId = plural ? QByteArray(plural) + '\n' : QByteArray();
    const QString forms[] = {
        QString::fromUtf8(english),
        QString::fromUtf8(plural ? dngettext(domain.constData(), id.constData(), pluralId.constData(), 2)
                                 : dgettext(domain.constData(), id.constData()))
            .trimmed(),
    };
    static const QRegularExpression kInserted(QStringLiteral("%[sd]"));
    return std::any_of(std::begin(forms), std::end(forms), [&](const QString& form) {
        if (form.isEmpty())
            return false;
        qsizetype at = 0;
        for (const QString& part : form.split(kInserted)) {
            at = text.indexOf(part, at);
            if (at < 0)
                return false;
            at += part.size();
        }
        return true;
    });
}

// Whether libpq refused the server's certificate for the name it is made out to.
bool refusedForItsName(const QString& text)
{
    return std::any_of(std::begin(kNameRefusals), std::end(kNameRefusals),
        [&](const auto& refusal) { return saysLibpq(text, refusal.first, refusal.second); });
}

// PQcancel reaches the server over a connection of its own and works from
// any thread. Reaching a server that is gone may take long; the caller goes on
// meanwhile.
void sendCancel(const std::shared_ptr<PGcancel>& cancel)
{
    if (!cancel)
        return;
    std::thread([cancel] {
        char error[256];
        PQcancel(cancel.get(), error, sizeof error);
    }).detach();
}

// Cutting the socket ends a statement that a stopped server never answers.
class PostgresInterrupt : public StatementInterrupt
{
public:
    explicit PostgresInterrupt(PGconn* connection)
        : m_cancel(PQgetCancel(connection), &PQfreeCancel), m_socket(PQsocket(connection))
    {
    }

    void cancel() override { sendCancel(m_cancel); }

    bool cut() override
    {
        if (m_socket < 0)
            return false;
        // libpq's wait on the socket ends at once; the connection is then gone.
        ::shutdown(m_socket, SHUT_RDWR);
        return true;
    }

private:
    std::shared_ptr<PGcancel> m_cancel;
    int m_socket;
};

// A value of libpq's connection string: quoted, so a path may hold blanks.
QString connectionValue(const QString& value)
{
    QString escaped = value;
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + escaped + u'\'';
}

// The address libpq connects to when it checks the certificate against
// another name; empty when none is found.
QString addressOf(const QString& host)
{
    if (!QHostAddress(host).isNull())
        return host;
    const QList<QHostAddress> addresses = QHostInfo::fromName(host).addresses();
    return addresses.isEmpty() ? QString() : addresses.first().toString();
}

// The known certificate the login checks the server by; null where none is.
const KnownCertificate* knownCertificate(const DbServer& server)
{
    return server.serverCertificate && !server.serverCertificate->path.isEmpty() ? server.serverCertificate.get()
                                                                                 : nullptr;
}

// The secure login, checking the server by its certificate when one is given,
// and the host name libpq is given: the name checked, if any.
std::pair<QString, QString> requiredLogin(const DbServer& server)
{
    const KnownCertificate* known = knownCertificate(server);
    if (!known)
        return { kRequiredLogin, server.host };
    if (known->checkedFile().isEmpty()) {
        throw DbError(DbErrorCode::LoginRefused,
            QStringLiteral("The certificates of %1 cannot be copied to a private file in %2 for the check of the "
                           "database server at %3:%4. The password was not sent.")
                .arg(known->path, QDir::tempPath(), server.host)
                .arg(server.port));
    }
    const QString certificate = connectionValue(known->checkedFile());
    const QString name = known->checkedName(server);
    if (name.isEmpty())
        return { kVerifiedLogin.arg(certificate), server.host };
    const QString address = addressOf(server.host);
    if (address.isEmpty()) {
        throw DbError(DbErrorCode::ConnectionLost,
            QStringLiteral("The database server %1 cannot be found on the network").arg(server.host));
    }
    return { kNamedLogin.arg(certificate, connectionValue(address)), name };
}

// Whether the server presents a certificate that is neither the known one nor
// one the known authority signed, read on a handshake of its own. OpenSSL
// tells a forged signature by the first fault it met on the way (an RSA
// padding, say) rather than as a certificate it could not check.
bool presentsAnother(const DbServer& server, const KnownCertificate& known)
{
    try {
        return known.presentedBy(server, handshakeDeadline(server)).match == KnownCertificate::Match::Other;
    } catch (const DbError&) {
        return false;
    }
}

// What a login gives libpq, in the parts Qt's driver takes: the options
// hold every parameter but the first five.
struct LoginParts {
    QString host;
    int port = 0;
    QString user;
    QString password;
    QString database;
    QString options;
};

LoginParts loginParts(const DbServer& server, const QString& remoteName)
{
    const auto [login, hostName] = server.loginSecurity == DbLoginSecurity::Required
        ? requiredLogin(server)
        : std::pair { kRelaxedLogin, server.host };
    const int timeoutMs = std::max(server.statementTimeoutMs, 0);
    const QString limits = QStringLiteral("connect_timeout=%1;keepalives=1;keepalives_idle=%2;"
                                          "keepalives_interval=%3;keepalives_count=%4;tcp_user_timeout=%5;%6")
                               .arg(std::max(server.connectTimeoutSeconds, 1))
                               .arg(kKeepaliveIdleSeconds)
                               .arg(kKeepaliveIntervalSeconds)
                               .arg(kKeepaliveCount)
                               .arg(timeoutMs)
                               .arg(login);
    return { hostName, server.port, server.user, server.password, remoteName,
        explicitDefaults(server, remoteName) + u';' + limits + u';' + sessionOptions(server) };
}

// libpq's connection under the driver; null when there is none.
PGconn* pgConnection(const QSqlDatabase& connection)
{
    const QVariant handle = connection.driver() ? connection.driver()->handle() : QVariant();
    // The driver names the type by libpq's struct.
    if (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0)
        return nullptr;
    return *static_cast<PGconn* const*>(handle.constData());
}

} // namespace

QString PostgresDialect::driverName() const
{
    return QStringLiteral("QPSQL");
}

void PostgresDialect::reach(const DbServer& server, const QString& probeConnection) const
{
    // Every server has its maintenance database; a wrong address or role fails here.
    Database::open(server, kMaintenanceDatabase, probeConnection);
    Database::close(probeConnection);
}

void PostgresDialect::configure(QSqlDatabase& connection, const DbServer& server, const QString& remoteName) const
{
    const LoginParts login = loginParts(server, remoteName);
    connection.setHostName(login.host);
    connection.setPort(login.port);
    connection.setUserName(login.user);
    connection.setPassword(login.password);
    connection.setDatabaseName(login.database);
    connection.setConnectOptions(login.options);
}

QString PostgresDialect::connectionString(const DbServer& server, const QString& remoteName) const
{
    const LoginParts login = loginParts(server, remoteName);
    QStringList parts;
    for (const auto& [name, value] : { std::pair { "host", &login.host }, { "dbname", &login.database },
             { "user", &login.user }, { "password", &login.password } }) {
        if (!value->isEmpty())
            parts << QStringLiteral("%1=%2").arg(QLatin1String(name), connectionValue(*value));
    }
    parts << QStringLiteral("port=%1").arg(login.port);
    // The driver takes the options' separators for blanks.
    parts << QString(login.options).replace(u';', u' ');
    return parts.join(u' ');
}

std::unique_ptr<ServerClockLink> PostgresDialect::openClockLink(
    const DbServer& server, const QString& remoteName, std::shared_ptr<ServerClockLink::Stop> stop) const
{
    return std::make_unique<PostgresClockLink>(*this, server, remoteName, std::move(stop));
}

void cancelInBackground(pg_conn* connection)
{
    sendCancel(std::shared_ptr<PGcancel>(PQgetCancel(connection), &PQfreeCancel));
}

std::shared_ptr<StatementInterrupt> PostgresDialect::statementInterrupt(const QSqlDatabase& connection) const
{
    PGconn* pg = pgConnection(connection);
    if (!pg)
        return {};
    return std::make_shared<PostgresInterrupt>(pg);
}

bool PostgresDialect::connectionBroken(const QSqlDatabase& connection) const
{
    PGconn* pg = pgConnection(connection);
    return pg && PQstatus(pg) == CONNECTION_BAD;
}

QStringList PostgresDialect::sessionSetup(const DbServer&) const
{
    // The login's options set everything (configure).
    return {};
}

QString PostgresDialect::beginWriteSql() const
{
    return QStringLiteral("BEGIN");
}

QString PostgresDialect::lockRowSql(const QString& table, const QString& keyField) const
{
    return QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? FOR UPDATE")
        .arg(quoteIdentifier(table), quoteIdentifier(keyField));
}

QString PostgresDialect::columnType(DbFieldKind kind, int size) const
{
    switch (kind) {
    case DbFieldKind::AutoIncrement:
        return QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    case DbFieldKind::Integer:
        return QStringLiteral("INTEGER");
    case DbFieldKind::Text:
        return QStringLiteral("VARCHAR(%1)").arg(size > 0 ? size : 255);
    case DbFieldKind::Memo:
        return QStringLiteral("TEXT");
    case DbFieldKind::Boolean:
        return QStringLiteral("BOOLEAN");
    case DbFieldKind::Money:
        return QStringLiteral("NUMERIC(19,4)");
    case DbFieldKind::Date:
        return QStringLiteral("DATE");
    case DbFieldKind::DateTime:
        return QStringLiteral("TIMESTAMP(3) WITHOUT TIME ZONE");
    case DbFieldKind::Float:
        return QStringLiteral("DOUBLE PRECISION");
    case DbFieldKind::Blob:
        return QStringLiteral("BYTEA");
    }
    return {};
}

QString PostgresDialect::columnCollation(TextCase) const
{
    // Case is handled by the index on lower() instead.
    return {};
}

QString PostgresDialect::indexKey(const QString& field, TextCase textCase) const
{
    // PostgreSQL keeps case in its keys; an index on lower() makes
    // uniqueness and look-ups ignore it, as NOCASE does on SQLite.
    return textCase == TextCase::Insensitive ? QStringLiteral("lower(%1)").arg(quoteIdentifier(field))
                                             : quoteIdentifier(field);
}

QString PostgresDialect::tableNamesSql() const
{
    return QStringLiteral("SELECT table_name FROM information_schema.tables "
                          "WHERE table_schema = current_schema() AND table_type = 'BASE TABLE'");
}

QString PostgresDialect::tableExistsSql() const
{
    return QStringLiteral("EXISTS (SELECT 1 FROM \"pg_catalog\".\"pg_tables\" WHERE \"schemaname\" = current_schema() "
                          "AND \"tablename\" = ?)");
}

QVariant PostgresDialect::boolValue(bool value) const
{
    return value;
}

QVariant PostgresDialect::moneyValue(Money value) const
{
    // As text, so the exact decimal reaches the NUMERIC column.
    return value.toStorageString();
}

QString PostgresDialect::moneySumSql(const QString& expression) const
{
    // The sum of NUMERIC values is an exact NUMERIC.
    return QStringLiteral("SUM(%1)").arg(expression);
}

Money PostgresDialect::readMoneySum(const QVariant& value) const
{
    return readMoney(value);
}

QDateTime PostgresDialect::serverDateTime(const Database& db) const
{
    DbQuery query(db, kGetDateTime);
    query.exec();
    const QDateTime result = query.next() ? query.dateTime(0) : QDateTime();
    if (!result.isValid())
        throw DbError(DbErrorCode::None, kServerTimeMissing);
    return result;
}

QString PostgresDialect::serverDateTimeSql() const
{
    return QStringLiteral("\"GetDateTime\"()");
}

db::StampZone PostgresDialect::stampZone(const Database& db) const
{
    QString name;
    {
        DbQuery show(db, kStampTimeZone);
        show.exec();
        if (show.next())
            name = show.text(0);
    }
    const QTimeZone zone(name.toUtf8());
    if (zone.isValid())
        return db::StampZone::named(zone);
    // A zone the workstation's own zone data does not know (newer than it):
    // its offset now is the best reading there is.
    DbQuery offset(db, kTimeZoneOffset);
    offset.bind(name).exec();
    return db::StampZone::named(QTimeZone(offset.next() ? int(offset.integer(0)) : 0));
}

QString PostgresDialect::serverId(const Database& db) const
{
    DbQuery query(db, kServerId);
    query.exec();
    return query.next() ? query.text(0) : QString();
}

QString PostgresDialect::databaseIdentity(const DbServer& server, const QString& remoteName) const
{
    // Host names ignore case; an address is written one way.
    const QHostAddress address(server.host);
    const QString host = address.isNull() ? server.host.toLower() : address.toString();
    return QStringLiteral("postgresql://%1:%2/%3").arg(host).arg(server.port).arg(remoteName);
}

void PostgresDialect::unRegApp(const Database& db, const QString& code) const
{
    DbQuery query(db, kUnRegApp);
    query.bind(code).exec();
}

QStringList PostgresDialect::procedureDefinitions() const
{
    return kProcedures;
}

DbLoginRefusal PostgresDialect::loginRefusal(const DbServer& server, const QSqlError& error) const
{
    if (server.loginSecurity != DbLoginSecurity::Required)
        return {};
    const QString text = error.text();
    if (const KnownCertificate* known = knownCertificate(server)) {
        if (known->certificates.isEmpty()) {
            return { DbErrorCode::LoginRefused,
                QStringLiteral("The certificate file %1 that the database server at %2:%3 is checked by cannot be "
                               "read as a certificate. The password was not sent.")
                    .arg(known->path, server.host)
                    .arg(server.port) };
        }
        if (refusedForItsName(text)) {
            return { DbErrorCode::UnknownCertificate,
                QStringLiteral("The database server at %1:%2 did not prove that it is the restaurant's server: its "
                               "certificate is not made out to %3, the name it is checked by, though the authority "
                               "in %4 signed it. The password was not sent.")
                    .arg(server.host)
                    .arg(server.port)
                    .arg(known->checkedName(server), known->path) };
        }
        if (text.contains(QLatin1String(kCertificateRefusal))
            || (saysLibpq(text, kTlsError) && presentsAnother(server, *known))) {
            // OpenSSL builds the chain up to a certificate that signed itself.
            if (known->lacksAuthority) {
                return { DbErrorCode::LoginRefused,
                    QStringLiteral("The database server at %1:%2 cannot be checked by %3: an authority signed the "
                                   "certificate in it, and the file lacks the authority's certificate, which the "
                                   "check needs. The password was not sent. Add the authority's certificate to the "
                                   "end of that file, after the server's own (a copy of the server's ssl_cert_file "
                                   "holds both where the server sends its authority's certificate with its own).")
                        .arg(server.host)
                        .arg(server.port)
                        .arg(known->path) };
            }
            return { DbErrorCode::UnknownCertificate,
                QStringLiteral("The database server at %1:%2 did not prove that it is the restaurant's server: its "
                               "certificate is not the one in %3. The password was not sent.")
                    .arg(server.host)
                    .arg(server.port)
                    .arg(known->path) };
        }
    }
    const bool refused = std::any_of(std::begin(kLoginRefusals), std::end(kLoginRefusals),
        [&](const char* english) { return saysLibpq(text, english); });
    if (!refused)
        return {};
    return { DbErrorCode::LoginRefused,
        QStringLiteral("The database server at %1:%2 did not prove that it is the restaurant's server: it offered "
                       "no encrypted connection or asked for the password in a weaker way. The password was not "
                       "sent. If that address is not your server, someone else answered in its place.")
            .arg(server.host)
            .arg(server.port) };
}

void PostgresDialect::settleLogin(DbServer& server) const
{
    const KnownCertificate* known
        = server.loginSecurity == DbLoginSecurity::Required ? knownCertificate(server) : nullptr;
    if (!known || known->check != KnownCertificate::Check::ByPresented)
        return;
    server.serverCertificate = known->settledFor(known->presentedBy(server, handshakeDeadline(server)).certificate);
}

int PostgresDialect::classifyError(const QSqlError& error) const
{
    // By SQLSTATE alone: libpq words its own errors in the user's language,
    // and a link that broke before the server answered carries no SQLSTATE
    // at all (connectionBroken tells that one).
    const QString native = error.nativeErrorCode();
    if (native.startsWith(u"08") || native.startsWith(u"57P0"))
        return DbErrorCode::ConnectionLost;
    if (native == u"57014")
        return DbErrorCode::StatementTimeout;
    if (native == u"25006")
        return DbErrorCode::ServerReadOnly;
    if (native == u"23505")
        return DbErrorCode::DuplicateKey;
    if (native == u"55P03" || native == u"40P01")
        return DbErrorCode::RecordLocked;
    if (native == u"40001")
        return DbErrorCode::ChangedByOtherUser;
    if (native == u"XX001")
        return DbErrorCode::FileCorrupt;
    if (native == u"XX002")
        return DbErrorCode::IndexCorrupt;
    if (native.startsWith(u"53") || native.startsWith(u"58"))
        return DbErrorCode::WriteError;
    return DbErrorCode::None;
}

void forgetLibpqEnvironment()
{
    const QStringList names = QProcessEnvironment::systemEnvironment().keys();
    for (const QString& name : names) {
        if (name.startsWith(QLatin1String("PG")))
            qunsetenv(name.toLocal8Bit().constData());
    }
}
