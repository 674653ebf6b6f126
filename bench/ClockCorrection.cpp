// Opening the clock correction for one staff member (the pay period, the
// break option, the staff list of the period and the staff member's record
// list), on SQLite and on PostgreSQL (CVN_TEST_PG), with the same two weeks
// of shifts in the pay period above 1,000 and above 1,000,000 older Hours
// rows. The pay period's queries run on indexes, so the two sizes should
// take nearly the same time.

#include "BenchDatabase.h"
#include "data/dmCVNMain.h"
#include "dbsetup/Schema.h"
#include "timeclock/ClockCorrectionModel.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace
{

constexpr int kStaff = 50;
const QDate kPeriodStart(2025, 3, 3);
const QDate kToday(2025, 3, 16);

QString staffCode(int n)
{
    return n == 0 ? QStringLiteral("100") : QStringLiteral("S%1").arg(n);
}

// History: closed shifts of every staff member, kStaff a day, on the days
// before the pay period, written as the engine stores them.
const QString kFillHistory = QStringLiteral(
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
    "INSERT INTO \"Hours\" (\"Staff Code\", \"Time In\", \"Time Out\", \"Type\", \"Status\", \"Minutes\", "
    "\"Business Day\", \"Position\") "
    "SELECT CASE WHEN x % 50 = 0 THEN '100' ELSE 'S' || (x % 50) END, d.\"At\", d.\"At\", 'T', 'Pending', 480, "
    "d.\"Day\", 1 FROM c JOIN \"Bench Day\" d ON d.\"N\" = c.x / 50");

void fill(const Database& db, int rows)
{
    const SqlDialect& dialect = db.dialect();
    db.execute(QStringLiteral("CREATE TEMPORARY TABLE \"Bench Day\" (\"N\" INTEGER, \"Day\" %1, \"At\" %2)")
                   .arg(dialect.columnType(DbFieldKind::Date), dialect.columnType(DbFieldKind::DateTime)));
    WriteTransaction tx(db);
    for (int n = 0; n < kStaff; ++n)
        db.execute(QStringLiteral("INSERT INTO \"Staff\" (\"Code\", \"First Name\", \"Last Name\", \"Status\") "
                                  "VALUES (?, ?, ?, 'Full Time')"),
            { staffCode(n), QStringLiteral("First %1").arg(n), QStringLiteral("Last %1").arg(n, 2, 10, QChar(u'0')) });
    for (int n = 0; n <= rows / kStaff; ++n) {
        const QDate day = kPeriodStart.addDays(-1 - n);
        db.execute(QStringLiteral("INSERT INTO \"Bench Day\" (\"N\", \"Day\", \"At\") VALUES (?, ?, ?)"),
            { n, db::dateText(day), db::dateTimeText(db::naive(day, QTime(9, 0))) });
    }
    // The pay period: a shift and a break a day for every staff member.
    for (QDate day = kPeriodStart; day <= kToday; day = day.addDays(1)) {
        for (int n = 0; n < kStaff; ++n) {
            for (const auto& [type, from, to] :
                { std::tuple { "T", QTime(9, 0), QTime(17, 0) }, std::tuple { "B", QTime(12, 0), QTime(12, 30) } }) {
                DbQuery insert(db,
                    QStringLiteral("INSERT INTO \"Hours\" (\"Staff Code\", \"Time In\", \"Time Out\", \"Type\", "
                                   "\"Status\", \"Minutes\", \"Business Day\", \"Position\") "
                                   "VALUES (?, ?, ?, ?, 'Pending', ?, ?, 1)"));
                insert.bind(staffCode(n)).bind(db::naive(day, from)).bind(db::naive(day, to)).bind(type);
                insert.bind(from.secsTo(to) / 60).bind(day).exec();
            }
        }
    }
    tx.commit();
    db.execute(kFillHistory.arg(rows));
    db.execute(QStringLiteral("DROP TABLE \"Bench Day\""));
    db.execute(QStringLiteral("INSERT INTO \"ProgramOptions\" (\"Property\", \"Value\") VALUES ('Pay Period Start', "
                              "?), ('Break Minutes', '30')"),
        { QString::number(dateTimeToDayCount(db::naive(kPeriodStart)), 'f', 0) });
    db.execute(QStringLiteral("ANALYZE"));
}

// Prints each engine's plan of the two period queries once, so a run shows
// that they stay on the Hours indexes.
void printPlans(const Database& db)
{
    const bool sqlite = db.dialect().isEmbedded();
    const QString explain = sqlite ? QStringLiteral("EXPLAIN QUERY PLAN ") : QStringLiteral("EXPLAIN ");
    const QString start = db::dateTimeText(db::naive(kPeriodStart));
    const QString end = db::dateTimeText(db::naive(kToday.addDays(1)));
    const QStringList queries = {
        QStringLiteral("SELECT DISTINCT t1.\"Code\", RTRIM(COALESCE(t1.\"Last Name\", '')) || ', ' || "
                       "COALESCE(t1.\"First Name\", '') AS \"Full Name\" FROM \"Staff\" t1, \"Hours\" t2 WHERE "
                       "t1.\"Code\" = t2.\"Staff Code\" AND t2.\"Time In\" >= ? AND t2.\"Time In\" < ? ORDER BY "
                       "\"Full Name\""),
        QStringLiteral("SELECT \"Number\" FROM \"Hours\" WHERE \"Staff Code\" = '100' AND \"Time In\" >= ? "
                       "AND \"Time In\" < ? ORDER BY \"Time In\""),
    };
    for (const QString& sql : queries) {
        // PostgreSQL prepares no EXPLAIN, so the benchmark's own two dates
        // are written into the text of this one diagnostic statement.
        QSqlQuery plan(db.handle());
        if (!plan.exec(explain
                + QString(sql)
                      .replace(sql.indexOf(u'?'), 1, QStringLiteral("'%1'"))
                      .replace(u'?', QStringLiteral("'%2'"))
                      .arg(start, end)))
            fprintf(stderr, "no plan: %s\n", qPrintable(plan.lastError().text()));
        QStringList lines;
        while (plan.next())
            lines << plan.value(sqlite ? 3 : 0).toString();
        fprintf(stderr, "%s plan:\n  %s\n", qPrintable(db.dialect().name()),
            qPrintable(lines.join(QStringLiteral("\n  "))));
    }
}

bool openRestaurant(DbEngine engine, int rows, std::string& why)
{
    return bench::openDataDatabase(
        QStringLiteral("cvn_bench_correction_"), engine, rows,
        [](const Database& db, int n) {
            fill(db, n);
            printPlans(db);
        },
        why);
}

// What opening the dialog reads: the period, the break length, the staff
// list, and the first staff member's records with their totals.
void BM_OpenCorrection(benchmark::State& state)
{
    std::string why;
    if (!openRestaurant(DbEngine(state.range(0)), int(state.range(1)), why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    {
        TDataModuleMain module;
        ClockCorrectionModel model(module, Database(DbConnection::Data));
        for (auto _ : state) {
            const std::optional<PayPeriod> period = currentPayPeriod(module, kToday);
            const int breakMinutes = module.GetAppOptionInteger(QStringLiteral("Break Minutes"));
            const QList<StaffInPeriod> staff = model.staffInPeriod(*period);
            const HoursList list
                = ClockCorrectionModel::buildList(model.staffRecords(staff.first().code, *period), breakMinutes, -1);
            if (staff.size() != kStaff || list.lines.size() != 3 * (kPeriodStart.daysTo(kToday) + 1)) {
                state.SkipWithError("the period did not read back as filled");
                break;
            }
            benchmark::DoNotOptimize(list.totalMinutes);
        }
    }
    Database::close(DbConnection::Data);
}

BENCHMARK(BM_OpenCorrection)
    ->ArgsProduct({ { int(DbEngine::Sqlite), int(DbEngine::Postgres) }, { 1000, 1000000 } })
    ->ArgNames({ "engine", "rows" })
    ->Unit(benchmark::kMillisecond);

} // namespace
