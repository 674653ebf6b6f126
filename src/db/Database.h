#pragma once

#include "db/DbTypes.h"
#include "db/SqlDialect.h"
#include "db/StatementWatchdog.h"
#include "format/Money.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

// How a login to the PostgreSQL server is protected. Required: an encrypted
// connection and SCRAM with channel binding, so the password goes to no
// server that has not proved it knows it, and never in clear. Relaxed: what
// the server offers (a restaurant's own choice, in its settings).
enum class DbLoginSecurity { Required, Relaxed };

// Where the certificate a login checks the server by comes from. Named: a
// file the deployment gives, which may hold an authority's certificate alone.
// Presented: what the server itself presented at a first login, kept; its
// first certificate is the server's own.
enum class DbCertificateSource { Named, Presented };

struct KnownCertificate;

// Where the databases live: a folder of SQLite files on this workstation, or
// the suite's PostgreSQL server.
struct DbServer {
    DbEngine engine = DbEngine::Sqlite;
    QString dataFolder; // SQLite: one file per remote database name
    QString host; // PostgreSQL
    int port = 22007;
    QString user;
    QString password;
    DbLoginSecurity loginSecurity = DbLoginSecurity::Required;
    // PostgreSQL, Required: the server's certificate (a PEM file; or the
    // authority's that signed it), read once when it is given, so that only
    // the server holding its key gets the login; settled for the server
    // before its first connection (SqlDialect::settleLogin), and kept so by
    // the session and its reconnections. None leaves the certificate
    // unchecked: a server that is itself the other end of the link could then
    // take the login.
    std::shared_ptr<const KnownCertificate> serverCertificate;
    int lockWaitMs = 5000; // how long a write waits for another workstation's lock
    // How long any one statement may keep the screen waiting before it is
    // stopped; 0 leaves statements unbounded.
    int statementTimeoutMs = kDefaultStatementTimeoutMs;
    // How long reaching the server may take (PostgreSQL counts whole seconds,
    // 2 at least).
    int connectTimeoutSeconds = kDefaultConnectTimeoutSeconds;

    static constexpr int kDefaultStatementTimeoutMs = 15000;
    static constexpr int kDefaultConnectTimeoutSeconds = 10;
    // libpq waits at least this long for a connection, whatever it is told.
    static constexpr std::chrono::seconds kShortestConnect { 2 };

    const SqlDialect& dialect() const { return SqlDialect::of(engine); }
};

// The engine's error numbers that the screens test for.
namespace DbErrorCode
{
constexpr int None = 0;
constexpr int RecordLocked = 10258;
constexpr int ChangedByOtherUser = 8708;
constexpr int DuplicateKey = 9729;
constexpr int HeaderCorrupt = 8961;
constexpr int FileCorrupt = 8962;
constexpr int IndexCorrupt = 8965;
constexpr int WriteError = 9218;
// Our own numbers: the server went away, or did not answer within the limit.
constexpr int ConnectionLost = 13059;
constexpr int StatementTimeout = 13060;
// The server answers but takes no writes: a standby not yet promoted.
constexpr int ServerReadOnly = 13061;
// The login was refused before the password went: the server offered no
// encryption or asked for the password in a weaker way, or its certificate
// is not the one the login trusts.
constexpr int LoginRefused = 13062;
constexpr int UnknownCertificate = 13063;
} // namespace DbErrorCode

class DbError : public std::runtime_error
{
public:
    DbError(int code, const QString& message, const QString& nativeCode = {});
    int code() const { return m_code; }
    QString message() const { return m_message; }
    QString nativeCode() const { return m_nativeCode; }
    // The server cannot be reached for now: its connection was lost, a
    // statement ran past its limit, or it takes no writes yet. The next
    // action reconnects.
    bool serverUnreachable() const;
    // The statement may have been carried out without its answer reaching
    // the program: the link went, or the statement was stopped.
    bool outcomeUnknown() const;

private:
    int m_code;
    QString m_message;
    QString m_nativeCode;
};

// The named connections of the program.
namespace DbConnection
{
inline const QString Data = QStringLiteral("AppDatabase");
inline const QString System = QStringLiteral("SystemDatabase");
inline const QString Install = QStringLiteral("SoftwareInstall");
} // namespace DbConnection

