#include "db/SqliteDialect.h"

#include "db/Clock.h"
#include "db/Database.h"
#include "db/StatementInterrupt.h"
#include "os/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QHostInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>
#include <sqlite3.h>

namespace
{

// Lock waits end at the statement limit too: an interrupt does not end the
// busy handler's sleep.
int busyTimeoutMs(const DbServer& server)
{
    return server.statementTimeoutMs > 0 ? std::min(server.lockWaitMs, server.statementTimeoutMs) : server.lockWaitMs;
}

// sqlite3_interrupt is made to be called from another thread while the
// connection is open, which the watchdog guarantees.
class SqliteInterrupt : public StatementInterrupt
{
public:
    explicit SqliteInterrupt(sqlite3* connection) : m_connection(connection) { }
    void cancel() override { sqlite3_interrupt(m_connection); }
    bool cut() override
    {
        // There is no link to cut; interrupting again is all there is.
        sqlite3_interrupt(m_connection);
        return false;
    }

private:
    sqlite3* m_connection;
};

} // namespace

QString SqliteDialect::driverName() const
{
    return QStringLiteral("QSQLITE");
}

void SqliteDialect::reach(const DbServer& server, const QString&) const
{
    if (server.dataFolder.isEmpty() || !makePrivateFolder(server.dataFolder))
        throw DbError(
            DbErrorCode::WriteError, QStringLiteral("Cannot reach the data folder \"%1\"").arg(server.dataFolder));
}

void SqliteDialect::configure(QSqlDatabase& connection, const DbServer& server, const QString& remoteName) const
{
    if (!makePrivateFolder(server.dataFolder))
        throw DbError(
            DbErrorCode::WriteError, QStringLiteral("Cannot create the data folder %1").arg(server.dataFolder));
    const QString path = Database::sqliteFilePath(server.dataFolder, remoteName);
    // SQLite would create the file readable by everyone, and its journals take
    // the file's mode; the staff's PINs are in it. Should this fail, opening
    // the file tells why.
    makePrivateFile(path);
    for (const QString& journal : { QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal") }) {
        if (QFileInfo::exists(path + journal))
            makePrivateFile(path + journal);
    }
    connection.setDatabaseName(path);
    connection.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs(server)));
}

QStringList SqliteDialect::sessionSetup(const DbServer& server) const
{
    // WAL lets readers go on while another workstation program writes.
    return { QStringLiteral("PRAGMA journal_mode=WAL"), QStringLiteral("PRAGMA synchronous=FULL"),
        QStringLiteral("PRAGMA busy_timeout=%1").arg(busyTimeoutMs(server)) };
}

std::shared_ptr<StatementInterrupt> SqliteDialect::statementInterrupt(const QSqlDatabase& connection) const
{
    const QVariant handle = connection.driver() ? connection.driver()->handle() : QVariant();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return {};
    sqlite3* db = *static_cast<sqlite3* const*>(handle.constData());
    if (!db)
        return {};
    return std::make_shared<SqliteInterrupt>(db);
}

bool SqliteDialect::commitsAtItsEnd(const QSqlQuery& query) const
{
    // In autocommit SQLite commits a statement when it ends (steps to its
    // end, or is reset), which for one that returns rows is after the first
    // row came back; what the commit met is told only then.
    if (!query.isSelect() || !query.result())
        return false;
    const QVariant handle = query.result()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return false;
    sqlite3_stmt* statement = *static_cast<sqlite3_stmt* const*>(handle.constData());
    return statement && !sqlite3_stmt_readonly(statement);
}

QString SqliteDialect::beginWriteSql() const
{
    // Takes the database's write lock at once, so the check inside the
    // transaction sees what the write will change.
    return QStringLiteral("BEGIN IMMEDIATE");
}

QString SqliteDialect::lockRowSql(const QString& table, const QString& keyField) const
{
    // BEGIN IMMEDIATE already holds the whole database; the row need only exist.
    return QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(quoteIdentifier(table), quoteIdentifier(keyField));
}

QString SqliteDialect::columnType(DbFieldKind kind, int size) const
{
    switch (kind) {
    case DbFieldKind::AutoIncrement:
        return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case DbFieldKind::Integer:
    case DbFieldKind::Boolean:
        return QStringLiteral("INTEGER");
    case DbFieldKind::Text:
        return QStringLiteral("VARCHAR(%1)").arg(size > 0 ? size : 255);
    case DbFieldKind::Memo:
    case DbFieldKind::Date:
    case DbFieldKind::DateTime:
        return QStringLiteral("TEXT");
    case DbFieldKind::Money:
    case DbFieldKind::Float:
        return QStringLiteral("REAL");
    case DbFieldKind::Blob:
        return QStringLiteral("BLOB");
    }
    return {};
}

