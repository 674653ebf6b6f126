#include "db/ServerTimeReader.h"

#include <QAtomicInteger>

namespace
{

// Each reader's connection has a name of its own among the process's.
QString nextConnectionName()
{
    static QAtomicInteger<int> count;
    return QStringLiteral("ServerTime%1").arg(count.fetchAndAddRelaxed(1) + 1);
}

// The reader's connection, on the reader's thread: opened at the first
// question, opened afresh when it is asked about another server; the
// database layer reconnects it after a loss.
class ServerTimeWorker : public QObject
{
public:
    ServerTimeWorker() : m_connectionName(nextConnectionName()) { }
    ~ServerTimeWorker() override
    {
        if (m_open)
            Database::close(m_connectionName);
    }

    QDateTime read(const Database::Target& target)
    {
        if (m_open && !sameTarget(target)) {
            Database::close(m_connectionName);
            m_open = false;
        }
        const bool fresh = !m_open;
        if (fresh)
            open(target);
        try {
            return m_db.serverDateTime();
        } catch (const DbError& error) {
            // A link the server ended while it lay idle (a restart, an idle
            // cut) is found at its first statement: asked again on a new one.
            if (fresh || error.code() != DbErrorCode::ConnectionLost)
                throw;
        }
        return m_db.serverDateTime();
    }

private:
    void open(const Database::Target& target)
    {
        try {
            m_db = Database::open(target.server, target.remoteName, m_connectionName);
        } catch (const DbError& error) {
            // The caller's connection reached the server, so whatever stops
            // this one means it is away, as when a lost connection reopens.
            if (error.code() != DbErrorCode::None)
                throw;
            throw DbError(DbErrorCode::ConnectionLost, error.message(), error.nativeCode());
        }
        m_open = true;
        m_target = target;
    }

    bool sameTarget(const Database::Target& target) const
    {
        const DbServer& a = m_target.server;
        const DbServer& b = target.server;
        return m_target.remoteName == target.remoteName && a.engine == b.engine && a.host == b.host && a.port == b.port
            && a.dataFolder == b.dataFolder && a.user == b.user && a.statementTimeoutMs == b.statementTimeoutMs
            && a.connectTimeoutSeconds == b.connectTimeoutSeconds;
    }

    QString m_connectionName;
    Database m_db;
    Database::Target m_target;
    bool m_open = false;
};

} // namespace

ServerTimeReader::ServerTimeReader(QObject* parent) : QObject(parent), m_worker(new ServerTimeWorker)
{
    m_thread.setObjectName(QStringLiteral("ServerTimeReader"));
    m_worker->moveToThread(&m_thread);
    // Deleted on its thread, where its connection was opened.
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

ServerTimeReader::~ServerTimeReader()
{
    m_thread.quit();
    m_thread.wait();
}

bool ServerTimeReader::read(const Database& like)
{
    if (m_reading)
        return false;
    const std::optional<Database::Target> target = like.target();
    if (!target)
        return false;
    m_reading = true;
    auto* worker = static_cast<ServerTimeWorker*>(m_worker);
    // The reader outlives the reading: its destructor waits for the thread.
    QMetaObject::invokeMethod(worker, [this, worker, target = *target] {
        QDateTime answer;
        std::exception_ptr error;
        try {
            answer = worker->read(target);
        } catch (...) {
            error = std::current_exception();
        }
        // Told on the asking thread.
        QMetaObject::invokeMethod(this, [this, answer, error] {
            m_reading = false;
            if (error)
                Q_EMIT failed(error);
            else
                Q_EMIT answered(answer);
        });
    });
    return true;
}
