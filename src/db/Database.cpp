#include "db/Database.h"

#include <QDir>
#include <QSqlDriver>

namespace
{

[[noreturn]] void throwFor(const SqlDialect& dialect, const QSqlError& error, const QString& context)
{
    QString message = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    if (!context.isEmpty())
        message = context + QStringLiteral(": ") + message;
    throw DbError(dialect.classifyError(error), message, error.nativeErrorCode());
}

} // namespace

QString quoteIdentifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString sqlColumnType(DbEngine engine, DbFieldKind kind, int size)
{
    return SqlDialect::of(engine).columnType(kind, size);
}

DbError::DbError(int code, const QString& message, const QString& nativeCode)
    : std::runtime_error(message.toStdString()), m_code(code), m_message(message), m_nativeCode(nativeCode)
{
}

Database::Database(const QString& connectionName) : m_name(connectionName)
{
}

QString Database::sqliteFilePath(const QString& folder, const QString& remoteName)
{
    return QDir(folder).filePath(remoteName + QStringLiteral(".db"));
}

Database Database::open(const DbServer& server, const QString& remoteName, const QString& connectionName)
{
    close(connectionName);
    const SqlDialect& dialect = server.dialect();
    QSqlDatabase db = QSqlDatabase::addDatabase(dialect.driverName(), connectionName);
    dialect.configure(db, server, remoteName);
    if (!db.open()) {
        const QSqlError error = db.lastError();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throwFor(dialect, error, QStringLiteral("Cannot open \"%1\"").arg(remoteName));
    }
    Database handle(connectionName);
    for (const QString& statement : dialect.sessionSetup(server))
        handle.execute(statement);
    return handle;
}

void Database::close(const QString& connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

QSqlDatabase Database::handle() const
{
    return QSqlDatabase::database(m_name, false);
}

const SqlDialect& Database::dialect() const
{
    return SqlDialect::of(handle());
}

bool Database::isOpen() const
{
    return QSqlDatabase::contains(m_name) && handle().isOpen();
}

int Database::execute(const QString& sql, const QVariantList& values) const
{
    DbQuery query(*this, sql);
    for (const QVariant& v : values)
        query.bind(v);
    query.exec();
    return query.rowsAffected();
}

QStringList Database::tableNames() const
{
    DbQuery query(*this, dialect().tableNamesSql());
    query.exec();
    QStringList names;
    while (query.next())
        names << query.text(0);
    return names;
}

QDateTime Database::serverDateTime() const
{
    return dialect().serverDateTime(*this);
}

QString Database::serverId() const
{
    return dialect().serverId(*this);
}

void Database::unRegApp(const QString& code) const
{
    dialect().unRegApp(*this, code);
}

DbQuery::DbQuery(const Database& db, const QString& sql) : m_dialect(&db.dialect()), m_query(db.handle()), m_sql(sql)
{
    if (!db.isOpen())
        throw DbError(
            DbErrorCode::None, QStringLiteral("The database connection %1 is not open").arg(db.connectionName()));
    // Exact numerics come back as text so money never passes through a double.
    m_query.setNumericalPrecisionPolicy(QSql::HighPrecision);
}

DbQuery& DbQuery::bind(const QVariant& value)
{
    m_values << value;
    return *this;
}

DbQuery& DbQuery::bind(bool value)
{
    return bind(m_dialect->boolValue(value));
}

DbQuery& DbQuery::bind(const QDateTime& value)
{
    return value.isValid() ? bind(QVariant(db::dateTimeText(value))) : bindNull();
}

DbQuery& DbQuery::bind(const QDate& value)
{
    return value.isValid() ? bind(QVariant(db::dateText(value))) : bindNull();
}

DbQuery& DbQuery::bind(Money value)
{
    return bind(m_dialect->moneyValue(value));
}

DbQuery& DbQuery::bindNull()
{
    return bind(QVariant(QMetaType::fromType<QString>()));
}

DbQuery& DbQuery::exec()
{
    // PostgreSQL prepares only queries and data changes; statements without
    // values (transaction control, DDL, settings) run as they are.
    bool ok = false;
    if (m_values.isEmpty()) {
        ok = m_query.exec(m_sql);
    } else if (m_query.prepare(m_sql)) {
        for (const QVariant& v : m_values)
            m_query.addBindValue(v);
        ok = m_query.exec();
    }
    if (!ok)
        throwFor(*m_dialect, m_query.lastError(), {});
    return *this;
}

Money DbQuery::money(int column) const
{
    return readMoney(m_query.value(column));
}

Money DbQuery::moneySum(int column) const
{
    return m_dialect->readMoneySum(m_query.value(column));
}

Money readMoney(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return {};
    if (value.metaType().id() == QMetaType::QString) {
        Money m;
        if (Money::tryParse(value.toString(), m))
            return m;
        // SQLite may hand a REAL back as text in exponent form.
    }
    try {
        return Money::fromDouble(value.toDouble());
    } catch (const MoneyOverflow&) {
        throw DbError(DbErrorCode::None,
            QStringLiteral("An amount came back as \"%1\", past the range of money").arg(value.toString()));
    }
}

WriteTransaction::WriteTransaction(const Database& db) : m_db(db)
{
    m_db.execute(m_db.dialect().beginWriteSql());
    m_open = true;
}

WriteTransaction::~WriteTransaction()
{
    if (!m_open)
        return;
    try {
        m_db.execute(QStringLiteral("ROLLBACK"));
    } catch (const DbError&) {
        // The connection is gone; the server has dropped the transaction with it.
    }
}

bool WriteTransaction::lockRow(const QString& table, const QString& keyField, const QVariant& key)
{
    DbQuery query(m_db, m_db.dialect().lockRowSql(table, keyField));
    query.bind(key).exec();
    return query.next();
}

void WriteTransaction::commit()
{
    m_db.execute(QStringLiteral("COMMIT"));
    m_open = false;
}
