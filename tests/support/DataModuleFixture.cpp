#include "DataModuleFixture.h"

#include "Schema.h"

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

QVariant DataModuleTest::scalar(const QString& sql, const QVariantList& values)
{
    DbQuery query(data(), sql);
    for (const QVariant& v : values)
        query.bind(v);
    query.exec();
    return query.next() ? query.value(0) : QVariant();
}
