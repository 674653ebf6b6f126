#include "dbsetup/DemoData.h"
#include "dbsetup/TimeReceiptTemplate.h"
#include "format/DateTimeFormat.h"
#include "format/FormatSettings.h"
#include "reports/ReportCore.h"
#include "reports/ReportParam.h"
#include "support/DataModuleTest.h"
#include "support/Fakes.h"
#include "support/PdfText.h"

#include <QLocale>
#include <QTemporaryDir>

namespace
{

class DemoReceiptTest : public DataModuleTest
{
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        initFormatSettings(QLocale(QStringLiteral("en_US")));
        // The server stamps the stored template with its own time.
        for (const Database& db : { data(), system() })
            stubServerClock(db, clock.now());
    }

    int reportRows()
    {
        DbQuery count(system(), QStringLiteral("SELECT COUNT(*) FROM \"ReportItem\""));
        count.exec().next();
        return int(count.integer(0));
    }

    FakeClock clock { db::naive(QDate(2025, 3, 5), QTime(10, 0)) };
    FakeMessages messages;
};

TEST_P(DemoReceiptTest, DemoStoresTheTimeReceiptOnceAndItPrintsForADemoShift)
{
    loadDemoData(data(), system(), clock.now().date());
    const int number = dm().GetAppOptionInteger(QStringLiteral("Time Receipt Template"));
    ASSERT_GT(number, 0);
    DbQuery item(system(),
        QStringLiteral("SELECT \"Folder Number\", \"Name\", \"Item Type\", \"Size\", \"Template\", \"Date Created\" "
                       "FROM \"ReportItem\" WHERE \"Number\" = ?"));
    item.bind(number).exec();
    ASSERT_TRUE(item.next());
    EXPECT_EQ(item.integer(0), 1);
    EXPECT_EQ(item.text(1), kTimeReceiptName);
    EXPECT_EQ(item.integer(2), 1);
    EXPECT_EQ(item.integer(3), timeReceiptTemplate().toUtf8().size());
    EXPECT_EQ(item.text(4), timeReceiptTemplate());
    EXPECT_EQ(item.dateTime(5), clock.now());

    loadDemoData(data(), system(), clock.now().date());
    EXPECT_EQ(reportRows(), 1);
    EXPECT_EQ(dm().GetAppOptionInteger(QStringLiteral("Time Receipt Template")), number);

    // James Carter (101) closes a shift on Monday of the demo's pay period.
    const QDate monday(2025, 3, 3);
    insertShift({ QStringLiteral("101"), QStringLiteral("T"), monday, db::naive(monday, QTime(16, 0)),
        db::naive(monday, QTime(23, 0)), 420, Money::fromCents(1800) });

    TReportParam params;
    params.AddCriteria(QStringLiteral("Staff"), QStringLiteral("Code"), QStringLiteral("Staff Code"), ctEqual,
        QStringLiteral("101"), false);
    params.AddCriteria(QStringLiteral("Hours"), QStringLiteral("Business Day"), QStringLiteral("Business Day"),
        ctBetween,
        formatDateTime(QStringLiteral("ddddd"), dm().GetAppOptionDateTime(QStringLiteral("Pay Period Start"))) + u','
            + formatDateTime(QStringLiteral("ddddd"), dm().GetAppOptionDateTime(QStringLiteral("Pay Period End"))),
        false);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("demo.pdf"));
    EXPECT_TRUE(PrintReportByID(number, pdf, &params));
    const QString printed = pdfText(pdf).simplified();
    for (const char* expected : { "James Carter", "Staff code 101", "Pay period 3/3/25 - 3/16/25",
             "Mon 3/3 4:00 pm 11:00 pm 7.00 18.00", "Total hours 7.00", "Total cash tips $18.00" })
        EXPECT_TRUE(printed.contains(QString::fromUtf8(expected))) << expected << " in " << printed.toStdString();
    EXPECT_TRUE(messages.shown.isEmpty());
}

CVN_DB_TEST_SUITE(DemoReceiptTest);

} // namespace
