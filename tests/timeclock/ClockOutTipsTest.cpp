/*
 * Tests the clock-out tips worksheet and its dialog, run for each database the fixture provides.
 * The free functions percentOf and recommendedCashTip are checked on their own. The fixture seeds
 * one staff member, three service types, orders and an earlier shift, then checks orderTips and
 * computeTipsWorksheet against known sums. The dialog tests queue steps on a ModalDriver before
 * calling AskClockOutTips; each step runs against the modal that is open at that point, and
 * driver.done() confirms every queued step ran.
 */
#include "timeclock/ClockOutTips.h"
#include "format/FormatSettings.h"
#include "support/ModalDriver.h"
#include "timeclock/ClockOutTipsModel.h"
#include "timeclock/TimeClockDbTest.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLocale>
#include <QTimer>
#include <gtest/gtest.h>

namespace
{

// Business day shared by every order and shift unless an Order overrides its day.
const QDate kDay(2025, 3, 3);

Money cents(std::int64_t value)
{
    return Money::fromCents(value);
}

TEST(TipsWorksheet, PercentAndProposalRoundAsMoney)
{
    // Money stores ten-thousandths, so 33.33 is raw 333300 and 15% of it is raw 49995, with no
    // rounding to cents.
    EXPECT_EQ(percentOf(cents(30000), 15), cents(4500));
    EXPECT_EQ(percentOf(cents(3333), 15), Money::fromRaw(49995));
    // The half-up cases: raw 3 times 15% is 0.45, which rounds down to 0, while raw 10 gives 1.5,
    // which rounds up to 2.
    EXPECT_EQ(percentOf(Money::fromRaw(3), 15), Money::fromRaw(0)) << "0.45 of a ten-thousandth";
    EXPECT_EQ(percentOf(Money::fromRaw(10), 15), Money::fromRaw(2)) << "1.5 goes up";
    // The proposal is whole cents: 15 % of 33.33 proposes 5.00.
    EXPECT_EQ(recommendedCashTip(Money::fromRaw(49995), Money(), Money()), cents(500));
    // The proposal is minimum minus collected minus reported, here 45.00 - 20.00 - 10.00 = 15.00.
    EXPECT_EQ(recommendedCashTip(cents(4500), cents(2000), cents(1000)), cents(1500));
    // When the known tips exceed the minimum, the result is clamped to zero rather than going
    // negative.
    EXPECT_EQ(recommendedCashTip(cents(4500), cents(4000), cents(1000)), Money());
    EXPECT_EQ(recommendedCashTip(cents(4500), cents(3500), cents(1000)), Money()) << "M equal to T + R";
}

class ClockOutTipsTest : public TimeClockDbTest
{
protected:
    FakeMessages messages;

    void SetUp() override
    {
        TimeClockDbTest::SetUp();
        // A skipped or failed base SetUp leaves no usable database, so seeding is not attempted.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The en_US locale fixes the currency text the dialog tests expect, such as "$300.00".
        initFormatSettings(QLocale(QStringLiteral("en_US")));
        addStaff(QStringLiteral("104"), QStringLiteral("5555"), 1, QStringLiteral("Sam"), QStringLiteral("Okafor"));
        // Dine In and Delivery count toward allocated sales; Take Out does not.
        serviceType("Dine In", true);
        serviceType("Delivery", true);
        serviceType("Take Out", false);
    }
    void TearDown() override
    {
        // Any message recorded by the fake is treated as an error the code under test reported, so
        // it fails the test.
        for (const auto& shown : messages.shown)
            ADD_FAILURE() << "error shown: " << shown.second.toStdString();
        TimeClockDbTest::TearDown();
    }