QString SqliteDialect::columnCollation(TextCase textCase) const
{
    return textCase == TextCase::Insensitive ? QStringLiteral(" COLLATE NOCASE") : QString();
}

QString SqliteDialect::indexKey(const QString& field, TextCase) const
{
    // The column's NOCASE collation carries over to its index.
    return quoteIdentifier(field);
}

QString SqliteDialect::tableNamesSql() const
{
    return QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                          "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
}

QString SqliteDialect::tableExistsSql() const
{
    return QStringLiteral("EXISTS (SELECT 1 FROM \"sqlite_master\" WHERE \"type\" = 'table' AND \"name\" = ?)");
}

QVariant SqliteDialect::boolValue(bool value) const
{
    return value ? 1 : 0;
}

QVariant SqliteDialect::moneyValue(Money value) const
{
    return value.toDouble();
}

QString SqliteDialect::moneySumSql(const QString& expression) const
{
    // Each REAL is rounded to whole ten-thousandths before it is added, so
    // the sum is an exact 64-bit integer (SQLite reports an overflow rather
    // than wrapping) instead of an accumulation of binary fractions.
    return QStringLiteral("SUM(CAST(ROUND((%1) * 10000) AS INTEGER))").arg(expression);
}

Money SqliteDialect::readMoneySum(const QVariant& value) const
{
    if (value.isNull() || !value.isValid())
        return {};
    bool ok = false;
    const qint64 raw = value.toLongLong(&ok);
    if (!ok)
        throw DbError(DbErrorCode::None,
            QStringLiteral("A sum of money came back as \"%1\", not in ten-thousandths").arg(value.toString()));
    return Money::fromRaw(raw);
}

QDateTime SqliteDialect::serverDateTime(const Database&) const
{
    return appClock().now();
}

QString SqliteDialect::serverDateTimeSql() const
{
    return {};
}

db::StampZone SqliteDialect::stampZone(const Database&) const
{
    // The workstation's clock stamps the times.
    return db::StampZone::workstation();
}

QString SqliteDialect::serverId(const Database&) const
{
    return QHostInfo::localHostName();
}

QString SqliteDialect::databaseIdentity(const DbServer& server, const QString& remoteName) const
{
    // The file itself, whichever link or relative path led to it.
    const QFileInfo file(Database::sqliteFilePath(server.dataFolder, remoteName));
    const QString canonical = file.canonicalFilePath();
    return QStringLiteral("sqlite:") + (canonical.isEmpty() ? QDir::cleanPath(file.absoluteFilePath()) : canonical);
}

void SqliteDialect::unRegApp(const Database&, const QString&) const
{
    // The workstation registers nothing with itself.
}

QStringList SqliteDialect::procedureDefinitions() const
{
    return {};
}

DbLoginRefusal SqliteDialect::loginRefusal(const DbServer&, const QSqlError&) const
{
    return {}; // files have no login
}

int SqliteDialect::classifyError(const QSqlError& error) const
{
    // SQLite reports primary result codes, extended ones when they are on;
    // the low byte is the primary code.
    const QString native = error.nativeErrorCode();
    const QString text = error.databaseText() + u' ' + error.driverText();
    bool ok = false;
    const int code = native.toInt(&ok);
    if (!ok)
        return DbErrorCode::None;
    switch (code & 0xff) {
    case 19: // SQLITE_CONSTRAINT
        return text.contains(QStringLiteral("UNIQUE"), Qt::CaseInsensitive) || code == 2067 || code == 1555
            ? DbErrorCode::DuplicateKey
            : DbErrorCode::None;
    case 9: // SQLITE_INTERRUPT: only the watchdog interrupts
        return DbErrorCode::StatementTimeout;
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        return DbErrorCode::RecordLocked;
    case 26: // SQLITE_NOTADB
        return DbErrorCode::HeaderCorrupt;
    case 11: // SQLITE_CORRUPT
        return code == 779 ? DbErrorCode::IndexCorrupt : DbErrorCode::FileCorrupt;
    case 8: // SQLITE_READONLY
    case 10: // SQLITE_IOERR
    case 13: // SQLITE_FULL
    case 14: // SQLITE_CANTOPEN
        return DbErrorCode::WriteError;
    default:
        return DbErrorCode::None;
    }
}
