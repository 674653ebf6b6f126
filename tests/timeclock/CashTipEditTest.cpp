#include "timeclock/CashTipEdit.h"
#include "format/FormatSettings.h"
#include "support/ModalDriver.h"
#include "support/Tap.h"
#include "timeclock/TimeClockDbTest.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLocale>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>

namespace
{

const QDate kStart(2025, 3, 1);
const QDate kToday(2025, 3, 3);

Money cents(std::int64_t value)
{
    return Money::fromCents(value);
}

// A touch on a grid's cell, sent once the driver's action has returned: it
// opens a keypad the driver then works.
void touchCellLater(QTableView* grid, int row, int column)
{
    QTimer::singleShot(0, grid, [grid, row, column] { modal::tap(grid, grid->model()->index(row, column)); });
}

QStringList column(QAbstractItemModel* model, int col)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, col).data().toString();
    return texts;
}

class CashTipEditTest : public TimeClockDbTest
{
protected:
    FakeMessages messages;

    void SetUp() override
    {
        TimeClockDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        initFormatSettings(QLocale(QStringLiteral("en_US")));
        clock.set(db::naive(kToday, QTime(9, 0)));
        putOption(QStringLiteral("Pay Period Start"), QStringLiteral("45717")); // 1 March 2025
        addStaff(QStringLiteral("201"), QStringLiteral("1111"), 1, QStringLiteral("Ann"), QStringLiteral("Zeller"));
        addStaff(QStringLiteral("202"), QStringLiteral("2222"), 1, QStringLiteral("Bob"), QStringLiteral("Adams"));
        addStaff(QStringLiteral("203"), QStringLiteral("3333"), 1, QStringLiteral("Cy"), QStringLiteral("Moss"));
    }
    void TearDown() override
    {
        for (const auto& shown : messages.shown)
            ADD_FAILURE() << "error shown: " << shown.second.toStdString();
        TimeClockDbTest::TearDown();
    }
    void shift(const char* code, const QDateTime& in, int minutes, std::optional<std::int64_t> tips)
    {
        DbQuery q(data(),
            QStringLiteral("INSERT INTO \"Hours\" (\"Staff Code\", \"Type\", \"Business Day\", \"Time In\", "
                           "\"Time Out\", \"Minutes\", \"Cash Tips\") VALUES (?, 'T', ?, ?, ?, ?, ?)"));
        q.bind(code).bind(in.date()).bind(in).bind(in.addSecs(minutes * 60)).bind(minutes);
        if (tips)
            q.bind(cents(*tips));
        else
            q.bindNull();
        q.exec();
    }
    // Ann: no tips on Saturday, 12.50 on Monday; Bob 2.50 on Sunday; Ann's
    // Friday shift lies before the period although its business day is in it.
    void period()
    {
        shift("201", db::naive(kStart, QTime(10, 0)), 430, std::nullopt);
        shift("201", db::naive(kToday, QTime(6, 0)), 120, 1250);
        shift("202", db::naive(kStart.addDays(1), QTime(23, 59, 59, 999)), 60, 250);
        DbQuery q(data(),
            QStringLiteral("INSERT INTO \"Hours\" (\"Staff Code\", \"Business Day\", \"Time In\", \"Cash Tips\") "
                           "VALUES ('201', ?, ?, ?)"));
        q.bind(kStart).bind(db::naive(kStart.addDays(-1), QTime(23, 0))).bind(cents(9900)).exec();
    }
    PayPeriod payPeriod() const { return PayPeriod { db::naive(kStart), kToday }; }
    Money storedTips(const char* code, const QDateTime& timeIn)
    {
        DbQuery q(
            data(), QStringLiteral("SELECT \"Cash Tips\" FROM \"Hours\" WHERE \"Staff Code\" = ? AND \"Time In\" = ?"));
        q.bind(code).bind(timeIn).exec();
        return q.next() ? q.money(0) : Money::fromRaw(-1);
    }
};

TEST_P(CashTipEditTest, StaffRecordsAndTotalOfThePeriod)
{
    period();
    const auto names = [this](PeriodStaff mode, const char* user) {
        QStringList list;
        for (const StaffInPeriod& s : staffInPeriod(data(), payPeriod(), mode, QString::fromLatin1(user)))
            list << s.code + u' ' + s.fullName;
        return list;
    };
    EXPECT_EQ(names(PeriodStaff::All, ""), QStringList({ "202 Adams, Bob", "201 Zeller, Ann" }));
    EXPECT_EQ(names(PeriodStaff::Own, "201"), QStringList({ "201 Zeller, Ann" }));
    // Listed on anybody's rows in the period, as the editor always has.
    EXPECT_EQ(names(PeriodStaff::Own, "203"), QStringList({ "203 Moss, Cy" }));

    const QList<CashTipRecord> ann = cashTipRecords(data(), QStringLiteral("201"), payPeriod());
    ASSERT_EQ(ann.size(), 2);
    EXPECT_EQ(ann[0].timeIn, db::naive(kStart, QTime(10, 0)));
    EXPECT_FALSE(ann[0].cashTips.has_value());
    EXPECT_EQ(ann[1].cashTips, cents(1250));
    EXPECT_EQ(totalCashTips(data(), payPeriod()), cents(1500));

    EXPECT_EQ(dayOfWeekText(ann[0].timeIn), QStringLiteral("Saturday - 03/01/2025"));
    EXPECT_EQ(hoursText(ann[0].minutes), QStringLiteral("7.17"));

    exec(QStringLiteral("DELETE FROM \"Hours\""));
    EXPECT_TRUE(staffInPeriod(data(), payPeriod(), PeriodStaff::Own, QStringLiteral("203")).isEmpty());
    EXPECT_EQ(totalCashTips(data(), payPeriod()), Money());
}

