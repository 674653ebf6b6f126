/*
 * Prints stored report templates through PrintReportByID against a test database and reads the
 * resulting PDF's text back. Each test stores a template in the ReportItem table with storeReport
 * and fills Staff and Hours with addStaff and addShift. It then prints to a file in a temporary
 * directory that is also the current directory, so filesWritten shows any output at all. FakeClock
 * fixes the server's time, FakeMessages records the messages shown, and ModalDriver answers the
 * password dialog for rows stored with a scrambled password.
 */
#include "dbsetup/TimeReceiptTemplate.h"
#include "format/DateTimeFormat.h"
#include "format/FormatSettings.h"
#include "reports/ReportCore.h"
#include "reports/ReportParam.h"
#include "reports/ReportPassword.h"
#include "support/DataModuleTest.h"
#include "support/Fakes.h"
#include "support/ModalDriver.h"
#include "support/PdfText.h"
#include "widgets/ErrorHook.h"

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QTemporaryDir>

namespace
{

// A report that prints one word per staff member, for the cases about which template prints.
QString wordReport(const QString& word)
{
    // The detail band repeats once per Staff row, so with one staff member the PDF holds a single
    // line with the word.
    return QStringLiteral("<report pipeline=\"Staff\"><page width=\"80\" height=\"auto\"/><data>"
                          "<pipeline name=\"Staff\" table=\"Staff\"><field name=\"Code\"/></pipeline></data>"
                          "<detail height=\"8\"><text x=\"0\" y=\"0\" width=\"60\" height=\"8\">%1</text></detail>"
                          "</report>")
        .arg(word);
}

class ReportPrintTest : public DataModuleTest
{
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        // When the database setup skipped or failed, the settings below are left as they are.
        if (IsSkipped() || HasFatalFailure())
            return;
        // A month-first workstation as Windows sets up en-US: a four-digit year.
        initFormatSettings(QLocale(QStringLiteral("en_US")));
        // The pattern m/d/yyyy makes the receipt's pay period read "3/1/2025 - 3/14/2025".
        formatSettings().shortDateFormat = QStringLiteral("m/d/yyyy");
        ASSERT_TRUE(m_dir.isValid());
        // Anything written where it should not be would land here.
        QDir::setCurrent(m_dir.path());
    }

