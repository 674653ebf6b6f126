#include "db/DbSession.h"

#include <QDir>

DbSession::DbSession(const QString& sessionName)
    : m_name(sessionName)
{
}

DbSession::~DbSession()
{
    deactivate();
}

void DbSession::activate()
{
    deactivate();
    if (m_server.engine == DbEngine::Sqlite) {
        if (m_server.dataFolder.isEmpty() || !QDir().mkpath(m_server.dataFolder))
            throw DbError(DbErrorCode::WriteError,
                          QStringLiteral("Cannot reach the data folder \"%1\"").arg(m_server.dataFolder));
    } else {
        const QString probe = m_name + QStringLiteral(":probe");
        Database::open(m_server, QStringLiteral("postgres"), probe);
        Database::close(probe);
    }
    m_active = true;
}

void DbSession::deactivate()
{
    for (const QString& name : m_connections)
        Database::close(name);
    m_connections.clear();
    m_active = false;
}

Database DbSession::openDatabase(const QString& remoteName, const QString& connectionName)
{
    if (!m_active)
        throw DbError(DbErrorCode::None, QStringLiteral("The session %1 is not active").arg(m_name));
    Database db = Database::open(m_server, remoteName, connectionName);
    if (!m_connections.contains(connectionName))
        m_connections << connectionName;
    return db;
}
