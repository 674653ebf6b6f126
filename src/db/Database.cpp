#include "db/Database.h"

#include "db/StatementInterrupt.h"
#include "db/StatementWatchdog.h"
#include "db/WaitBudget.h"

#include <QDir>
#include <QHash>
#include <QSqlDriver>
#include <utility>
#include <vector>

namespace
{

QString messageOf(const QSqlError& error, const QString& context)
{
    const QString message = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return context.isEmpty() ? message : context + QStringLiteral(": ") + message;
}

[[noreturn]] void throwFor(const SqlDialect& dialect, const QSqlError& error, const QString& context)
{
    throw DbError(dialect.classifyError(error), messageOf(error, context), error.nativeErrorCode());
}

// Enough for every statement the screens repeat; report texts beyond it push
// the free ones out.
constexpr qsizetype kStatementCacheSize = 64;

// How many rows are read between looks at the clock.
constexpr qint64 kRowsPerTimeCheck = 1024;

using StatementCache = QHash<QString, std::shared_ptr<Database::CachedStatement>>;

// What a connection was opened with, so that it can be opened again after
// its server went away. Kept, like QtSql's connections, by connection name,
// with the statements prepared on it; and, as QtSql's connections are, used
// by the thread that opened them alone.
struct ConnectionState {
    DbServer server;
    QString remoteName;
    std::shared_ptr<StatementInterrupt> interrupt;
    bool lost = false;
    bool inTransaction = false;
    StatementCache statements;
    // Statements of a link that broke under them, kept to go with its driver.
    std::vector<std::shared_ptr<Database::CachedStatement>> retired;
    // Read on the first use of this connection's link.
    std::optional<db::StampZone> stampZone;
};

QHash<QString, ConnectionState>& connectionStates()
{
    thread_local QHash<QString, ConnectionState> states;
    return states;
}

bool sameServer(const DbServer& a, const DbServer& b)
{
    return a.engine == b.engine && a.host == b.host && a.port == b.port && a.dataFolder == b.dataFolder;
}

} // namespace

namespace
{

// Opens the connection as the server's dialect sets it up.
bool openConfigured(QSqlDatabase& db, const DbServer& server, const QString& remoteName)
{
    server.dialect().configure(db, server, remoteName);
    return db.open();
}

} // namespace

struct Database::CachedStatement {
    QSqlQuery query;
    bool prepared = false;
    bool inUse = false;
};

QString quoteIdentifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

DbError::DbError(int code, const QString& message, const QString& nativeCode)
    : std::runtime_error(message.toStdString()), m_code(code), m_message(message), m_nativeCode(nativeCode)
{
}

bool DbError::serverUnreachable() const
{
    return outcomeUnknown() || m_code == DbErrorCode::ServerReadOnly;
}

bool DbError::outcomeUnknown() const
{
    return m_code == DbErrorCode::ConnectionLost || m_code == DbErrorCode::StatementTimeout;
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
    DbServer opened = server;
    dialect.settleLogin(opened);
    QSqlDatabase db = QSqlDatabase::addDatabase(dialect.driverName(), connectionName);
    if (!openConfigured(db, opened, remoteName)) {
        const QSqlError error = db.lastError();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        const DbLoginRefusal refusal = dialect.loginRefusal(opened, error);
        if (!refusal.message.isEmpty())
            throw DbError(refusal.code, refusal.message, error.nativeErrorCode());
        throwFor(dialect, error, QStringLiteral("Cannot open \"%1\"").arg(remoteName));
    }
    // Reconnections check the server the way that admitted it.
    connectionStates().insert(
        connectionName, { opened, remoteName, dialect.statementInterrupt(db), false, false, {}, {}, std::nullopt });
    Database handle(connectionName);
    for (const QString& statement : dialect.sessionSetup(server))
        handle.execute(statement);
    return handle;
}

