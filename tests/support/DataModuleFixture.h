#pragma once

#include "support/DbFixture.h"
#include "support/Fakes.h"
#include "data/dmCVNMain.h"

#include <memory>

// A data module connected to this case's fresh data and system databases
// (the suite's tables, no rows), installed as DataModuleMain.
class DataModuleTest : public DbTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    TDataModuleMain& dm() { return *m_module; }
    Database data() { return Database(DbConnection::Data); }
    Database system() { return Database(DbConnection::System); }
    // Runs one statement with bound values on the data database.
    void exec(const QString& sql, const QVariantList& values = {}) { data().execute(sql, values); }
    // Sets the test's clock and the server's to t: the embedded server reads
    // the program's clock; this case's PostgreSQL database gets a
    // "GetDateTime" that answers t.
    void setServerTime(FakeClock& clock, const QDateTime& t);
    // The first column of the first row, or an invalid value when there is none.
    QVariant scalar(const QString& sql, const QVariantList& values = {});

private:
    std::unique_ptr<TDataModuleMain> m_module;
};