    // Folder 1 and item type 1 are fixed. The password defaults to a null QString, and such a
    // report prints without asking, as PrintsTheTemplateOfTheRowItFoundAndAskedThePasswordFor
    // shows. Returns the Number the database assigned, which the print calls take.
    int storeReport(const QString& name, const QString& xml, const QString& scrambledPassword = QString())
    {
        DbQuery insert(system(),
            QStringLiteral("INSERT INTO \"ReportItem\" (\"Folder Number\", \"Name\", \"Item Type\", \"Template\", "
                           "\"Password\") VALUES (?, ?, ?, ?, ?) RETURNING \"Number\""));
        insert.bind(1).bind(name).bind(1).bind(xml).bind(scrambledPassword).exec();
        EXPECT_TRUE(insert.next());
        return int(insert.integer(0));
    }
    void addStaff(const char* code, const char* first, const char* last)
    {
        insertStaff({ .code = QString::fromUtf8(code),
            .firstName = QString::fromUtf8(first),
            .lastName = QString::fromUtf8(last) });
    }
    void addShift(const char* code, const QDate& day, QTime in, QTime out, const char* tips, const char* type = "T")
    {
        const QDateTime timeIn = db::naive(day, in);
        QDateTime timeOut = db::naive(day, out);
        // A time out earlier than the time in means the shift runs past midnight: 22:00 to 2:00 on
        // 14 March ends at 2:00 on 15 March and stores 240 minutes.
        if (timeOut < timeIn)
            timeOut = timeOut.addDays(1);
        Money cash;
        Money::tryParse(QString::fromUtf8(tips), cash);
        insertShift({ QString::fromUtf8(code), QString::fromUtf8(type), day, timeIn, timeOut,
            int(timeIn.secsTo(timeOut) / 60), cash });
    }
    // The time clock's two criteria for a staff member and a pay period.
    static TReportParam receiptCriteria(const QString& code, const QDate& start, const QDate& end)
    {
        TReportParam params;
        // Staff Code must equal the code, and Business Day must lie between start and end; the two
        // dates go in as text made by criteriaDatesText.
        params.AddCriteria(
            QStringLiteral("Staff"), QStringLiteral("Code"), QStringLiteral("Staff Code"), ctEqual, code, false);
        params.AddCriteria(QStringLiteral("Hours"), QStringLiteral("Business Day"), QStringLiteral("Business Day"),
            ctBetween, criteriaDatesText({ start, end }), false);
        return params;
    }
    // Two staff members with shifts on both sides of 1 to 14 March 2025, and a break.
    void twoStaffAroundThePeriod()
    {
        addStaff("1234", "Maria", "Lopez");
        addStaff("5678", "James", "Carter");
        // Around 1 to 14 March: the 28 February and 15 March shifts fall outside the period, the
        // 19:00 to 19:30 row is a break (type B), the 14 March shift crosses midnight, and the
        // 5678 shift belongs to another code.
        addShift("1234", QDate(2025, 2, 28), QTime(9, 0), QTime(17, 0), "5.00");
        addShift("1234", QDate(2025, 3, 1), QTime(9, 0), QTime(17, 0), "12.50");
        addShift("1234", QDate(2025, 3, 7), QTime(16, 0), QTime(23, 30), "20.25");
        addShift("1234", QDate(2025, 3, 7), QTime(19, 0), QTime(19, 30), "0", "B");
        addShift("1234", QDate(2025, 3, 14), QTime(22, 0), QTime(2, 0), "0");
        addShift("1234", QDate(2025, 3, 15), QTime(9, 0), QTime(12, 0), "7.00");
        addShift("5678", QDate(2025, 3, 3), QTime(10, 0), QTime(15, 0), "9.99");
    }

    QString pdfPath(const char* name = "receipt.pdf") const { return m_dir.filePath(QString::fromUtf8(name)); }
    QStringList filesWritten() const { return QDir(m_dir.path()).entryList(QDir::Files); }

    // The PDF's lines with their runs of blanks made single, for comparing.
    static QStringList pdfLines(const QString& path)
    {
        QStringList lines;
        // pdfText's lines, each simplified, with blank lines dropped so layout gaps do not affect
        // comparisons.
        for (const QString& line : pdfText(path).split(u'\n')) {
            const QString simple = line.simplified();
            if (!simple.isEmpty())
                lines << simple;
        }
        return lines;
    }

    // The server's time for these tests; TodayCriterionComparesTheBusinessDayNotTheTime moves it
    // per case with setServerTime.
    FakeClock clock { db::naive(QDate(2025, 3, 14), QTime(15, 30)) };
    FakeMessages messages;
    QTemporaryDir m_dir;
};

TEST_P(ReportPrintTest, TimeReceiptShowsOnlyTheStaffMembersShiftsOfThePeriod)
{
    twoStaffAroundThePeriod();
    const int report = storeReport(kTimeReceiptName, timeReceiptTemplate());
    const TReportParam params = receiptCriteria(QStringLiteral("1234"), QDate(2025, 3, 1), QDate(2025, 3, 14));

    EXPECT_TRUE(PrintReportByID(report, pdfPath(), &params));
    EXPECT_TRUE(messages.shown.isEmpty());
    ASSERT_TRUE(QFile::exists(pdfPath()));
    const QStringList lines = pdfLines(pdfPath());
    // Three shifts remain: 8.00 + 7.50 + 4.00 = 19.50 hours and 12.50 + 20.25 + 0.00 = 32.75 in
    // tips. The break, the shifts before and after the period and the 5678 shift do not print.
    EXPECT_EQ(lines.join(u'\n').toStdString(),
        "TIME RECEIPT\n"
        "Maria Lopez\n"
        "Staff code 1234\n"
        "Pay period 3/1/2025 - 3/14/2025\n"
        "Day In Out Hours Tips\n"
        "Sat 3/1 9:00 am 5:00 pm 8.00 12.50\n"
        "Fri 3/7 4:00 pm 11:30 pm 7.50 20.25\n"
        "Fri 3/14 10:00 pm 2:00 am 4.00 0.00\n"
        "Shifts 3\n"
        "Total hours 19.50\n"
        "Total cash tips $32.75");
}