    void serviceType(const char* description, bool allocated)
    {
        DbQuery q(data(),
            QStringLiteral("INSERT INTO \"ServiceType\" (\"Description\", \"Allocated for Tips\") VALUES (?, ?)"));
        q.bind(description).bind(allocated).exec();
    }
    struct Order {
        const char* serviceType;
        const char* server;
        // A null QVariant binds as no driver.
        QVariant driver;
        bool delivery;
        std::int64_t total;
        std::int64_t tip;
        const char* status = "Closed";
        QDate day = kDay;
    };
    void order(const Order& o)
    {
        DbQuery q(data(),
            QStringLiteral("INSERT INTO \"Order\" (\"Service Type\", \"Server\", \"Driver\", \"Delivery\", "
                           "\"Status\", \"Business Day\", \"Total Amount\", \"Tip Amount\") "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        q.bind(o.serviceType).bind(o.server).bind(o.driver).bind(o.delivery).bind(o.status).bind(o.day);
        q.bind(cents(o.total)).bind(cents(o.tip)).exec();
    }
    // The worksheet's example: 200.00 served, 100.00 driven, 20.00 of tips on
    // them and 10.00 of cash tips reported on an earlier shift.
    void exampleDay(std::int64_t collected = 2000)
    {
        putOption(QStringLiteral("Default Cash Tip Percent"), QStringLiteral("15"));
        // Half of the collected tips goes on each order, so the default of 2000 gives 10.00 per
        // order and 20.00 in all.
        order({ "Dine In", "104", QVariant(), false, 20000, collected / 2 });
        order({ "Delivery", "900", QStringLiteral("104"), true, 10000, collected / 2 });
        // Earlier shift whose cash tips of 10.00 become the worksheet's reported amount.
        insertShift({ QStringLiteral("104"), QStringLiteral("T"), kDay, db::naive(kDay, QTime(8, 0)),
            db::naive(kDay, QTime(11, 0)), 180, cents(1000) });
    }
    static QString text(QWidget* dlg, const char* name)
    {
        // Widgets are found by object name, so these helpers rely on the dialog's names staying
        // fixed.
        return modal::child<QLabel>(dlg, QString::fromLatin1(name))->text();
    }
    static void press(QWidget* dlg, const char* name)
    {
        modal::click(modal::child<QAbstractButton>(dlg, QString::fromLatin1(name)));
    }
};

TEST_P(ClockOutTipsTest, OrderTipsCountServedOrdersAndDrivenDeliveriesThatAreClosedThatDay)
{
    // Only the first three orders count, giving 100 + 200 + 400 = 700. A delivery belongs to its
    // driver, not its server, and the order served and driven by 104 counts once. A driver on a
    // non-delivery order earns nothing. Open orders and other days are excluded.
    const Order orders[] = {
        { "Take Out", "104", QVariant(), false, 1000, 100 }, // served, of a type not allocated
        { "Delivery", "900", QStringLiteral("104"), true, 1000, 200 }, // driven
        { "Dine In", "104", QStringLiteral("104"), true, 1000, 400 }, // a delivery counts for its driver
        { "Dine In", "104", QStringLiteral("900"), true, 1000, 800 }, // another's delivery
        { "Delivery", "900", QStringLiteral("104"), false, 1000, 1600 }, // driver of no delivery
        { "Dine In", "104", QVariant(), false, 1000, 3200, "Open" },
        { "Dine In", "104", QVariant(), false, 1000, 6400, "Closed", kDay.addDays(-1) },
    };
    for (const Order& o : orders)
        order(o);
    EXPECT_EQ(orderTips(data(), QStringLiteral("104"), kDay), cents(700));
    // A staff number with no orders yields zero, not an error.
    EXPECT_EQ(orderTips(data(), QStringLiteral("999"), kDay), Money());
}

TEST_P(ClockOutTipsTest, WorksheetAddsBothRolesOfAllocatedTypesOnly)
{
    exampleDay();
    // A large Take Out order is added to show that unallocated types are left out of sales but
    // still count in orderTips.
    order({ "Take Out", "104", QVariant(), false, 50000, 5000 });
    const TipsWorksheet sheet = computeTipsWorksheet(data(), QStringLiteral("104"), kDay, 15);
    // Sales are 200.00 + 100.00 from the allocated orders only. The minimum is 15% of that, 45.00.
    EXPECT_EQ(sheet.sales, cents(30000));
    EXPECT_EQ(sheet.minimum, cents(4500));
    EXPECT_EQ(sheet.collected, cents(2000));
    EXPECT_EQ(sheet.reported, cents(1000));
    EXPECT_EQ(sheet.recommended, cents(1500));
    // 20.00 from the example orders plus 50.00 from the Take Out order.
    EXPECT_EQ(orderTips(data(), QStringLiteral("104"), kDay), cents(7000));
}

TEST_P(ClockOutTipsTest, DialogShowsTheWorksheetAndDoneReturnsTheProposal)
{
    exampleDay();
    ModalDriver driver;
    driver.then([](QWidget* dlg) {
        EXPECT_EQ(dlg->objectName(), QStringLiteral("formClockOutTips"));
        EXPECT_TRUE(modal::findChildWidget(dlg, QStringLiteral("panelAllocateTips"))->isVisible());
        EXPECT_EQ(text(dlg, "Label6"), QStringLiteral("Today's Totals for Sam Okafor"));
        EXPECT_EQ(text(dlg, "labSales"), QStringLiteral("$300.00"));
        EXPECT_EQ(text(dlg, "Label5"), QStringLiteral("15% of Allocated Sales:"));
        EXPECT_EQ(text(dlg, "labTipMin"), QStringLiteral("$45.00"));
        EXPECT_EQ(text(dlg, "labCollectedTips"), QStringLiteral("$20.00"));
        EXPECT_EQ(text(dlg, "labReportedCashTips"), QStringLiteral("$10.00"));
        EXPECT_EQ(text(dlg, "labRecommended"), QStringLiteral("$15.00"));
        // The tips line and the proposal field show bare amounts, without the currency sign the
        // worksheet labels use.
        EXPECT_EQ(text(dlg, "labReportedTips"), QStringLiteral("20.00"));
        EXPECT_EQ(text(dlg, "labCashTips"), QStringLiteral("15.00"));
        EXPECT_TRUE(modal::findChildWidget(dlg, QStringLiteral("labYourTipsFromToday"))->isVisible());
        press(dlg, "btnOK");
    });
    EXPECT_EQ(AskClockOutTips(data(), nullptr, QStringLiteral("104"), kDay), cents(1500));
    EXPECT_TRUE(driver.done());
}

TEST_P(ClockOutTipsTest, NothingAboveTheKnownTipsProposesNothing)
{
    // With 40.00 collected, 45.00 - 40.00 - 10.00 is negative, so both the label and the returned
    // amount are zero.
    exampleDay(4000);
    ModalDriver driver;
    driver.then([](QWidget* dlg) {
        EXPECT_EQ(text(dlg, "labRecommended"), QStringLiteral("$0.00"));
        EXPECT_EQ(text(dlg, "labCashTips"), QStringLiteral("0.00"));
        press(dlg, "btnOK");
    });
    EXPECT_EQ(AskClockOutTips(data(), nullptr, QStringLiteral("104"), kDay), Money());
    EXPECT_TRUE(driver.done());
}

TEST_P(ClockOutTipsTest, AddTipsReplacesTheProposalAndCancelGivesNothing)
{
    exampleDay();
    ModalDriver driver;
    driver.then([](QWidget* dlg) {
        auto* add = modal::child<QAbstractButton>(dlg, QStringLiteral("btnUpdate"));
        // The click is posted to the event loop rather than made directly. The keypad it opens is
        // then the next modal the driver handles.
        QTimer::singleShot(0, add, [add] { modal::click(add); });
    });
    driver.then([](QWidget* pad) {
        EXPECT_EQ(pad->windowTitle(), QStringLiteral("Enter additional tips"));
        EXPECT_EQ(modal::child<QLabel>(pad, QStringLiteral("labDisplay"))->text(), QStringLiteral("0.00"));
        // Keys 8 and 00 enter 800 cents, which the keypad shows as 8.00.
        for (const char* key : { "btnKey8", "btnKey00", "btnOk" })
            press(pad, key);
    });
    driver.then([](QWidget* dlg) {
        // The keypad amount replaces the 15.00 proposal instead of adding to it.
        EXPECT_EQ(text(dlg, "labCashTips"), QStringLiteral("8.00"));
        press(dlg, "btnOK");
    });
    EXPECT_EQ(AskClockOutTips(data(), nullptr, QStringLiteral("104"), kDay), cents(800));

    driver.then([](QWidget* dlg) { press(dlg, "btnCancel"); });
    // Cancel returns zero even though a 15.00 proposal was on screen.
    EXPECT_EQ(AskClockOutTips(data(), nullptr, QStringLiteral("104"), kDay), Money());
    EXPECT_TRUE(driver.done());
}

// Done and Cancel are the only ways out: Escape must not throw away the
// proposal as Cancel would, and there is no close box.
TEST_P(ClockOutTipsTest, EscapeLeavesTheDialogOpen)
{
    exampleDay();
    ModalDriver driver;
    driver.then([](QWidget* dlg) {
        EXPECT_FALSE(dlg->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        modal::pressKey(dlg, Qt::Key_Escape);
        // Escape is sent both to the dialog and to its Done button, so neither path may close it.
        modal::pressKey(modal::findChildWidget(dlg, QStringLiteral("btnOK")), Qt::Key_Escape);
    });
    driver.then([](QWidget* dlg) {
        // If either Escape had closed the dialog, this step would see some other window or none.
        ASSERT_EQ(dlg->objectName(), QStringLiteral("formClockOutTips"));
        press(dlg, "btnOK");
    });
    EXPECT_EQ(AskClockOutTips(data(), nullptr, QStringLiteral("104"), kDay), cents(1500));
    EXPECT_TRUE(driver.done());
}

TEST_P(ClockOutTipsTest, WithoutAPercentageOrAnAllocatedTypeThereIsNoWorksheet)
{
    exampleDay();
    const auto noWorksheet = [this] {
        ModalDriver driver;
        driver.then([](QWidget* dlg) {
            EXPECT_FALSE(modal::findChildWidget(dlg, QStringLiteral("panelAllocateTips"))->isVisible());
            EXPECT_EQ(text(dlg, "labReportedTips"), QStringLiteral("20.00"));
            press(dlg, "btnOK");
        });
        // With no worksheet there is no proposal, so Done returns zero while the order tips line
        // still shows 20.00.
        EXPECT_EQ(AskClockOutTips(data(), nullptr, QStringLiteral("104"), kDay), Money());
        EXPECT_TRUE(driver.done());
    };
    putOption(QStringLiteral("Default Cash Tip Percent"), QStringLiteral("0"));
    noWorksheet();
    putOption(QStringLiteral("Default Cash Tip Percent"), QStringLiteral("15"));
    // The false value comes from the dialect because the backends under test store booleans
    // differently.
    exec(
        QStringLiteral("UPDATE \"ServiceType\" SET \"Allocated for Tips\" = ?"), { data().dialect().boolValue(false) });
    noWorksheet();
}

TEST_P(ClockOutTipsTest, HiddenTipsLineLeavesTheWorksheet)
{
    exampleDay();
    putOption(QStringLiteral("Hide Clock Out Tips Line"), QStringLiteral("T"));
    ModalDriver driver;
    driver.then([](QWidget* dlg) {
        for (const char* hidden : { "labYourTipsFromToday", "labReportedTips", "Shape1" })
            EXPECT_FALSE(modal::findChildWidget(dlg, QString::fromLatin1(hidden))->isVisible()) << hidden;
        EXPECT_TRUE(modal::findChildWidget(dlg, QStringLiteral("panelAllocateTips"))->isVisible());
        EXPECT_TRUE(modal::findChildWidget(dlg, QStringLiteral("labCashTips"))->isVisible());
        press(dlg, "btnOK");
    });
    EXPECT_EQ(AskClockOutTips(data(), nullptr, QStringLiteral("104"), kDay), cents(1500));
    EXPECT_TRUE(driver.done());
}

// Instantiates the TEST_P cases of this fixture; without an instantiation none of them would run.
CVN_DB_TEST_SUITE(ClockOutTipsTest);

} // namespace