class StatementInterrupt;

// A handle on one named, open connection; copies refer to the same connection.
// Like QtSql's connections, a connection is used only by the thread that opened it.
// A connection found lost is reopened, with its session set-up, when the next
// statement is prepared on it, unless a write transaction was open on it:
// that one fails until it ends, so none of its statements runs outside it.
class Database
{
public:
    // A statement a connection keeps prepared (Database.cpp).
    struct CachedStatement;

    Database() = default;
    explicit Database(const QString& connectionName);

    // Opens (or reopens) the named connection on the given remote database.
    // SQLite creates the file when it is missing; PostgreSQL needs the
    // database to exist. Throws DbError.
    static Database open(const DbServer& server, const QString& remoteName, const QString& connectionName);
    static void close(const QString& connectionName);
    static QString sqliteFilePath(const QString& folder, const QString& remoteName);

    QSqlDatabase handle() const;
    QString connectionName() const { return m_name; }
    // The engine's dialect, from the connection's driver.
    const SqlDialect& dialect() const;
    DbEngine engine() const { return dialect().engine(); }
    bool isOpen() const;
    // The connection was found lost (or is not open): its next statement
    // reconnects first.
    bool isLost() const;

    // Where the connection leads, so that another can be opened like it (on
    // another thread, say); nullopt for a connection not opened here.
    struct Target {
        DbServer server;
        QString remoteName;
    };
    std::optional<Target> target() const;
    // What names the database the connection works on, the same for every
    // connection opened to it (SqlDialect::databaseIdentity); empty for a
    // connection not opened here.
    QString identity() const;

    // The server's remote procedures. On SQLite the workstation is the server.
    QDateTime serverDateTime() const; // "GetDateTime"; throws on an empty answer
    // The server keeps a clock of its own beside the workstation's (which is
    // set from it): only then is there a server's time to ask for apart.
    bool serverKeepsItsOwnClock() const { return dialect().serverKeepsItsOwnClock(); }
    // The zone the server stamps times in, read once per connection: elapsed
    // time between stored times is counted in it.
    db::StampZone stampZone() const;
    QString serverId() const; // "ServerID"
    void unRegApp(const QString& code) const; // "UnRegApp"

    // The tables of the database (QtSql's own list misses mixed-case names on PostgreSQL).
    QStringList tableNames() const;

    // Runs a statement with bound values, for statements that need no result.
    int execute(const QString& sql, const QVariantList& values = {}) const;

private:
    friend class DbQuery;
    friend class WriteTransaction;

    // The open driver connection for a new statement, reopened when it was lost.
    QSqlDatabase prepareStatement() const;
    void reopen() const;
    // Marks the connection (and, when the server itself went away, the other
    // connections to that server outside a transaction) for reopening.
    enum class Loss { ThisConnection, WholeServer };
    void markLost(Loss loss) const;
    void setInTransaction(bool inTransaction) const;
    int statementTimeoutMs() const;
    // What the connection was opened with; null for a connection not opened here.
    const DbServer* server() const;
    std::shared_ptr<StatementInterrupt> statementInterrupt() const;

    // A statement prepared once on this connection and kept for the next
    // query of the same text: on PostgreSQL each fresh one costs two round
    // trips more (prepare, deallocate). Null when the connection's copy is in
    // use by another query, which then prepares its own.
    std::shared_ptr<CachedStatement> takeStatement(const QString& sql) const;
    void giveBack(const std::shared_ptr<CachedStatement>& statement) const;
    // A statement that failed is not kept: its plan or its link may be gone.
    // Released at once, or, when its link broke, with the link's driver.
    enum class Drop { Release, WithDriver };
    void dropStatement(const QString& sql, Drop drop) const;
    // Keeps a query of a link that broke until the link's driver goes; the
    // query is left made afresh on the connection.
    void retire(QSqlQuery& query) const;

    QString m_name;
};

