// The date and time entry dialog: the four time lists, the seconds rules,
// the business day that must be chosen and the staff member's positions.

#include "timeclock/ChangeDateTime.h"
#include "dbsetup/Schema.h"
#include "timeclock/CorrectionDbTest.h"
#include "timeclock/CorrectionDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <gtest/gtest.h>

namespace
{

using namespace correction;

TEST(ChangeDateTimeLists, HoursMinutesAndHalfDaysBothWays)
{
    struct Case {
        QTime time;
        TimeListsSelection lists;
    };
    const Case cases[] = {
        { QTime(0, 15), { 11, 1, 5, false } },
        { QTime(12, 40), { 11, 4, 0, true } },
        { QTime(0, 40), { 11, 4, 0, false } },
        { QTime(13, 40), { 0, 4, 0, true } },
        { QTime(11, 59), { 10, 5, 9, false } },
        { QTime(23, 0), { 10, 0, 0, true } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time.toString().toStdString());
        EXPECT_EQ(timeListsFor(c.time), c.lists);
        EXPECT_EQ(timeFromLists(c.lists), c.time);
    }
    const QDate day(2025, 3, 3);
    EXPECT_EQ(withSecondsRule(day, QTime(9, 5, 31), SecondsRule::ClockIn), db::naive(day, QTime(9, 5, 0, 0)));
    EXPECT_EQ(withSecondsRule(day, QTime(9, 5), SecondsRule::ClockOut), db::naive(day, QTime(9, 5, 59, 999)));
}

class ChangeDateTimeTest : public CorrectionDbTest
{
protected:
    void SetUp() override
    {
        CorrectionDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        staff(QStringLiteral("101"), QStringLiteral("James"), QStringLiteral("Carter"), QStringLiteral("Cook||Host"));
    }
};

TEST_P(ChangeDateTimeTest, ShowsThePassedTimeAndReturnsTheChoiceWithTheRuleSeconds)
{
    QDateTime time = at(3, 3, 17, 32, 45);
    QDate businessDay;
    int position = 3;
    ModalDriver driver;
    driver.then([](QWidget* dlg) {
        EXPECT_EQ(dlg->objectName(), QStringLiteral("formChangeDateTime"));
        EXPECT_EQ(modal::child<QLabel>(dlg, QStringLiteral("labOldDateTime"))->text(),
            QStringLiteral("Old Date and Time: 3/3/2025  5:32 pm   Monday"));
        EXPECT_EQ(modal::child<QLabel>(dlg, QStringLiteral("labDate"))->text(), QStringLiteral("Mar 3, 2025  Monday"));
        EXPECT_EQ(modal::child<QLabel>(dlg, QStringLiteral("labTime"))->text(), QStringLiteral("5:32 pm"));
        auto* positions = modal::child<QComboBox>(dlg, QStringLiteral("cbPosition"));
        ASSERT_EQ(positions->count(), 3);
        EXPECT_EQ(positions->itemText(1), QStringLiteral("(Position 2)"));
        EXPECT_EQ(positions->currentText(), QStringLiteral("Host"));
        modal::child<QCalendarWidget>(dlg, QStringLiteral("SmoothCalendar"))->setSelectedDate(QDate(2025, 3, 4));
        chooseTime(dlg, 12, 40, false);
        EXPECT_EQ(modal::child<QLabel>(dlg, QStringLiteral("labTime"))->text(), QStringLiteral("12:40 am"));
        // The drop-down's list by touch. A release that soon after the
        // press that opened it ends a drag, so the finger lifts later.
        QTest::mouseClick(positions, Qt::LeftButton);
        ASSERT_TRUE(positions->view()->isVisible());
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        modal::tap(positions->view(), positions->model()->index(0, 0));
        EXPECT_FALSE(positions->view()->isVisible());
        EXPECT_EQ(positions->currentText(), QStringLiteral("Cook"));
        chooseBusinessDay(dlg, QDate(2025, 3, 3));
        press(dlg, "sbOK");
    });
    ASSERT_TRUE(ShowChangeDateTime(data(), nullptr, time, businessDay, SecondsRule::ClockOut,
        DateTimeAsk::WithBusinessDayAndPosition, QStringLiteral("101"), position));
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(time, at(3, 4, 0, 40, 59, 999));
    EXPECT_EQ(businessDay, QDate(2025, 3, 3));
    EXPECT_EQ(position, 1);
}

// On an Arabic workstation in Egypt the old time reads as the day-first
// set writes it, the separators plain "/" without direction marks that
// would scramble the numbers in the left-to-right line.
TEST_P(ChangeDateTimeTest, OldDateAndTimeIsLegibleOnAnArabicWorkstation)
{
    const QLocale arabic(QStringLiteral("ar_EG"));
    SetInternationalFormats(arabic);
    QDateTime time = db::naive(QDate(2026, 12, 7), QTime(21, 58));
    QDate businessDay;
    int position = 1;
    ModalDriver driver;
    driver.then([&](QWidget* dlg) {
        EXPECT_EQ(modal::child<QLabel>(dlg, QStringLiteral("labOldDateTime"))->text(),
            QStringLiteral("Old Date and Time: 7/12/2026  9:58 pm   ") + arabic.dayName(1));
        EXPECT_EQ(modal::child<QLabel>(dlg, QStringLiteral("labTime"))->text(), QStringLiteral("9:58 pm"));
        press(dlg, "sbCancel");
    });
    EXPECT_FALSE(ShowChangeDateTime(data(), nullptr, time, businessDay, SecondsRule::ClockIn,
        DateTimeAsk::WithBusinessDayAndPosition, QStringLiteral("101"), position));
    EXPECT_TRUE(driver.done());
}

TEST_P(ChangeDateTimeTest, OkWaitsForTheBusinessDay)
{
    QDateTime time = at(3, 3, 9, 5);
    QDate businessDay(2025, 1, 1);
    int position = 1;
    ModalDriver driver;
    driver.then([](QWidget* dlg) { pressLater(dlg, "sbOK"); });
    driver.then([](QWidget* message) {
        EXPECT_EQ(answerMessage(message),
            QStringLiteral("Please set the Business Day to the date that this item belongs to."));
    });
    driver.then([](QWidget* dlg) {
        ASSERT_EQ(dlg->objectName(), QStringLiteral("formChangeDateTime"))
            << "the dialog closed without a business day";
        chooseBusinessDay(dlg, QDate(2025, 3, 2));
        press(dlg, "sbOK");
    });
    ASSERT_TRUE(ShowChangeDateTime(data(), nullptr, time, businessDay, SecondsRule::ClockIn,
        DateTimeAsk::WithBusinessDayAndPosition, QStringLiteral("101"), position));
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(time, at(3, 3, 9, 5, 0, 0));
    EXPECT_EQ(businessDay, QDate(2025, 3, 2));
}

TEST_P(ChangeDateTimeTest, PositionPresetsAndCancel)
{
    struct Case {
        const char* code;
        int passed;
        int afterCancel;
        int afterOk;
        int entries;
    };
    // Position 0 becomes 1 at once; nobody with the code leaves the list
    // empty and the position as passed, never 0.
    const Case cases[] = { { "101", 0, 1, 1, 3 }, { "999", 0, 1, 1, 0 }, { "999", 2, 2, 2, 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code + std::to_string(c.passed));
        for (const bool ok : { false, true }) {
            QDateTime time;
            QDate businessDay;
            int position = c.passed;
            ModalDriver driver;
            driver.then([&](QWidget* dlg) {
                EXPECT_EQ(modal::child<QComboBox>(dlg, QStringLiteral("cbPosition"))->count(), c.entries);
                if (ok)
                    chooseBusinessDay(dlg, QDate(2025, 3, 5));
                press(dlg, ok ? "sbOK" : "sbCancel");
            });
            EXPECT_EQ(ShowChangeDateTime(data(), nullptr, time, businessDay, SecondsRule::ClockIn,
                          DateTimeAsk::WithBusinessDayAndPosition, QString::fromUtf8(c.code), position),
                ok);
            EXPECT_EQ(position, ok ? c.afterOk : c.afterCancel);
            // An empty time starts at the workstation's, in the caller's variable too.
            EXPECT_EQ(time.date(), QDate(2025, 3, 5));
            EXPECT_EQ(businessDay.isValid(), ok);
        }
    }
}

TEST_P(ChangeDateTimeTest, WithoutBusinessDayAndPositionOnlyTheDateAndTime)
{
    QDateTime time = at(3, 3, 9, 5);
    QDate businessDay(2025, 1, 1);
    int position = 2;
    ModalDriver driver;
    driver.then([](QWidget* dlg) {
        for (const char* hidden : { "edBusinessDay", "labBusinessDay", "labBusinessDayText", "labPositionTitle",
                 "labPosition", "cbPosition" })
            EXPECT_TRUE(modal::findChildWidget(dlg, QString::fromUtf8(hidden))->isHidden()) << hidden;
        press(dlg, "sbOK");
    });
    ASSERT_TRUE(ShowChangeDateTime(data(), nullptr, time, businessDay, SecondsRule::ClockIn, DateTimeAsk::DateAndTime,
        QStringLiteral("101"), position));
    EXPECT_EQ(time, at(3, 3, 9, 5));
    EXPECT_EQ(businessDay, QDate(2025, 1, 1));
    EXPECT_EQ(position, 2);
}

// The dialog reads the staff of the database it is given, not the one the
// data module holds: the same code has other titles on each.
TEST_P(ChangeDateTimeTest, PositionsComeFromTheDatabaseGiven)
{
    const Database branch = openDatabase(QStringLiteral("branch"), QStringLiteral("branch"));
    createSchema(branch, DbRole::Data);
    branch.execute(QStringLiteral("INSERT INTO \"Staff\" (\"Code\", \"Title\") VALUES (?, ?)"),
        { QStringLiteral("101"), QStringLiteral("Grill") });
    QDateTime time = at(3, 3, 9, 5);
    QDate businessDay;
    int position = 1;
    ModalDriver driver;
    driver.then([](QWidget* dlg) {
        const auto* positions = modal::child<QComboBox>(dlg, QStringLiteral("cbPosition"));
        QStringList entries;
        for (int i = 0; i < positions->count(); ++i)
            entries << positions->itemText(i);
        EXPECT_EQ(entries, QStringList({ "Grill", "(Position 2)", "(Position 3)" }));
        press(dlg, "sbCancel");
    });
    EXPECT_FALSE(ShowChangeDateTime(branch, nullptr, time, businessDay, SecondsRule::ClockIn,
        DateTimeAsk::WithBusinessDayAndPosition, QStringLiteral("101"), position));
    EXPECT_TRUE(driver.done());
}

CVN_DB_TEST_SUITE(ChangeDateTimeTest);

} // namespace
