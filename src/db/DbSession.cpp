/*
 * Activation closes whatever was open, settles the login and reaches the server before the session
 * counts as active. openDatabase refuses until then and records each connection name once, so
 * deactivate, which the destructor also runs, closes every one.
 */
#include "db/DbSession.h"

DbSession::DbSession(const QString& sessionName) : m_name(sessionName)
{
}

DbSession::~DbSession()
{
    deactivate();
}

void DbSession::activate()
{
    deactivate();
    // Once for the session: its databases and their reconnections go on as settled.
    m_server.dialect().settleLogin(m_server);
    m_server.dialect().reach(m_server, m_name + QStringLiteral(":probe"));
    // Reached only when both calls returned: a throw from either leaves the session inactive.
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
