// The clock correction dialog driven as a manager would: the lists and the
// buttons that follow them, the corrections through the date dialog, and a
// clock-out written by another workstation while the dialogs are open.

#include "timeclock/ClockCorrection.h"
#include "support/RecordingScreen.h"
#include "timeclock/ClockEntries.h"
#include "timeclock/CorrectionDbTest.h"
#include "timeclock/CorrectionDialogs.h"
#include "widgets/SmoothButton.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <gtest/gtest.h>

namespace
{

using namespace correction;

class ClockCorrectionTest : public CorrectionDbTest
{
protected:
    static TformClockCorrection* form(QWidget* dialog)
    {
        auto* form = qobject_cast<TformClockCorrection*>(dialog);
        EXPECT_TRUE(form) << dialog->objectName().toStdString();
        return form;
    }
    static void tapStaff(TformClockCorrection* form, int row)
    {
        modal::tap(form->gridStaff, form->qryStaff->index(row, 0));
    }
};

TEST_P(ClockCorrectionTest, PayPeriodWithSlashesWarnsAndShowsNoDialog)
{
    putOption(QStringLiteral("Pay Period Start"), QStringLiteral("3/1/2025"));
    ModalDriver driver;
    driver.then([](QWidget* message) {
        EXPECT_EQ(message->windowTitle(), QStringLiteral("Warning!"));
        EXPECT_EQ(answerMessage(message),
            QStringLiteral("The current pay period dates need to be set.\nThis is done in the Staff Center of the "
                           "Backroom program."));
    });
    ShowClockCorrection(data(), nullptr, QStringLiteral("100"));
    EXPECT_TRUE(driver.done());
}

TEST_P(ClockCorrectionTest, InAndOutStoreTheRuleSecondsAndTheButtonsFollowTheSelection)
{
    staff(QStringLiteral("100"), QStringLiteral("Maria"), QStringLiteral("Lopez"));
    staff(QStringLiteral("101"), QStringLiteral("James"), QStringLiteral("Carter"));
    const qint64 shift = hours(QStringLiteral("101"), "T", at(3, 3, 9, 12, 30), QDateTime(), 0, QDate(2025, 3, 3));
    const qint64 latest = hours(QStringLiteral("101"), "T", at(3, 4, 10, 0), at(3, 4, 12, 0), 120, QDate(2025, 3, 4));
    // A row of no known kind: a day header and no line.
    hours(QStringLiteral("100"), "X", at(3, 4, 10, 0), at(3, 4, 12, 0), 120, QDate(2025, 3, 4));
    setServerTime(clock, at(3, 5, 10, 0));

    ModalDriver driver;
    driver.then([](QWidget* dlg) {
        TformClockCorrection* f = form(dlg);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->labDates->text(), QStringLiteral("Pay Period: Saturday, 3/1/2025   To: Wednesday, 3/5/2025"));
        EXPECT_EQ(f->qryStaff->rowCount(), 2);
        EXPECT_EQ(f->currentStaffCode(), QStringLiteral("101"));
        EXPECT_EQ(f->lbHours->count(), 4);
        EXPECT_EQ(f->lbHours->currentRow(), 3) << "the latest line";
        EXPECT_TRUE(f->sbCorrectIn->isEnabled());
        tapLine(dlg, "lbHours", 3);
        EXPECT_TRUE(f->sbCorrectIn->isEnabled() && f->sbCorrectOut->isEnabled()) << "the latest line tapped";
        // Business Day, Time In and Time Out share what the blank section and
        // Hours leave, and grow no wider; the list's tab stops follow.
        QHeaderView* header = f->HeaderControl1;
        const int each = (header->width() - 2 - 90 - 32) / 4;
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(header->sectionSize(i), each) << i;
        header->resizeSection(2, each + 40);
        EXPECT_EQ(header->sectionSize(2), each);
        header->resizeSection(2, each - 10);
        const auto* delegate = static_cast<HoursLineDelegate*>(f->lbHours->itemDelegate());
        EXPECT_EQ(delegate->tabStops().value(3), qMakePair(2 + each + each - 10, each));
        // An earlier line, by touch: the buttons follow it and In corrects it.
        tapLine(dlg, "lbHours", 1);
        EXPECT_EQ(f->lbHours->currentRow(), 1);
        pressLater(dlg, "sbCorrectIn");
    });
    driver.then([](QWidget* dlg) {
        chooseTime(dlg, 9, 0, false);
        chooseBusinessDay(dlg, QDate(2025, 3, 3));
        press(dlg, "sbOK");
    });
    driver.then([](QWidget* dlg) {
        TformClockCorrection* f = form(dlg);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->lbHours->currentRow(), 1) << "the corrected line stays selected";
        pressLater(dlg, "sbCorrectOut");
    });
    driver.then([](QWidget* dlg) {
        // An open shift's clock-out starts at the server's time.
        EXPECT_EQ(modal::child<QLabel>(dlg, QStringLiteral("labOldDateTime"))->text(),
            QStringLiteral("Old Date and Time: 3/5/2025  10:00 am   Wednesday"));
        modal::child<QCalendarWidget>(dlg, QStringLiteral("SmoothCalendar"))->setSelectedDate(QDate(2025, 3, 3));
        chooseTime(dlg, 5, 0, true);
        chooseBusinessDay(dlg, QDate(2025, 3, 5));
        press(dlg, "sbOK");
    });
    driver.then([](QWidget* dlg) {
        TformClockCorrection* f = form(dlg);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->lbHours->currentRow(), 1);
        EXPECT_EQ(f->labTotalTime->text(), QStringLiteral("10.00"));
        EXPECT_EQ(f->labTotalBreakTime->text(), QStringLiteral("Total Break Time Taken: 0"));
        tapLine(dlg, "lbHours", 0);
        EXPECT_FALSE(f->sbCorrectIn->isEnabled()) << "a day header is no record";
        modal::pressKey(f->lbHours, Qt::Key_Down);
        EXPECT_TRUE(f->sbCorrectIn->isEnabled()) << "a keyboard's arrows move the selection too";
        tapLine(dlg, "lbHours", 3);
        EXPECT_TRUE(f->sbCorrectOut->isEnabled());
        // After the rebuild for a staff member with no record line, nothing
        // is selected and the buttons follow.
        tapStaff(f, 1);
        EXPECT_EQ(f->lbHours->count(), 1);
        EXPECT_EQ(f->lbHours->currentRow(), -1);
        EXPECT_FALSE(f->sbCorrectIn->isEnabled());
        EXPECT_FALSE(f->sbCorrectOut->isEnabled());
        press(dlg, "sbClose");
    });
    ShowClockCorrection(data(), nullptr, QStringLiteral("M"));
    EXPECT_TRUE(driver.done());
    // The business day of an OUT correction is not stored.
    EXPECT_EQ(row(shift), QStringLiteral("03-03 09:00:00.000|03-03 17:00:59.999|480|M 1|M 1|03-03|1|5"));
    EXPECT_EQ(row(latest), QStringLiteral("03-04 10:00:00.000|03-04 12:00:00.000|120| 0| 0|03-04|1|5"));
}

