// The clock-in and clock-out road without dialogs (a recording screen
// answers), on SQLite and on PostgreSQL (CVN_TEST_PG, as the tests use), with
// 1,000 and 1,000,000 rows in Hours; beside it the floor: the five
// statements a pair cannot do without, prepared once. BM_RoadOverFloor runs a road pair and a floor pair by turns and
// reports road / floor, so a loaded machine slows both alike.

#include "BenchDatabase.h"
#include "data/dmCVNMain.h"
#include "db/DbSession.h"
#include "dbsetup/Schema.h"
#include "support/RecordingScreen.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <map>
#include <memory>

namespace
{

// The days the filled shifts fall on, with their values as the engine stores
// them, so that one statement fills Hours on either engine.
const QString kCreateDays
    = QStringLiteral("CREATE TEMPORARY TABLE \"Bench Day\" (\"N\" INTEGER, \"Day\" %1, \"At\" %2, \"No\" %3)");
// Row N of the days table is what kFillHours joins on through x / 50. For 1,000 rows, x runs 1 to
// 1000, so x / 50 runs 0 to 20, and each of the 21 days inserted below is reached.
const QString kInsertDay
    = QStringLiteral("INSERT INTO \"Bench Day\" (\"N\", \"Day\", \"At\", \"No\") VALUES (?, ?, ?, ?)");
// Closed shifts of fifty other staff members, one row in fifty the measured
// staff member's, spread over the days before the test day.
const QString kFillHours = QStringLiteral(
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
    "INSERT INTO \"Hours\" (\"Staff Code\", \"Time In\", \"Time In Correction\", \"Time Out Correction\", "
    "\"Type\", \"Status\", \"Posted\", \"Minutes\", \"Date Created\", \"Time Out\", \"Business Day\", "
    "\"Cash Tips\", \"Position\") "
    "SELECT CASE WHEN x % 50 = 0 THEN '100' ELSE 'S' || (x % 50) END, d.\"At\", d.\"No\", d.\"No\", 'T', "
    "'Pending', d.\"No\", 480, d.\"At\", d.\"At\", d.\"Day\", 0, 1 FROM c JOIN \"Bench Day\" d ON d.\"N\" = c.x / 50");

// Fills Hours with `rows` closed shifts in one statement. To do that, it first builds a temporary
// table of days whose values are already in the engine's stored form. The temporary table is
// dropped afterwards.
void fillHours(const Database& db, int rows)
{
    const SqlDialect& dialect = db.dialect();
    // Column types come from the dialect, so the Day, At and No values match the Hours columns
    // they are copied into on either engine.
    db.execute(kCreateDays.arg(dialect.columnType(DbFieldKind::Date), dialect.columnType(DbFieldKind::DateTime),
        dialect.columnType(DbFieldKind::Boolean)));
    {
        WriteTransaction tx(db);
        // The loop runs to rows / 50 inclusive because the last x equals rows. For example, x =
        // 1000 gives N = 20, which needs a day of its own.
        for (int n = 0; n <= rows / 50; ++n) {
            // Day n is 2025-03-02 minus n days. Every filled shift therefore falls before the
            // business day 2025-03-03 that the road and the floor write on.
            const QDate day = QDate(2025, 3, 2).addDays(-n);
            DbQuery insert(db, kInsertDay);
            // The values are bound in the order N, Day, At, No. At is midnight of the day, and No
            // is the false that fills the correction and Posted columns.
            insert.bind(n).bind(day).bind(db::naive(day)).bind(false).exec();
        }
        tx.commit();
    }
    // This inserts exactly `rows` Hours rows. Rows with x % 50 = 0 go to staff member '100', the
    // one the PIN 1234 finds. Every row gets a Time Out, so none is left open for the clock-in to
    // find.
    db.execute(kFillHours.arg(rows));
    db.execute(QStringLiteral("DROP TABLE \"Bench Day\""));
    // Gathers statistics after the bulk insert, so queries on the filled table are planned with
    // its real size.
    db.execute(QStringLiteral("ANALYZE"));
}

// Opens (creating on first use) the restaurant of an engine and size as the
// data module's database.
bool openRestaurant(DbEngine engine, int rows, std::string& why)
{
    // The fill lambda runs only the first time an engine and size are opened in the process. Later
    // benchmarks of the same pair reuse the rows already written.
    return bench::openDataDatabase(
        QStringLiteral("cvn_bench_"), engine, rows,
        [](const Database& db, int n) {
            // Password '1234' is the PIN that every clock press and floor run uses. Security Group
            // 1 is the group inserted next.
            db.execute(QStringLiteral("INSERT INTO \"Staff\" (\"Code\", \"Password\", \"First Name\", \"Last Name\", "
                                      "\"Security Group\", \"Status\", \"Title\") VALUES "
                                      "('100', '1234', 'Maria', 'Lopez', 1, 'Full Time', 'Manager')"));
            db.execute(QStringLiteral("INSERT INTO \"Groups\" (\"Number\", \"Description\") VALUES (1, 'Admin')"));
            db.execute(QStringLiteral("INSERT INTO \"ProgramOptions\" (\"Property\", \"Value\") VALUES "
                                      "('Early Clock In Allowance', '10'), ('Late Clock Out Allowance', '15')"));
            fillHours(db, n);
        },
        why);
}

// Closes only the connection. The database stays in openDataDatabase's map, so the next benchmark
// with the same arguments reopens it without filling it again.
void closeRestaurant()
{
    Database::close(DbConnection::Data);
}

// Each iteration clocks staff member 100 in and then out. The out closes the row the in opened, so
// the next iteration again starts with no open row, while Hours grows by one row per iteration.
void BM_ClockRoad(benchmark::State& state)
{
    const DbEngine engine = DbEngine(state.range(0));
    std::string why;
    if (!openRestaurant(engine, int(state.range(1)), why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    TDataModuleMain module;
    // The global points at this module while the entries run. It is set back to nullptr before the
    // module goes out of scope.
    DataModuleMain = &module;
    RecordingScreen screen;
    ClockSession session;
    // The business day is the day after the last filled day.
    session.FCurrentBusinessDay = QDate(2025, 3, 3);
    session.FBreakMinutes = 15;
    ClockEntries entries(screen, session, module, Database(DbConnection::Data), sessionDay(session));
    // Joins the messages the recording screen collected, so a refusal reports why it was refused.
    auto errors = [&] { return screen.errors.join(u' ').toStdString(); };
    for (auto _ : state) {
        // The PIN is set before each of the two calls, so each press reads it from the session on
        // its own.
        session.FPassword = QStringLiteral("1234");
        if (!entries.ClockInOut(true, false, false, false, false))
            state.SkipWithError(("clock-in refused: " + errors()).c_str());
        session.FPassword = QStringLiteral("1234");
        if (!entries.ClockInOut(false, true, false, false, true))
            state.SkipWithError(("clock-out refused: " + errors()).c_str());
    }
    DataModuleMain = nullptr;
    closeRestaurant();
}

// The least a clock-in and clock-out pair takes: the staff member by PIN,
// the open row (none), the insert; the open row, the update. Each prepared
// once and run on its own, without the road's checks.
class FloorPair
{
public:
    // All four statements use the one data connection. High precision keeps numeric columns from
    // being read as doubles. The && chain stops preparing at the first failure and leaves m_ok
    // false.
    explicit FloorPair(const Database& db)
        : m_db(db), m_staff(db.handle()), m_open(db.handle()), m_insert(db.handle()), m_close(db.handle())
    {
        for (QSqlQuery* q : { &m_staff, &m_open, &m_insert, &m_close })
            q->setNumericalPrecisionPolicy(QSql::HighPrecision);
        m_ok = m_staff.prepare(QStringLiteral("SELECT \"Code\", \"First Name\", \"Last Name\", \"Status\", "
                                              "\"Security Group\", \"Title\", \"Title 2\", \"Title 3\" FROM "
                                              "\"Staff\" WHERE \"Password\" = ? ORDER BY \"Code\" LIMIT 1"))
            && m_open.prepare(QStringLiteral("SELECT \"Number\" FROM \"Hours\" WHERE \"Staff Code\" = ? "
                                             "AND \"Time Out\" IS NULL ORDER BY \"Number\""))
            && m_insert.prepare(QStringLiteral(
                "INSERT INTO \"Hours\" (\"Staff Code\", \"Time In\", \"Time In Correction\", \"Time Out "
                "Correction\", \"Type\", \"Status\", \"Posted\", \"Minutes\", \"Date Created\", \"Date "
                "Modified\", \"Business Day\", \"Position\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"))
            && m_close.prepare(QStringLiteral("UPDATE \"Hours\" SET \"Time Out\" = ?, \"Minutes\" = ?, \"Cash "
                                              "Tips\" = ?, \"Date Modified\" = ? WHERE \"Number\" = ? AND "
                                              "\"Time Out\" IS NULL"));
    }

    // False with the reason when a statement failed.
    bool run(std::string& why)
    {
        if (!m_ok) {
            why = "the floor's statements did not prepare";
            return false;
        }
        const SqlDialect& dialect = m_db.dialect();
        // The dialect's own false value, used for both correction columns and Posted.
        const QVariant no = dialect.boolValue(false);
        // One fixed moment, 2025-03-03 09:00, serves as time in, time out, created and modified.
        // That is why the close writes 0 minutes.
        const QString now = db::dateTimeText(db::naive(QDate(2025, 3, 3), QTime(9, 0)));
        const QString day = db::dateText(QDate(2025, 3, 3));
        m_staff.bindValue(0, QStringLiteral("1234"));
        // Fails when the PIN query cannot run or when no staff row has password 1234.
        if (!m_staff.exec() || !m_staff.next())
            return fail(m_staff, why);
        const QString code = m_staff.value(0).toString();
        // Releases the result set so the same prepared statement can run again on the next call.
        m_staff.finish();
        // A row already open at this point means an earlier pair did not close its row, and the
        // run fails.
        if (!openRow(code).isNull())
            return fail(m_open, why);
        // Twelve values, in the order of the insert's twelve columns.
        const QVariantList values
            = { code, now, no, no, QStringLiteral("T"), QStringLiteral("Pending"), no, 0, now, now, day, 1 };
        for (int i = 0; i < values.size(); ++i)
            m_insert.bindValue(i, values[i]);
        if (!m_insert.exec())
            return fail(m_insert, why);
        // The new row's Number is found again through the open-row query. ORDER BY Number makes
        // that query take the lowest open row.
        const QVariant number = openRow(code);
        const QVariantList close = { now, 0, dialect.moneyValue(Money()), now, number };
        for (int i = 0; i < close.size(); ++i)
            m_close.bindValue(i, close[i]);
        // Time Out IS NULL in the update makes a second close of the same row affect 0 rows. That
        // case, like a missing Number, fails the run.
        if (number.isNull() || !m_close.exec() || m_close.numRowsAffected() != 1)
            return fail(m_close, why);
        return true;
    }

private:
    // Returns a null QVariant when the query fails or finds no open row. Callers treat null as
    // "none open".
    QVariant openRow(const QString& code)
    {
        m_open.bindValue(0, code);
        QVariant number;
        if (m_open.exec() && m_open.next())
            number = m_open.value(0);
        m_open.finish();
        return number;
    }
    static bool fail(const QSqlQuery& q, std::string& why)
    {
        why = "floor: " + q.lastError().text().toStdString();
        return false;
    }

    // Kept for the dialect's boolean and money values.
    Database m_db;
    QSqlQuery m_staff;
    QSqlQuery m_open;
    QSqlQuery m_insert;
    QSqlQuery m_close;
    bool m_ok = false;
};

void BM_Floor(benchmark::State& state)
{
    std::string why;
    if (!openRestaurant(DbEngine(state.range(0)), int(state.range(1)), why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    {
        // The inner scope destroys the FloorPair's queries before closeRestaurant closes the
        // connection they run on.
        FloorPair floor { Database(DbConnection::Data) };
        for (auto _ : state) {
            if (!floor.run(why)) {
                state.SkipWithError(why.c_str());
                break;
            }
        }
    }
    closeRestaurant();
}

// A road pair and a floor pair by turns; reports each one's time per pair
// and their ratio.
void BM_RoadOverFloor(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    std::string why;
    if (!openRestaurant(DbEngine(state.range(0)), int(state.range(1)), why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    TDataModuleMain module;
    DataModuleMain = &module;
    {
        RecordingScreen screen;
        ClockSession session;
        session.FCurrentBusinessDay = QDate(2025, 3, 3);
        session.FBreakMinutes = 15;
        ClockEntries entries(screen, session, module, Database(DbConnection::Data), sessionDay(session));
        FloorPair floor { Database(DbConnection::Data) };
        // Sums over all iterations: road holds the clock-in/out pairs, bare holds the floor runs.
        Clock::duration road {};
        Clock::duration bare {};
        for (auto _ : state) {
            const auto start = Clock::now();
            session.FPassword = QStringLiteral("1234");
            const bool in = entries.ClockInOut(true, false, false, false, false);
            session.FPassword = QStringLiteral("1234");
            const bool out = entries.ClockInOut(false, true, false, false, true);
            // One timestamp between the two halves splits each iteration. Because the road and the
            // floor are timed back to back, load on the machine falls on both alike.
            const auto middle = Clock::now();
            const bool floorRan = floor.run(why);
            road += middle - start;
            bare += Clock::now() - middle;
            if (!in || !out || !floorRan) {
                state.SkipWithError(!floorRan ? why.c_str() : "the road refused an entry");
                break;
            }
        }
        // Clamped to 1 so a run skipped before any iteration does not divide by zero. For example,
        // 300 ms of road and 100 ms of floor over 100 iterations give road_ms 3, floor_ms 1 and
        // road/floor 3.
        const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
        const double roadMs = std::chrono::duration<double, std::milli>(road).count() / n;
        const double floorMs = std::chrono::duration<double, std::milli>(bare).count() / n;
        state.counters["road_ms"] = roadMs;
        state.counters["floor_ms"] = floorMs;
        // A floor time of zero reports a ratio of 0 rather than dividing.
        state.counters["road/floor"] = floorMs > 0 ? roadMs / floorMs : 0;
    }
    DataModuleMain = nullptr;
    closeRestaurant();
}

// Registers four argument pairs: SQLite and PostgreSQL, each at 1,000 and 1,000,000 rows. The
// PostgreSQL pairs skip when CVN_TEST_PG is unset.
void applySizes(benchmark::internal::Benchmark* b)
{
    for (int engine : { int(DbEngine::Sqlite), int(DbEngine::Postgres) })
        for (int rows : { 1000, 1000000 })
            b->Args({ engine, rows });
    b->ArgNames({ "engine", "rows" })->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ClockRoad)->Apply(applySizes);
BENCHMARK(BM_Floor)->Apply(applySizes);
BENCHMARK(BM_RoadOverFloor)->Apply(applySizes);

} // namespace
