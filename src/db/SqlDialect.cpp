#include "db/SqlDialect.h"

#include "db/PostgresDialect.h"
#include "db/SqliteDialect.h"

#include <QSqlDatabase>

namespace
{

// Built on first use, so that no static initialiser elsewhere runs ahead of them.
const SqliteDialect& sqlite()
{
    static const SqliteDialect dialect;
    return dialect;
}

const PostgresDialect& postgres()
{
    static const PostgresDialect dialect;
    return dialect;
}

} // namespace

const SqlDialect& SqlDialect::of(DbEngine engine)
{
    switch (engine) {
    case DbEngine::Sqlite:
        return sqlite();
    case DbEngine::Postgres:
        return postgres();
    }
    return sqlite();
}

const SqlDialect& SqlDialect::of(const QSqlDatabase& connection)
{
    // A connection that is not (or no longer) registered has no driver; it
    // reads as SQLite, as it always has.
    if (connection.driverName() == postgres().driverName())
        return postgres();
    return sqlite();
}

const SqlDialect* SqlDialect::named(const QString& name)
{
    const SqlDialect* const dialects[] = { &sqlite(), &postgres() };
    for (const SqlDialect* dialect : dialects) {
        if (name.compare(dialect->name(), Qt::CaseInsensitive) == 0)
            return dialect;
    }
    return nullptr;
}