// A clock-out at another workstation lands while the correction and its
// date dialog are open: an IN correction keeps it, an OUT correction is
// refused with a message, and nothing written meanwhile is lost.
TEST_P(ClockCorrectionTest, ClockOutFromAnotherWorkstationDuringTheDialogIsKept)
{
    for (const auto& [code, pin, first, last] :
        { std::tuple { "101", "1111", "James", "Carter" }, std::tuple { "102", "2222", "Aisha", "Khan" } })
        insertStaff({ code, pin, 1, QStringLiteral("Full Time"), first, last, QStringLiteral("Cook") });
    exec(QStringLiteral("INSERT INTO \"Groups\" (\"Number\") VALUES (1)"));
    const QDate today(2025, 3, 5);
    const qint64 james = hours(QStringLiteral("101"), "T", at(3, 5, 8, 0), QDateTime(), 0, today);
    const qint64 aisha = hours(QStringLiteral("102"), "T", at(3, 5, 8, 30), QDateTime(), 0, today);

    const Database other = openDatabase(QStringLiteral("other workstation"));
    RecordingScreen screen;
    ClockSession session;
    session.FCurrentBusinessDay = today;
    ClockEntries entries(screen, session, dm(), other, sessionDay(session));
    const auto clockOutElsewhere = [&](const char* pin) {
        setServerTime(clock, at(3, 5, 10, 0));
        session.FPassword = QString::fromUtf8(pin);
        EXPECT_TRUE(entries.ClockInOut(false, false, false, false, false)) << screen.errors.join(u' ').toStdString();
    };

    ModalDriver driver;
    driver.then([](QWidget* dlg) {
        ASSERT_TRUE(form(dlg));
        EXPECT_EQ(form(dlg)->currentStaffCode(), QStringLiteral("101"));
        pressLater(dlg, "sbCorrectIn");
    });
    driver.then([&](QWidget* dlg) {
        clockOutElsewhere("1111");
        chooseTime(dlg, 7, 30, false);
        chooseBusinessDay(dlg, today);
        press(dlg, "sbOK");
    });
    driver.then([](QWidget* dlg) {
        ASSERT_TRUE(form(dlg));
        tapStaff(form(dlg), 1);
        pressLater(dlg, "sbCorrectOut");
    });
    driver.then([&](QWidget* dlg) {
        clockOutElsewhere("2222");
        chooseTime(dlg, 9, 0, false);
        chooseBusinessDay(dlg, today);
        press(dlg, "sbOK");
    });
    driver.then([](QWidget* message) {
        EXPECT_EQ(answerMessage(message),
            QStringLiteral("This record was changed at another workstation while you were correcting it. Nothing "
                           "was written; the list now shows the record as it is."));
    });
    driver.then([](QWidget* dlg) {
        ASSERT_TRUE(form(dlg));
        EXPECT_TRUE(form(dlg)->lbHours->currentItem()->text().contains(QStringLiteral("10:00 am   Mar 5")));
        press(dlg, "sbClose");
    });
    ShowClockCorrection(data(), nullptr, QStringLiteral("M"));
    EXPECT_TRUE(driver.done());
    // The clock-outs asked no tips: the cash tips already on the rows stay.
    EXPECT_EQ(row(james), QStringLiteral("03-05 07:30:00.000|03-05 10:00:00.000|150|M 1| 0|03-05|1|5"));
    EXPECT_EQ(row(aisha), QStringLiteral("03-05 08:30:00.000|03-05 10:00:00.000|90| 0| 0|03-05|1|5"));
}

CVN_DB_TEST_SUITE(ClockCorrectionTest);

} // namespace
