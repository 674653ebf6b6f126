#include "support/DataModuleTest.h"

#include "dbsetup/Schema.h"

#include <QSqlDatabase>

namespace
{

// Held by the session that takes it, as CREATE DATABASE runs outside a
// transaction; the key is this helper's own.
const QString kTakeTurn = QStringLiteral("SELECT pg_advisory_lock(?)");
const QString kEndTurn = QStringLiteral("SELECT pg_advisory_unlock(?)");
constexpr qint64 kNamedDatabasesLock = 0x43564e4442; // "CVNDB"
const QString kDatabaseExists = QStringLiteral("SELECT 1 FROM \"pg_database\" WHERE \"datname\" = ?");

} // namespace

void ensureNamedDatabases(const DbServer& pg)
{
    const QString admin = QStringLiteral("named-databases");
    {
        Database server = Database::open(pg, QStringLiteral("postgres"), admin);
        DbQuery(server, kTakeTurn).bind(kNamedDatabasesLock).exec();
        for (const auto& [name, role] :
            { std::pair { "CVN Data", DbRole::Data }, { "CVN System Data", DbRole::System } }) {
            const QString remote = QString::fromUtf8(name);
            DbQuery exists(server, kDatabaseExists);
            exists.bind(remote).exec();
            if (!exists.next())
                server.execute(QStringLiteral("CREATE DATABASE %1").arg(quoteIdentifier(remote)));
            createSchema(Database::open(pg, remote, QStringLiteral("named-setup")), role);
            Database::close(QStringLiteral("named-setup"));
        }
        DbQuery(server, kEndTurn).bind(kNamedDatabasesLock).exec();
    }
    Database::close(admin);
}

void DataModuleTest::SetUp()
{
    DbTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    createSchema(openDatabase(DbConnection::Data, QStringLiteral("data")), DbRole::Data);
    createSchema(openDatabase(DbConnection::System, QStringLiteral("system")), DbRole::System);
    m_module = std::make_unique<TDataModuleMain>();
    DataModuleMain = m_module.get();
}

void DataModuleTest::TearDown()
{
    m_module.reset();
    DataModuleMain = nullptr;
    DbTest::TearDown();
}

void DataModuleTest::setServerTime(FakeClock& clock, const QDateTime& t)
{
    clock.set(t);
    stubServerClock(data(), t);
}

QVariant DataModuleTest::scalar(const QString& sql, const QVariantList& values)
{
    DbQuery query(data(), sql);
    for (const QVariant& v : values)
        query.bind(v);
    query.exec();
    return query.next() ? query.value(0) : QVariant();
}

void DataModuleTest::insertStaff(const StaffRow& row)
{
    DbQuery insert(data(),
        QStringLiteral("INSERT INTO \"Staff\" (\"Code\", \"Password\", \"Security Group\", \"Status\", "
                       "\"First Name\", \"Last Name\", \"Title\", \"Title 2\", \"Title 3\") "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const QVariant& v : { row.code, row.password, row.group, row.status, row.firstName, row.lastName, row.title,
             row.title2, row.title3 }) {
        if (v.isValid())
            insert.bind(v);
        else
            insert.bindNull();
    }
    insert.exec();
}

void DataModuleTest::insertShift(const ShiftRow& row)
{
    DbQuery insert(data(),
        QStringLiteral("INSERT INTO \"Hours\" (\"Staff Code\", \"Type\", \"Business Day\", \"Time In\", "
                       "\"Time Out\", \"Minutes\", \"Cash Tips\") VALUES (?, ?, ?, ?, ?, ?, ?)"));
    insert.bind(row.staffCode).bind(row.type).bind(row.businessDay).bind(row.timeIn).bind(row.timeOut);
    insert.bind(row.minutes).bind(row.cashTips).exec();
}

void DataModuleTest::putOption(const QString& key, const QString& value)
{
    exec(QStringLiteral("DELETE FROM \"ProgramOptions\" WHERE \"Property\" = ?"), { key });
    exec(QStringLiteral("INSERT INTO \"ProgramOptions\" (\"Property\", \"Value\") VALUES (?, ?)"), { key, value });
}

int DataModuleTest::openRows(const char* staffCode)
{
    return scalar(QStringLiteral("SELECT COUNT(*) FROM \"Hours\" WHERE \"Staff Code\" = ? AND \"Time Out\" IS NULL"),
        { QString::fromUtf8(staffCode) })
        .toInt();
}

void DataModuleTest::endProgramConnections()
{
    if (engine() == DbEngine::Sqlite) {
        for (const QString& name : { DbConnection::Data, DbConnection::System })
            QSqlDatabase::database(name, false).close();
        return;
    }
    DbQuery kill(openDatabase(QStringLiteral("killer"), QStringLiteral("killer")),
        QStringLiteral("SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE datname IN (?, ?)"));
    kill.bind(remoteName(QStringLiteral("data"))).bind(remoteName(QStringLiteral("system"))).exec();
    int ended = 0;
    while (kill.next())
        ended += kill.boolean(0) ? 1 : 0;
    ASSERT_GT(ended, 0);
}