TEST_P(ReportPrintTest, CriteriaThatMatchNothingPrintNothingAndSayNothing)
{
    twoStaffAroundThePeriod();
    const int report = storeReport(kTimeReceiptName, timeReceiptTemplate());
    // A code full of quotes matches no row, as an unknown code does. PrintReportByID still returns
    // true, writes no file and shows nothing, and Staff still holds both rows.
    for (const QString& code : { QStringLiteral("1' OR '1'='1"), QStringLiteral("9999") }) {
        const TReportParam params = receiptCriteria(code, QDate(2025, 3, 1), QDate(2025, 3, 14));
        EXPECT_TRUE(PrintReportByID(report, pdfPath(), &params));
    }
    EXPECT_TRUE(filesWritten().isEmpty());
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM \"Staff\"")).toInt(), 2);
}

TEST_P(ReportPrintTest, RefusesWithoutPrinterOrNumberAndReportsUnknownNumbers)
{
    addStaff("1234", "Maria", "Lopez");
    const int report = storeReport(QStringLiteral("Words"), wordReport(QStringLiteral("Hello")));
    // A printer of "None" or empty, or a report number of zero or below, makes PrintReportByID
    // return false without a message or a file.
    const std::pair<QString, int> refused[] = {
        { QStringLiteral("None"), report },
        { QString(), report },
        { pdfPath(), 0 },
        { pdfPath(), -3 },
    };
    for (const auto& [printer, number] : refused)
        EXPECT_FALSE(PrintReportByID(number, printer, nullptr)) << printer.toStdString() << " " << number;
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_TRUE(filesWritten().isEmpty());

    // A positive number with no row behind it gives false and one error message.
    EXPECT_FALSE(PrintReportByID(report + 100, pdfPath(), nullptr));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].first, MessageType::Error);
    EXPECT_EQ(messages.shown[0].second, QStringLiteral("Report not found!"));

    // Only "None" itself is the no-printer word; any other name is a print queue, which must exist.
    for (const QString& queue : { QStringLiteral("none"), QStringLiteral("NoSuchQueue-cvn") })
        EXPECT_THROW(PrintReportByID(report, queue, nullptr), ReportError) << queue.toStdString();
    EXPECT_TRUE(filesWritten().isEmpty());

    EXPECT_TRUE(PrintReportByID(report, pdfPath(), nullptr));
    EXPECT_EQ(pdfLines(pdfPath()), QStringList { QStringLiteral("Hello") });
}