TEST_P(CashTipEditTest, AnEditWritesOnlyTheCashTipsOfItsRow)
{
    // The shift is open when the editor reads it; another workstation
    // closes it before the edit is saved.
    DbQuery open(data(),
        QStringLiteral("INSERT INTO \"Hours\" (\"Staff Code\", \"Time In\", \"Cash Tips\") VALUES ('201', ?, ?)"));
    open.bind(db::naive(kToday, QTime(8, 0))).bind(cents(100)).exec();
    const qint64 number = cashTipRecords(data(), QStringLiteral("201"), payPeriod()).value(0).number;
    exec(QStringLiteral("UPDATE \"Hours\" SET \"Time Out\" = ?, \"Minutes\" = 60"),
        { db::dateTimeText(db::naive(kToday, QTime(9, 0))) });
    setCashTips(data(), number, cents(400));
    const CashTipRecord row = cashTipRecords(data(), QStringLiteral("201"), payPeriod()).value(0);
    EXPECT_EQ(row.timeOut, db::naive(kToday, QTime(9, 0)));
    EXPECT_EQ(row.minutes, 60);
    EXPECT_EQ(row.cashTips, cents(400));

    exec(QStringLiteral("DELETE FROM \"Hours\""));
    try {
        setCashTips(data(), number, cents(500));
        ADD_FAILURE() << "a vanished row was reported as saved";
    } catch (const DbError& error) {
        EXPECT_EQ(error.code(), DbErrorCode::ChangedByOtherUser);
    }
}

TEST_P(CashTipEditTest, EditorTakesEachAmountOnTheKeypadAndMovesToTheNextRecord)
{
    period();
    ModalDriver driver;
    QTableView* grid = nullptr;
    driver.then([&grid](QWidget* dlg) {
        ASSERT_EQ(dlg->objectName(), QStringLiteral("formCashTipEdit"));
        EXPECT_EQ(modal::child<QLabel>(dlg, QStringLiteral("labDates"))->text(),
            QStringLiteral("Current Pay Period: Saturday, 3/1/25   To: Monday, 3/3/25"));
        auto* staff = modal::child<QTableView>(dlg, QStringLiteral("gridStaff"));
        EXPECT_EQ(column(staff->model(), 0), QStringList({ "Adams, Bob", "Zeller, Ann" }));
        EXPECT_EQ(modal::child<QLabel>(dlg, QStringLiteral("labTotalCashTips"))->text(), QStringLiteral("$15.00"));
        modal::tap(staff, staff->model()->index(1, 0));
        grid = modal::child<QTableView>(dlg, QStringLiteral("gridCashTips"));
        EXPECT_EQ(column(grid->model(), TformCashTipEdit::DayOfWeekColumn),
            QStringList({ "Saturday - 03/01/2025", "Monday - 03/03/2025" }));
        EXPECT_EQ(column(grid->model(), TformCashTipEdit::HoursColumn), QStringList({ "7.17", "2.00" }));
        EXPECT_EQ(column(grid->model(), TformCashTipEdit::CashTipsColumn), QStringList({ "", "$12.50" }));
        touchCellLater(grid, 0, TformCashTipEdit::CashTipsColumn);
    });
    driver.then([](QWidget* pad) {
        ASSERT_EQ(pad->windowTitle(), QStringLiteral("Enter Cash Tips"));
        EXPECT_EQ(modal::child<QLabel>(pad, QStringLiteral("labDisplay"))->text(), QStringLiteral("0.00"));
        for (const char* key : { "btnKey7", "btnKey5", "btnKey0", "btnOk" })
            modal::click(modal::child<QAbstractButton>(pad, QString::fromLatin1(key)));
    });
    driver.then([&grid](QWidget* dlg) {
        EXPECT_EQ(grid->currentIndex().row(), 1) << "the grid moved on";
        EXPECT_EQ(column(grid->model(), TformCashTipEdit::CashTipsColumn), QStringList({ "$7.50", "$12.50" }));
        EXPECT_EQ(modal::child<QLabel>(dlg, QStringLiteral("labTotalCashTips"))->text(), QStringLiteral("$22.50"));
        touchCellLater(grid, 1, TformCashTipEdit::CashTipsColumn);
    });
    driver.then([](QWidget* pad) {
        EXPECT_EQ(modal::child<QLabel>(pad, QStringLiteral("labDisplay"))->text(), QStringLiteral("12.50"));
        for (const char* key : { "btnClear", "btnOk" })
            modal::click(modal::child<QAbstractButton>(pad, QString::fromLatin1(key)));
    });
    driver.then([](QWidget* dlg) {
        EXPECT_EQ(modal::child<QLabel>(dlg, QStringLiteral("labTotalCashTips"))->text(), QStringLiteral("$10.00"));
        modal::click(modal::child<QAbstractButton>(dlg, QStringLiteral("sbClose")));
    });
    ShowCashTipEdit(data(), nullptr, QStringLiteral("202"), true);
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(storedTips("201", db::naive(kStart, QTime(10, 0))), cents(750));
    EXPECT_EQ(storedTips("201", db::naive(kToday, QTime(6, 0))), Money());
    EXPECT_EQ(storedTips("202", db::naive(kStart.addDays(1), QTime(23, 59, 59, 999))), cents(250));
}