void Database::close(const QString& connectionName)
{
    // The kept statements go after their driver: freeing them on the server
    // first would cost a round trip each, or wait on a link that is gone.
    const ConnectionState gone = connectionStates().take(connectionName);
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

QSqlDatabase Database::prepareStatement() const
{
    const auto state = connectionStates().constFind(m_name);
    if (state != connectionStates().cend() && (state->lost || !isOpen())) {
        // Reopening under an open transaction would run its remaining
        // statements outside it.
        if (state->inTransaction)
            throw DbError(DbErrorCode::ConnectionLost,
                QStringLiteral("The connection %1 was lost during a transaction").arg(m_name));
        reopen();
    }
    if (!isOpen())
        throw DbError(DbErrorCode::None, QStringLiteral("The database connection %1 is not open").arg(m_name));
    return handle();
}

void Database::reopen() const
{
    ConnectionState& state = connectionStates()[m_name];
    const SqlDialect& dialect = state.server.dialect();
    state.interrupt.reset();
    {
        // Its statements were prepared on the connection that went, and go
        // with its driver: released after it, they send nothing. Released
        // while their driver is open, each would ask a link to free a
        // statement: the dead one, or the new one, which never had it.
        const StatementCache stale = std::exchange(state.statements, {});
        const auto retired = std::exchange(state.retired, {});
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(dialect.driverName(), m_name);
    // Within a press, reaching the server gets what is left of its wait;
    // too little for a connection to be made is none at all.
    DbServer reaching = state.server;
    if (const auto left = WaitBudget::left(state.server)) {
        if (*left < DbServer::kShortestConnect) {
            throw DbError(DbErrorCode::ConnectionLost,
                QStringLiteral("No time is left to reconnect to \"%1\"").arg(state.remoteName));
        }
        reaching.connectTimeoutSeconds = std::min(
            state.server.connectTimeoutSeconds, int(std::chrono::floor<std::chrono::seconds>(*left).count()));
    }
    bool opened = false;
    {
        WaitBudget::Waiting waiting;
        opened = openConfigured(db, reaching, state.remoteName);
    }
    if (!opened) {
        // It was reachable before, so whatever stops it now means it is still away.
        const QSqlError error = db.lastError();
        const int code = dialect.classifyError(error);
        throw DbError(code == DbErrorCode::None ? DbErrorCode::ConnectionLost : code,
            messageOf(error, QStringLiteral("Cannot reopen \"%1\"").arg(state.remoteName)), error.nativeErrorCode());
    }
    state.interrupt = dialect.statementInterrupt(db);
    state.lost = false;
    // The new session may stamp in another zone (the server's setting changed).
    state.stampZone.reset();
    try {
        for (const QString& statement : dialect.sessionSetup(state.server))
            execute(statement);
    } catch (const DbError&) {
        // Half set up is not set up: the next action starts over.
        markLost(Loss::ThisConnection);
        throw;
    }
}

void Database::markLost(Loss loss) const
{
    QHash<QString, ConnectionState>& states = connectionStates();
    const auto self = states.find(m_name);
    if (self == states.end())
        return;
    self->lost = true;
    if (loss != Loss::WholeServer)
        return;
    // The server's other connections are gone too; finding that out one
    // failed action at a time would cost the user an action for each.
    for (auto other = states.begin(); other != states.end(); ++other) {
        if (!other->inTransaction && sameServer(other->server, self->server))
            other->lost = true;
    }
}

bool Database::isLost() const
{
    const auto state = connectionStates().constFind(m_name);
    return !isOpen() || (state != connectionStates().cend() && state->lost);
}

void Database::setInTransaction(bool inTransaction) const
{
    const auto state = connectionStates().find(m_name);
    if (state != connectionStates().end())
        state->inTransaction = inTransaction;
}

int Database::statementTimeoutMs() const
{
    const auto state = connectionStates().constFind(m_name);
    return state != connectionStates().cend() ? state->server.statementTimeoutMs : 0;
}

std::optional<Database::Target> Database::target() const
{
    const auto state = connectionStates().constFind(m_name);
    if (state == connectionStates().cend())
        return std::nullopt;
    return Target { state->server, state->remoteName };
}

QString Database::identity() const
{
    const std::optional<Target> where = target();
    return where ? where->server.dialect().databaseIdentity(where->server, where->remoteName) : QString();
}

const DbServer* Database::server() const
{
    const auto state = connectionStates().constFind(m_name);
    return state != connectionStates().cend() ? &state->server : nullptr;
}

std::shared_ptr<StatementInterrupt> Database::statementInterrupt() const
{
    const auto state = connectionStates().constFind(m_name);
    return state != connectionStates().cend() ? state->interrupt : nullptr;
}

std::shared_ptr<Database::CachedStatement> Database::takeStatement(const QString& sql) const
{
    const auto state = connectionStates().find(m_name);
    if (state == connectionStates().end())
        return nullptr;
    StatementCache& statements = state->statements;
    auto found = statements.find(sql);
    if (found == statements.end()) {
        if (statements.size() >= kStatementCacheSize)
            statements.removeIf([](const auto& entry) { return !entry.value()->inUse; });
        if (statements.size() >= kStatementCacheSize)
            return nullptr;
        auto statement = std::make_shared<CachedStatement>();
        statement->query = QSqlQuery(handle());
        found = statements.insert(sql, statement);
    }
    if (found.value()->inUse)
        return nullptr;
    found.value()->inUse = true;
    return found.value();
}

void Database::giveBack(const std::shared_ptr<CachedStatement>& statement) const
{
    // One of a connection that was reopened meanwhile went with its driver.
    if (!statement->query.driver())
        return;
    // Reset, so that a kept SQLite statement holds no read open.
    statement->query.finish();
    statement->inUse = false;
}

void Database::dropStatement(const QString& sql, Drop drop) const
{
    const auto state = connectionStates().find(m_name);
    if (state == connectionStates().end())
        return;
    const std::shared_ptr<CachedStatement> statement = state->statements.take(sql);
    if (statement && drop == Drop::WithDriver)
        state->retired.push_back(statement);
}

void Database::retire(QSqlQuery& query) const
{
    const auto state = connectionStates().find(m_name);
    if (state == connectionStates().end())
        return;
    auto statement = std::make_shared<CachedStatement>();
    statement->query = std::exchange(query, QSqlQuery(handle()));
    state->retired.push_back(std::move(statement));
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

db::StampZone Database::stampZone() const
{
    if (const auto state = connectionStates().constFind(m_name);
        state != connectionStates().cend() && state->stampZone && !state->lost)
        return *state->stampZone;
    // Reading it may open the connection again, which starts a new state.
    const db::StampZone zone = dialect().stampZone(*this);
    if (const auto state = connectionStates().find(m_name); state != connectionStates().end())
        state->stampZone = zone;
    return zone;
}

QString Database::serverId() const
{
    return dialect().serverId(*this);
}

void Database::unRegApp(const QString& code) const
{
    dialect().unRegApp(*this, code);
}

DbQuery::DbQuery(const Database& db, const QString& sql)
    : m_db(db), m_dialect(&db.dialect()), m_query(db.prepareStatement()), m_sql(sql)
{
    // Exact numerics come back as text so money never passes through a double.
    m_query.setNumericalPrecisionPolicy(QSql::HighPrecision);
}

DbQuery::~DbQuery()
{
    if (m_cached)
        m_db.giveBack(m_cached);
}

QSqlQuery& DbQuery::query()
{
    return const_cast<QSqlQuery&>(std::as_const(*this).query());
}

const QSqlQuery& DbQuery::query() const
{
    const QSqlQuery& query = m_cached ? m_cached->query : m_query;
    // Another statement reopened the connection while this one's rows were
    // being read: they went with the driver of the connection that was lost.
    if (!query.driver())
        throw DbError(DbErrorCode::ConnectionLost,
            QStringLiteral("The connection %1 was lost while a statement's rows were read").arg(m_db.connectionName()));
    return query;
}

void DbQuery::finish()
{
    QSqlQuery& query = m_cached ? m_cached->query : m_query;
    // Rows that went with a reopened connection's driver hold nothing open.
    if (query.driver())
        query.finish();
}

bool DbQuery::prepare()
{
    if (m_cached)
        return true;
    m_cached = m_db.takeStatement(m_sql);
    if (!m_cached)
        return m_query.prepare(m_sql);
    if (m_cached->prepared)
        return true;
    m_cached->query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    m_cached->prepared = m_cached->query.prepare(m_sql);
    return m_cached->prepared;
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
    m_limitMs = m_db.statementTimeoutMs();
    const DbServer* server = m_db.server();
    if (const auto left = server ? WaitBudget::left(*server) : std::nullopt) {
        // Stopped in time for the cut that ends it on a silent server.
        const qint64 forStatement = (*left - StatementWatchdog::kCutAfter).count();
        if (forStatement <= 0)
            throw DbError(DbErrorCode::StatementTimeout, QStringLiteral("No time is left to run a statement"));
        m_limitMs = int(std::min<qint64>(m_limitMs, forStatement));
    }
    // Another statement reopened the connection since this one was made or
    // last run: what it held of the lost connection went with its driver.
    if (m_cached && !m_cached->query.driver())
        m_cached.reset();
    if (!m_query.driver()) {
        m_query = QSqlQuery(m_db.prepareStatement());
        m_query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    }
    const auto started = std::chrono::steady_clock::now();
    {
        WaitBudget::Waiting waiting;
        StatementWatchdog::Watch watch(m_db.statementInterrupt(), m_limitMs);
        if (m_values.isEmpty()) {
            ok = m_query.exec(m_sql);
        } else if (prepare()) {
            QSqlQuery& q = query();
            for (int i = 0; i < m_values.size(); ++i)
                q.bindValue(i, m_values[i]);
            ok = q.exec();
        }
        // A write is done when it is committed, not when its first row is back.
        if (ok && m_dialect->commitsAtItsEnd(query()))
            ok = readToItsEnd();
        watch.finish();
        if (!ok)
            fail(&watch);
    }
    m_rowsRead = 0;
    m_readCounted = std::chrono::steady_clock::now();
    if (m_limitMs > 0)
        m_readDeadline = started + std::chrono::milliseconds(m_limitMs);
    return *this;
}

bool DbQuery::readToItsEnd()
{
    QSqlQuery& q = query();
    while (q.next()) { }
    if (q.lastError().isValid())
        return false;
    // The rows are kept: the reader gets them from the first.
    q.seek(QSql::BeforeFirstRow);
    return true;
}

bool DbQuery::next()
{
    if (!query().next()) {
        // The end of the rows, or a step towards it that failed.
        if (query().lastError().isValid())
            fail(nullptr);
        return false;
    }
    if (m_readDeadline && ++m_rowsRead % kRowsPerTimeCheck == 0) {
        const auto now = std::chrono::steady_clock::now();
        WaitBudget::spend(std::chrono::ceil<std::chrono::milliseconds>(now - m_readCounted));
        m_readCounted = now;
        if (now > *m_readDeadline) {
            m_readDeadline.reset();
            throw DbError(DbErrorCode::StatementTimeout,
                QStringLiteral("The rows were not read within %1 ms; %2 were read").arg(m_limitMs).arg(m_rowsRead));
        }
    }
    return true;
}

void DbQuery::fail(const StatementWatchdog::Watch* watch)
{
    const QSqlError error = query().lastError();
    int code = m_dialect->classifyError(error);
    Database::Drop drop = Database::Drop::Release;
    if (code == DbErrorCode::ConnectionLost || m_dialect->connectionBroken(m_db.handle())) {
        code = DbErrorCode::ConnectionLost;
        m_db.markLost(Database::Loss::WholeServer);
        drop = Database::Drop::WithDriver;
    } else if (watch && watch->connectionCut()) {
        m_db.markLost(Database::Loss::ThisConnection);
        drop = Database::Drop::WithDriver;
    }
    // Freed now, a statement of a link that broke would ask the dead link
    // to free it; it goes with the link's driver instead.
    if (m_cached)
        m_db.dropStatement(m_sql, drop);
    else if (drop == Database::Drop::WithDriver)
        m_db.retire(m_query);
    QString message = messageOf(error, {});
    if (watch && watch->expired()) {
        code = DbErrorCode::StatementTimeout;
        message = QStringLiteral("The statement was stopped after %1 ms: %2").arg(m_limitMs).arg(message);
    }
    throw DbError(code, message, error.nativeErrorCode());
}

Money DbQuery::money(int column) const
{
    return readMoney(query().value(column));
}

Money DbQuery::moneySum(int column) const
{
    return m_dialect->readMoneySum(query().value(column));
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
    m_db.setInTransaction(true);
}

WriteTransaction::~WriteTransaction()
{
    if (!m_open)
        return;
    // A lost connection took the transaction with it; there is nothing to roll back.
    if (!m_db.isLost()) {
        try {
            m_db.execute(QStringLiteral("ROLLBACK"));
        } catch (const DbError&) {
            // The connection went while rolling back; the server drops the transaction with it.
        }
    }
    m_db.setInTransaction(false);
}

bool WriteTransaction::lockRow(const QString& table, const QString& keyField, const QVariant& key)
{
    DbQuery query(m_db, m_db.dialect().lockRowSql(table, keyField));
    query.bind(key).exec();
    return query.next();
}

void WriteTransaction::holdRow(const QString& table, const QString& keyField, const QVariant& key)
{
    if (!m_db.dialect().writeHoldsDatabase())
        lockRow(table, keyField, key);
}

void WriteTransaction::commit()
{
    m_db.execute(QStringLiteral("COMMIT"));
    m_open = false;
    m_db.setInTransaction(false);
}
