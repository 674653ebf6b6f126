#pragma once

#include "data/dmCVNMain.h"
#include "format/Money.h"
#include "support/ConfigFolder.h"
#include "support/DbTest.h"
#include "support/Fakes.h"

#include <QDate>
#include <QDateTime>
#include <memory>
#include <optional>

// A row of "Staff"; a field left out is NULL.
struct StaffRow {
    // Each field defaults to NULL, so a row names only the fields it needs.
    QVariant code {}, password {}, group {}, status {}, firstName {}, lastName {}, title {}, title2 {}, title3 {};
};

// A finished shift in "Hours".
struct ShiftRow {
    QString staffCode;
    QString type;
    QDate businessDay;
    QDateTime timeIn, timeOut;
    int minutes = 0;
    Money cashTips;
};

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

    void insertStaff(const StaffRow& row);
    void insertShift(const ShiftRow& row);
    // Stores a program option as the suite does, in place of any row of that key.
    void putOption(const QString& key, const QString& value);
    // How many shifts of the staff member are open (no "Time Out").
    int openRows(const char* staffCode);
    // Ends every connection of the program, as a server restart or an idle
    // cut does: the server ends them from a connection of its own; the
    // files' connections are closed under the program.
    void endProgramConnections();

private:
    std::unique_ptr<TDataModuleMain> m_module;
};

// A workstation: the data module as above, and this case's own config folder
// (its registry key, the program's per-user files) for as long as the case runs.
class WorkstationTest : public DataModuleTest
{
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_config.emplace();
    }
    void TearDown() override
    {
        m_config.reset();
        DataModuleTest::TearDown();
    }
    const ConfigFolder& config() const { return *m_config; }

private:
    std::optional<ConfigFolder> m_config;
};

// The databases the program opens by name ("CVN Data", "CVN System Data") on
// the shared test server, with the suite's tables. Test processes running side
// by side take turns, so none makes one the other is making.
void ensureNamedDatabases(const DbServer& pg);