// A prepared statement. Identifiers in the text are double-quoted and every
// value is bound; failures throw DbError with the classified number.
class DbQuery
{
public:
    DbQuery(const Database& db, const QString& sql);
    ~DbQuery();
    DbQuery(const DbQuery&) = delete;
    DbQuery& operator=(const DbQuery&) = delete;

    DbQuery& bind(const QVariant& value);
    DbQuery& bind(const QString& value) { return bind(QVariant(value)); }
    DbQuery& bind(const char* value) { return bind(QVariant(QString::fromUtf8(value))); }
    DbQuery& bind(int value) { return bind(QVariant(value)); }
    DbQuery& bind(qint64 value) { return bind(QVariant(value)); }
    DbQuery& bind(bool value);
    DbQuery& bind(const QDateTime& value);
    DbQuery& bind(const QDate& value);
    DbQuery& bind(Money value);
    DbQuery& bindNull();

    // Done when the statement is: a write that returns rows (on SQLite,
    // committed only at its end) is read to its end first, and a commit that
    // fails there throws as the statement would.
    DbQuery& exec();
    // Reading the rows counts towards the statement's limit: a result too
    // large to read within it raises StatementTimeout. A row that cannot be
    // read throws, as the statement would.
    bool next();
    // Lets go of the result: on SQLite an open read keeps its snapshot, and a
    // write on the same connection (an audit row) would then fail at once.
    // A query lets go of it by itself when it ends.
    void finish();
    int rowsAffected() const { return query().numRowsAffected(); }

    QVariant value(int column) const { return query().value(column); }
    QVariant value(const QString& field) const { return query().value(field); }
    QString text(int column) const { return query().value(column).toString(); }
    qint64 integer(int column) const { return query().value(column).toLongLong(); }
    bool boolean(int column) const { return db::readBool(query().value(column)); }
    QDateTime dateTime(int column) const { return db::readDateTime(query().value(column)); }
    QDate date(int column) const { return db::readDate(query().value(column)); }
    Money money(int column) const;
    // A column computed with SqlDialect::moneySumSql, exact on either engine.
    Money moneySum(int column) const;
    bool isNull(int column) const { return query().isNull(column); }

    QSqlQuery& raw() { return query(); }

private:
    // The connection's kept statement for this text when it was free, else
    // the query's own.
    QSqlQuery& query();
    const QSqlQuery& query() const;
    bool prepare();
    // Steps a write that returns rows to its end, where SQLite commits it,
    // keeping its rows for the reader; false when the end failed.
    bool readToItsEnd();
    // Throws the classified error of a statement that failed, under the
    // watch while it ran, or (null) while its rows were read.
    [[noreturn]] void fail(const StatementWatchdog::Watch* watch);

    Database m_db;
    const SqlDialect* m_dialect;
    QSqlQuery m_query;
    std::shared_ptr<Database::CachedStatement> m_cached;
    QString m_sql;
    QVariantList m_values;
    // Until when the rows may be read (unset without a limit), and when the
    // reading was last counted towards the action's wait.
    std::optional<std::chrono::steady_clock::time_point> m_readDeadline;
    std::chrono::steady_clock::time_point m_readCounted;
    int m_limitMs = 0;
    qint64 m_rowsRead = 0;
};

// Reads money as either engine returns it, rounded to four decimals. A value
// past the range of money raises DbError.
Money readMoney(const QVariant& value);

// A short write transaction for a check and a write separated by a dialog:
// the check is repeated inside it. SQLite takes the database's write lock at
// once (BEGIN IMMEDIATE); PostgreSQL locks the rows named by lockRow. Rolls
// back unless committed.
class WriteTransaction
{
public:
    explicit WriteTransaction(const Database& db);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    // Locks one row against other writers until commit; false when the row
    // does not exist. A row held elsewhere past the wait throws RecordLocked.
    bool lockRow(const QString& table, const QString& keyField, const QVariant& key);
    // Keeps other writers off the row until commit, whether or not it exists;
    // costs nothing where the transaction already holds the whole database.
    void holdRow(const QString& table, const QString& keyField, const QVariant& key);
    void commit();

private:
    Database m_db;
    bool m_open = false;
};

// Double-quotes an identifier, doubling any quote inside it.
QString quoteIdentifier(const QString& name);
