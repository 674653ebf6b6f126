#include "db/ServerTimeReader.h"

namespace
{

// The reader's link, on the reader's thread: opened at the first question,
// and opened afresh when it is asked about another server or the link went.
class ServerTimeWorker : public QObject
{
public:
    explicit ServerTimeWorker(std::shared_ptr<ServerClockLink::Stop> stop) : m_stop(std::move(stop)) { }

    QDateTime read(const Database::Target& target)
    {
        if (m_link && (!m_link->isOpen() || !sameTarget(target)))
            m_link.reset();
        const bool fresh = !m_link;
        if (fresh)
            open(target);
        try {
            return m_link->serverDateTime();
        } catch (const DbError& error) {
            // A link the server ended while it lay idle (a restart, an idle
            // cut) is found at its first question: asked again on a new one.
            if (fresh || error.code() != DbErrorCode::ConnectionLost || m_stop->requested())
                throw;
        }
        open(target);
        return m_link->serverDateTime();
    }

private:
    void open(const Database::Target& target)
    {
        m_link.reset();
        try {
            m_link = target.server.dialect().openClockLink(target.server, target.remoteName, m_stop);
        } catch (const DbError& error) {
            // The caller's connection reached the server, so whatever stops
            // this one means it is away, as when a lost connection reopens.
            if (error.code() != DbErrorCode::None)
                throw;
            throw DbError(DbErrorCode::ConnectionLost, error.message(), error.nativeCode());
        }
        if (!m_link)
            throw DbError(DbErrorCode::None, QStringLiteral("The server keeps no clock of its own to read"));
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

    std::shared_ptr<ServerClockLink::Stop> m_stop;
    std::unique_ptr<ServerClockLink> m_link;
    Database::Target m_target;
};

} // namespace

ServerTimeReader::ServerTimeReader(QObject* parent)
    : QObject(parent), m_stop(std::make_shared<ServerClockLink::Stop>()), m_worker(new ServerTimeWorker(m_stop))
{
    m_thread.setObjectName(QStringLiteral("ServerTimeReader"));
    m_worker->moveToThread(&m_thread);
    // Deleted on its thread, where its link was opened.
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

ServerTimeReader::~ServerTimeReader()
{
    // The reading's link ends itself on its own thread: no other thread
    // reaches its socket, which the thread may close and the process reuse.
    m_stop->request();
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
