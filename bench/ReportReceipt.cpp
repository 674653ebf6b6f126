// The time receipt of one staff member with two weeks of shifts, on the
// embedded database: the whole print by number into a PDF file, and its two
// halves (reading and laying out; drawing the laid-out page).

#include "data/dmCVNMain.h"
#include "db/DbTypes.h"
#include "dbsetup/Schema.h"
#include "dbsetup/TimeReceiptTemplate.h"
#include "format/DateTimeFormat.h"
#include "format/FormatSettings.h"
#include "reports/ReportCore.h"
#include "reports/ReportParam.h"

#include <QApplication>
#include <QLocale>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace
{

// Set up once, on first use through fixture(). It holds one staff member's two weeks of shifts,
// the receipt template stored as a report, and the criteria that select them.
class ReceiptFixture
{
public:
    ReceiptFixture()
    {
        // Must happen before the QApplication below is created, because the platform is chosen
        // then.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "bench_ReportReceipt";
        static char* argv[] = { name, nullptr };
        // Lives until the process ends: Qt's own statics go before a static application could.
        new QApplication(argc, argv);
        // Set before formatDateTime builds the criteria dates below.
        initFormatSettings(QLocale(QStringLiteral("en_US")));

        DbServer server;
        server.dataFolder = m_dir.path();
        const Database data = Database::open(server, QStringLiteral("CVN Data"), DbConnection::Data);
        const Database system = Database::open(server, QStringLiteral("CVN System Data"), DbConnection::System);
        createSchema(data, DbRole::Data);
        createSchema(system, DbRole::System);
        // Created after the schema exists. The global DataModuleMain points at it for every
        // benchmark, which reads DatabaseApp through it.
        m_module = std::make_unique<TDataModuleMain>();
        DataModuleMain = m_module.get();

        data.execute(QStringLiteral("INSERT INTO \"Staff\" (\"Code\", \"First Name\", \"Last Name\") VALUES (?, ?, ?)"),
            { QStringLiteral("1234"), QStringLiteral("Maria"), QStringLiteral("Lopez") });
        const QDate start(2025, 3, 1);
        // Fourteen shifts starting 2025-03-01, each from 16:00 to 23:15, which is 435 minutes.
        // Tips are 1250 cents plus 37 per day, so day 13 gets 1731 cents.
        for (int d = 0; d < 14; ++d) {
            const QDate day = start.addDays(d);
            DbQuery insert(data,
                QStringLiteral("INSERT INTO \"Hours\" (\"Staff Code\", \"Type\", \"Business Day\", \"Time In\", "
                               "\"Time Out\", \"Minutes\", \"Cash Tips\") VALUES (?, ?, ?, ?, ?, ?, ?)"));
            insert.bind("1234").bind("T").bind(day).bind(db::naive(day, QTime(16, 0)));
            insert.bind(db::naive(day, QTime(23, 15))).bind(435).bind(Money::fromCents(1250 + d * 37)).exec();
        }
        DbQuery report(system,
            QStringLiteral("INSERT INTO \"ReportItem\" (\"Folder Number\", \"Name\", \"Item Type\", \"Template\") "
                           "VALUES (?, ?, ?, ?) RETURNING \"Number\""));
        // next() moves onto the RETURNING row before integer(0) reads the new report's Number.
        report.bind(1).bind(kTimeReceiptName).bind(1).bind(timeReceiptTemplate()).exec();
        report.next();
        reportNumber = int(report.integer(0));

        // Two criteria: Staff Code 1234, and Business Day between the first and the fourteenth
        // day, given as two formatted dates joined by a comma.
        params.AddCriteria(QStringLiteral("Staff"), QStringLiteral("Code"), QStringLiteral("Staff Code"), ctEqual,
            QStringLiteral("1234"), false);
        params.AddCriteria(QStringLiteral("Hours"), QStringLiteral("Business Day"), QStringLiteral("Business Day"),
            ctBetween,
            formatDateTime(QStringLiteral("ddddd"), db::naive(start)) + u','
                + formatDateTime(QStringLiteral("ddddd"), db::naive(start.addDays(13))),
            false);
        // Every print writes this one file inside the temporary folder, replacing the last one.
        pdf = m_dir.filePath(QStringLiteral("receipt.pdf"));
    }

    int reportNumber = 0;
    TReportParam params;
    QString pdf;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TDataModuleMain> m_module;
};

ReceiptFixture& fixture()
{
    static ReceiptFixture f;
    return f;
}

void BM_PrintTimeReceiptToPdf(benchmark::State& state)
{
    ReceiptFixture& f = fixture();
    for (auto _ : state) {
        if (!PrintReportByID(f.reportNumber, f.pdf, &f.params))
            state.SkipWithError("the receipt did not print");
    }
}
BENCHMARK(BM_PrintTimeReceiptToPdf)->Unit(benchmark::kMillisecond);

void BM_ReadAndLayOutTimeReceipt(benchmark::State& state)
{
    ReceiptFixture& f = fixture();
    for (auto _ : state) {
        // A new engine each iteration, so loading the template, applying the criteria and
        // generating are all measured.
        ReportEngine engine;
        engine.setDatabase(DataModuleMain->DatabaseApp);
        engine.loadTemplate(timeReceiptTemplate());
        f.params.CreateSearchCriteria(engine);
        const ReportDocument doc = engine.generate();
        benchmark::DoNotOptimize(doc.pages.size());
    }
}
BENCHMARK(BM_ReadAndLayOutTimeReceipt)->Unit(benchmark::kMillisecond);

void BM_DrawTimeReceiptPage(benchmark::State& state)
{
    ReceiptFixture& f = fixture();
    // Generated once before the loop, so only drawing the laid-out document to PDF is timed.
    ReportEngine engine;
    engine.setDatabase(DataModuleMain->DatabaseApp);
    engine.loadTemplate(timeReceiptTemplate());
    f.params.CreateSearchCriteria(engine);
    const ReportDocument doc = engine.generate();
    for (auto _ : state)
        printReportDocument(doc, ReportOutput::pdfFile(f.pdf), kTimeReceiptName);
}
BENCHMARK(BM_DrawTimeReceiptPage)->Unit(benchmark::kMillisecond);

} // namespace