TEST_P(ReportPrintTest, PrintsTheTemplateOfTheRowItFoundAndAskedThePasswordFor)
{
    addStaff("1234", "Maria", "Lopez");
    const int open = storeReport(QStringLiteral("Receipt"), wordReport(QStringLiteral("PUBLIC")));
    const int locked = storeReport(QStringLiteral("RECEIPT"), wordReport(QStringLiteral("SECRET")),
        ScrambleReportPassword(QStringLiteral("Open4Me")));
    // The two names differ only in case; the open report is stored first, so it has the lower
    // number.
    ASSERT_LT(open, locked);

    ModalDriver driver;
    driver.then([](QWidget* dlg) {
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Enter Report Password"));
        // Lower case matches Open4Me through the scramble's folding, and SECRET in the PDF shows
        // that the locked row's template printed.
        modal::child<QLineEdit>(dlg, QStringLiteral("edReportPassword"))->setText(QStringLiteral("open4me"));
        modal::click(modal::child<QAbstractButton>(dlg, QStringLiteral("btnOk")));
    });
    EXPECT_TRUE(PrintReportByID(locked, pdfPath("locked.pdf"), nullptr));
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(pdfLines(pdfPath("locked.pdf")), QStringList { QStringLiteral("SECRET") });

    EXPECT_TRUE(PrintReportByID(open, pdfPath("open.pdf"), nullptr)) << "no password asked";
    EXPECT_EQ(pdfLines(pdfPath("open.pdf")), QStringList { QStringLiteral("PUBLIC") });
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_P(ReportPrintTest, WrongPasswordKeepsTheDialogAndCancelPrintsNothing)
{
    addStaff("1234", "Maria", "Lopez");
    const int locked = storeReport(QStringLiteral("Locked"), wordReport(QStringLiteral("SECRET")),
        ScrambleReportPassword(QStringLiteral("Open4Me")));
    ModalDriver driver;
    // QPointer lets the second callback check that it is handed the same dialog and not a new one.
    QPointer<QWidget> first;
    driver
        .then([&](QWidget* dlg) {
            first = dlg;
            // One extra character makes the password wrong.
            modal::child<QLineEdit>(dlg, QStringLiteral("edReportPassword"))->setText(QStringLiteral("Open4Me!"));
            modal::click(modal::child<QAbstractButton>(dlg, QStringLiteral("btnOk")));
        })
        .then([&](QWidget* dlg) {
            EXPECT_EQ(dlg, first.data()) << "the same dialog is still up";
            EXPECT_TRUE(dlg->isVisible());
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_EQ(messages.shown[0].first, MessageType::Error);
            EXPECT_EQ(messages.shown[0].second, QStringLiteral("Password in not valid!"));
            modal::click(modal::child<QAbstractButton>(dlg, QStringLiteral("btnCancel")));
        });
    EXPECT_FALSE(PrintReportByID(locked, pdfPath(), nullptr));
    EXPECT_TRUE(driver.done());
    EXPECT_TRUE(filesWritten().isEmpty());
}

TEST_P(ReportPrintTest, ErrorHandlerIsTheFormsWhilePrintingAndThePreviousOneAfter)
{
    addStaff("1234", "Maria", "Lopez");
    const int locked = storeReport(QStringLiteral("Locked"), wordReport(QStringLiteral("SECRET")),
        ScrambleReportPassword(QStringLiteral("Open4Me")));
    int previousCalls = 0;
    // Counts calls to the handler in place before the print. The checks below expect none while
    // the form exists and one per error afterwards.
    setUnhandledErrorHandler([&](const std::exception&) { ++previousCalls; });

    ModalDriver driver;
    driver.then([&](QWidget* dlg) {
        // What reaches the application's handler while the report form exists.
        showUnhandledError(ReportFieldMissingError(QStringLiteral("Staff"), QStringLiteral("Nickname")));
        modal::click(modal::child<QAbstractButton>(dlg, QStringLiteral("btnCancel")));
    });
    // Cancel makes the call return false. The error raised meanwhile went to the form's message,
    // whose text starts with the missing-field explanation.
    EXPECT_FALSE(PrintReportByID(locked, pdfPath(), nullptr));
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(previousCalls, 0);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].second.startsWith(
        QStringLiteral("This report cannot be generated.  This report definition requires a data field that is not "
                       "present in the current set of data.\n\nField not found")))
        << messages.shown[0].second.toStdString();

    // Once PrintReportByID has returned, the previous handler gets errors again.
    showUnhandledError(std::runtime_error("after"));
    EXPECT_EQ(previousCalls, 1);

    // Also when printing fails with an error.
    TReportParam bad;
    // Staff has no Nickname field, so printing throws ReportError. The previous handler is
    // restored even after that exception, and nothing is written.
    bad.AddCriteria(
        QStringLiteral("Staff"), QStringLiteral("Nickname"), QString(), ctEqual, QStringLiteral("x"), false);
    const int open = storeReport(QStringLiteral("Open"), wordReport(QStringLiteral("PUBLIC")));
    EXPECT_THROW(PrintReportByID(open, pdfPath(), &bad), ReportError);
    showUnhandledError(std::runtime_error("after a failure"));
    EXPECT_EQ(previousCalls, 2);
    EXPECT_TRUE(filesWritten().isEmpty());
}

