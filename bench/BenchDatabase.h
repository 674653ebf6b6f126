#pragma once

// The database a benchmark program measures on: one per engine and size,
// created and filled on first use and kept for the whole run; PostgreSQL is
// the server the tests use (CVN_TEST_PG).

#include "db/Database.h"
#include "dbsetup/Schema.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace bench
{

inline bool postgresServer(DbServer& server)
{
    const QStringList parts = qEnvironmentVariable("CVN_TEST_PG").split(u':');
    if (parts.size() < 2)
        return false;
    server.engine = DbEngine::Postgres;
    server.host = parts[0];
    server.port = parts[1].toInt();
    server.user = parts.size() > 2 ? parts[2] : QStringLiteral("postgres");
    server.password = parts.value(3);
    return true;
}

// Opens the database named prefix + rows of the engine as the data
// connection; the first time, creates the suite's tables and runs fill.
inline bool openDataDatabase(const QString& prefix, DbEngine engine, int rows,
    const std::function<void(const Database&, int)>& fill, std::string& why)
{
    struct Prepared {
        std::unique_ptr<QTemporaryDir> folder;
        DbServer server;
        QString name;
    };
    static int argc = 1;
    static char program[] = "bench";
    static char* argv[] = { program, nullptr };
    static QCoreApplication app(argc, argv);
    static std::map<std::pair<int, int>, Prepared> prepared;
    Prepared& p = prepared[{ int(engine), rows }];
    const bool fresh = p.name.isEmpty();
    if (fresh) {
        p.server.engine = engine;
        const QString name = prefix + QString::number(rows);
        if (p.server.dialect().isEmbedded()) {
            p.folder = std::make_unique<QTemporaryDir>();
            p.server.dataFolder = p.folder->path();
        } else {
            if (!postgresServer(p.server)) {
                why = "set CVN_TEST_PG=host:port to measure PostgreSQL";
                return false;
            }
            Database admin = Database::open(p.server, QStringLiteral("postgres"), QStringLiteral("bench-admin"));
            admin.execute(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
            admin.execute(QStringLiteral("CREATE DATABASE \"%1\"").arg(name));
            Database::close(QStringLiteral("bench-admin"));
        }
        p.name = name;
    }
    Database db = Database::open(p.server, p.name, DbConnection::Data);
    if (fresh) {
        createSchema(db, DbRole::Data);
        fill(db, rows);
    }
    return true;
}

} // namespace bench
