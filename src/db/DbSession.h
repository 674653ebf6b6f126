#pragma once

#include "db/Database.h"

#include <QStringList>

// A session with the database server: where it is and as whom. Databases are
// opened through it and closed with it, as the suite's remote sessions did.
class DbSession
{
public:
    explicit DbSession(const QString& sessionName);
    ~DbSession();
    DbSession(const DbSession&) = delete;
    DbSession& operator=(const DbSession&) = delete;

    QString sessionName() const { return m_name; }
    DbServer& server() { return m_server; }
    const DbServer& server() const { return m_server; }

    bool isActive() const { return m_active; }
    // Reaches the server once (PostgreSQL: its maintenance database; SQLite:
    // the data folder) so that a wrong address fails here. Throws DbError.
    void activate();
    // Closes every database opened through the session.
    void deactivate();

    // Opens a database of the server under a connection name; the session must be active.
    Database openDatabase(const QString& remoteName, const QString& connectionName);

private:
    QString m_name;
    DbServer m_server;
    bool m_active = false;
    QStringList m_connections;
};
