// The main screen's Correction button on the demo restaurant: who may open
// the clock correction, and a correction made through the real dialogs.

#include "dbsetup/DemoData.h"
#include "support/ConfigFolder.h"
#include "timeclock/CorrectionDbTest.h"
#include "timeclock/CorrectionDialogs.h"
#include "timeclock/mainTimeClock.h"
#include "widgets/SmoothButton.h"
#include "widgets/dcTouchButton.h"

#include <QScreen>
#include <gtest/gtest.h>
#include <optional>

namespace
{

using namespace correction;

// The demo data is loaded for this Monday, and every server time the cases set falls on it.
const QDate kMonday(2025, 3, 3);

class MainScreenCorrectionTest : public CorrectionDbTest
{
protected:
    // Returns early when the base set-up skipped or failed fatally. The config folder exists
    // before the options are cleared and the demo is loaded, and the screen is built only after
    // the server clock reads 15:50.
    void SetUp() override
    {
        CorrectionDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_config.emplace();
        exec(QStringLiteral("DELETE FROM \"ProgramOptions\""));
        loadDemoData(data(), system(), kMonday);
        setServerTime(clock, db::naive(kMonday, QTime(15, 50)));
        form = std::make_unique<TformTimeClockMain>(dm());
        form->show();
    }
    // Destroys the screen first, then the config folder, and leaves the database teardown to the
    // base, reversing SetUp's order.
    void TearDown() override
    {
        form.reset();
        m_config.reset();
        CorrectionDbTest::TearDown();
    }
    // For each PIN character, clicks every touch key whose caption is exactly that character; a
    // character with no matching key is passed over.
    void typePin(const char* pin)
    {
        const auto keys = form->findChildren<TdcTouchButton*>();
        for (const char* c = pin; *c; ++c) {
            for (TdcTouchButton* key : keys) {
                if (key->Caption() == QString(QChar::fromLatin1(*c)))
                    modal::click(key);
            }
        }
    }

    std::unique_ptr<TformTimeClockMain> form;

private:
    std::optional<ConfigFolder> m_config;
};

TEST_P(MainScreenCorrectionTest, RefusalsSayWhyAndClearThePin)
{
    struct Case {
        const char* pin;
        const char* message;
        int beeps;
        const char* audit;
    };
    // Each row holds the PIN typed, the one message it must show, the beeps it adds, and the
    // single audit row it adds, or nullptr for none.
    const Case cases[] = {
        { "9999", "Invalid PIN", 0, nullptr },
        { "6666", "Staff member is not active", 1, nullptr },
        { "4444", "Staff member is a Former Employee", 1,
            "Access|105|Access denied trying to do a time clock entry.  Staff Member 105 is a former employee." },
        { "3333", "Access Denied!", 0, "Access|103|Access denied for time clock correction.  Staff Member: 103" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pin);
        // The beep and audit counts are taken before each case, so the checks below see only what
        // that case adds.
        const int beepsBefore = beeper.count;
        const qsizetype auditBefore = audit().size();
        typePin(c.pin);
        ModalDriver driver;
        driver.then([&](QWidget* message) { EXPECT_EQ(answerMessage(message), QString::fromUtf8(c.message)); });
        modal::click(form->sbCorrection);
        EXPECT_TRUE(driver.done());
        EXPECT_EQ(beeper.count - beepsBefore, c.beeps);
        const QStringList rows = audit().mid(auditBefore);
        EXPECT_EQ(rows, c.audit ? QStringList { QString::fromUtf8(c.audit) } : QStringList());
        // Every refusal, whatever its reason, leaves the PIN empty and the Correction button
        // disabled.
        EXPECT_TRUE(form->session().FPassword.isEmpty());
        EXPECT_FALSE(form->sbCorrection->isEnabled());
    }
}

TEST_P(MainScreenCorrectionTest, AdministratorCorrectsAClockInThroughTheRealDialogs)
{
    // Tom (103) clocks in at 15:50 to give the correction an open row; 1234 then opens the
    // correction, which the audit credits to manager 100.
    typePin("3333");
    modal::click(form->sbIn);
    ASSERT_EQ(openRows("103"), 1);

    setServerTime(clock, db::naive(kMonday, QTime(16, 30)));
    typePin("1234");
    ModalDriver driver;
    // The first modal must be the full-screen correction dialog; Correct In is pressed on it
    // through pressLater.
    driver.then([](QWidget* dlg) {
        ASSERT_EQ(dlg->objectName(), QStringLiteral("formClockCorrection"));
        EXPECT_EQ(dlg->geometry(), dlg->screen()->geometry()) << "full screen";
        pressLater(dlg, "sbCorrectIn");
    });
    driver.then([](QWidget* dlg) {
        // Choosing 3:45 with the flag set yields the 15:45 clock-in checked below.
        chooseTime(dlg, 3, 45, true);
        chooseBusinessDay(dlg, kMonday);
        press(dlg, "sbOK");
    });
    // The correction dialog shows again after OK and is closed, which ends the driver's three
    // steps.
    driver.then([](QWidget* dlg) { press(dlg, "sbClose"); });
    modal::click(form->sbCorrection);
    EXPECT_TRUE(driver.done());

    EXPECT_EQ(scalar(QStringLiteral("SELECT \"TI Approved By\" FROM \"Hours\" WHERE \"Staff Code\" = '103'")),
        QStringLiteral("100"));
    EXPECT_EQ(
        db::readDateTime(scalar(QStringLiteral("SELECT \"Time In\" FROM \"Hours\" WHERE \"Staff Code\" = '103'"))),
        db::naive(kMonday, QTime(15, 45)));
    EXPECT_EQ(audit().last(),
        QStringLiteral("Change|100|Manager 100 did a time clock IN correction for staff member 103. The hours were "
                       "changed from 3/3/2025 3:50 pm to 3/3/2025 3:45 pm."));
    EXPECT_TRUE(form->session().FPassword.isEmpty());
}

CVN_DB_TEST_SUITE(MainScreenCorrectionTest);

} // namespace