// The total is the restaurant's tips of the period: Ann's 10.00 and Bob's
// 5.00 make 15.00 whoever is selected, and also where a staff member sees
// and edits only their own records.
TEST_P(CashTipEditTest, TheTotalCoversEveryStaffMemberInBothModes)
{
    shift("201", db::naive(kStart, QTime(10, 0)), 60, 1000);
    shift("202", db::naive(kStart.addDays(1), QTime(10, 0)), 60, 500);
    const auto total
        = [](QWidget* dlg) { return modal::child<QLabel>(dlg, QStringLiteral("labTotalCashTips"))->text(); };

    ModalDriver all;
    all.then([&total](QWidget* dlg) {
        auto* staff = modal::child<QTableView>(dlg, QStringLiteral("gridStaff"));
        ASSERT_EQ(column(staff->model(), 0), QStringList({ "Adams, Bob", "Zeller, Ann" }));
        for (int row : { 1, 0 }) {
            modal::tap(staff, staff->model()->index(row, 0));
            SCOPED_TRACE(staff->model()->index(row, 0).data().toString().toStdString());
            EXPECT_EQ(staff->currentIndex().row(), row);
            EXPECT_EQ(total(dlg), QStringLiteral("$15.00"));
        }
        modal::click(modal::child<QAbstractButton>(dlg, QStringLiteral("sbClose")));
    });
    ShowCashTipEdit(data(), nullptr, QStringLiteral("201"), true);
    EXPECT_TRUE(all.done());

    const struct {
        const char* code;
        const char* listed;
        const char* tips;
    } users[] = { { "201", "Zeller, Ann", "$10.00" }, { "202", "Adams, Bob", "$5.00" } };
    for (const auto& user : users) {
        SCOPED_TRACE(user.code);
        ModalDriver own;
        own.then([&](QWidget* dlg) {
            EXPECT_EQ(column(modal::child<QTableView>(dlg, QStringLiteral("gridStaff"))->model(), 0),
                QStringList({ QString::fromUtf8(user.listed) }));
            auto* grid = modal::child<QTableView>(dlg, QStringLiteral("gridCashTips"));
            EXPECT_EQ(
                column(grid->model(), TformCashTipEdit::CashTipsColumn), QStringList({ QString::fromUtf8(user.tips) }))
                << "the user's own records alone";
            EXPECT_EQ(total(dlg), QStringLiteral("$15.00"));
            modal::click(modal::child<QAbstractButton>(dlg, QStringLiteral("sbClose")));
        });
        ShowCashTipEdit(data(), nullptr, QString::fromUtf8(user.code), false);
        EXPECT_TRUE(own.done());
    }
}

TEST_P(CashTipEditTest, PayPeriodNotSetWarnsAndOpensNothing)
{
    for (const char* start : { "", "3/1/2025" }) {
        SCOPED_TRACE(start);
        putOption(QStringLiteral("Pay Period Start"), QString::fromLatin1(start));
        ModalDriver driver;
        driver.then([](QWidget* dlg) {
            EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Warning!"));
            EXPECT_EQ(modal::child<QLabel>(dlg, QStringLiteral("labMessage"))->text(),
                QStringLiteral("The current pay period dates need to be set.\n"
                               "This is done in the Staff Center of the Backroom program."));
            modal::click(modal::child<QAbstractButton>(dlg, QStringLiteral("sbOK")));
        });
        ShowCashTipEdit(data(), nullptr, QStringLiteral("201"), true);
        EXPECT_TRUE(driver.done());
    }
}

CVN_DB_TEST_SUITE(CashTipEditTest);

} // namespace