// "today" goes to the report as the server's date and time in the
// workstation's standard form, or as the database writes it where a
// two-digit year would read 2050 back as 1950.
TEST_P(ReportPrintTest, TodayCriterionComparesTheBusinessDayNotTheTime)
{
    struct Case {
        const char* locale;
        QDate today;
        const char* value;
    };
    addStaff("1234", "Maria", "Lopez");
    // The 2025 cases give two-digit years for en_US and de_DE. The 2050 case gives the database's
    // own form, with a four-digit year and milliseconds.
    for (const Case& c : { Case { "en_US", QDate(2025, 3, 14), "3/14/25 3:30:00 PM" },
             Case { "de_DE", QDate(2025, 3, 14), "14.03.25 15:30:00" },
             Case { "de_DE", QDate(2050, 3, 14), "2050-03-14 15:30:00.000" } }) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.value);
        initFormatSettings(QLocale(QString::fromUtf8(c.locale)));
        // Clears Hours so that each case sees only its own three shifts, on the day before, the
        // day itself and the day after.
        exec(QStringLiteral("DELETE FROM \"Hours\""));
        for (int day : { -1, 0, 1 })
            addShift("1234", c.today.addDays(day), QTime(9, 0), QTime(10, 0), "1.00");
        setServerTime(clock, db::naive(c.today, QTime(15, 30)));
        TReportParam params;
        params.AddCriteria(
            QStringLiteral("Staff"), QStringLiteral("Code"), QString(), ctEqual, QStringLiteral("1234"), false);
        params.AddCriteria(
            QStringLiteral("Hours"), QStringLiteral("Business Day"), QString(), ctDate, QStringLiteral("ToDay"), false);

        // The form is built directly to inspect what ApplyReportParams makes of the second
        // criterion: "ToDay" with ctDate becomes an Equal comparison over the whole day, with the
        // server's date and time as its value.
        TformReportCore form({ system(), data() });
        form.RepEngine.loadTemplate(timeReceiptTemplate());
        form.ApplyReportParams(params);
        const SearchCriterion& today = form.RepEngine.searchCriteria()[1];
        EXPECT_EQ(today.op, SearchOperator::Equal);
        EXPECT_TRUE(today.wholeDay);
        EXPECT_EQ(today.values, QString::fromUtf8(c.value)) << "the server's date and time";

        const int report = storeReport(kTimeReceiptName, timeReceiptTemplate());
        EXPECT_TRUE(PrintReportByID(report, pdfPath(), &params));
        const QString text = pdfLines(pdfPath()).join(u'\n');
        // The trailing blank ends the date, so each check needs the whole "ddd m/d" value.
        const auto day = [&](int offset) {
            return formatDateTime(QStringLiteral("ddd m/d"), db::naive(c.today.addDays(offset))) + u' ';
        };
        // Only the day's own shift prints, although the value carries 15:30 and the shift ran from
        // 9:00 to 10:00.
        EXPECT_TRUE(text.contains(day(0) + QStringLiteral("9:00 am 10:00 am"))) << text.toStdString();
        EXPECT_FALSE(text.contains(day(-1))) << text.toStdString();
        EXPECT_FALSE(text.contains(day(1))) << text.toStdString();
    }
}

TEST_P(ReportPrintTest, FieldTheDataLacksStopsThePrint)
{
    addStaff("1234", "Maria", "Lopez");
    // The template asks for Nickname, which the Staff table lacks.
    const int report = storeReport(QStringLiteral("Nick"),
        QStringLiteral("<report pipeline=\"Staff\"><data><pipeline name=\"Staff\" table=\"Staff\">"
                       "<field name=\"Code\"/><field name=\"Nickname\"/></pipeline></data>"
                       "<detail height=\"8\"><text x=\"0\" y=\"0\" width=\"60\" height=\"8\" expr=\"[Nickname]\"/>"
                       "</detail></report>"));
    try {
        // The print must throw ReportFieldMissingError naming the field. Returning normally fails
        // the test, and no file may be written.
        PrintReportByID(report, pdfPath(), nullptr);
        FAIL() << "printed";
    } catch (const ReportFieldMissingError& e) {
        EXPECT_EQ(e.field(), QStringLiteral("Nickname"));
    }
    EXPECT_TRUE(filesWritten().isEmpty());
}

CVN_DB_TEST_SUITE(ReportPrintTest);

} // namespace
