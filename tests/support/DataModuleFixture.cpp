#include "support/DataModuleFixture.h"

#include "dbsetup/Schema.h"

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
    if (engine() == DbEngine::Postgres)
        exec(QStringLiteral("CREATE OR REPLACE FUNCTION \"GetDateTime\"() RETURNS TIMESTAMP(3) WITHOUT TIME ZONE "
                            "LANGUAGE sql STABLE AS $$ SELECT TIMESTAMP '%1' $$")
                 .arg(db::dateTimeText(t)));
}

QVariant DataModuleTest::scalar(const QString& sql, const QVariantList& values)
{
    DbQuery query(data(), sql);
    for (const QVariant& v : values)
        query.bind(v);
    query.exec();
    return query.next() ? query.value(0) : QVariant();
}
