// The screen's Edit Cash Tips button.

#include "timeclock/MainScreenTest.h"

namespace
{

// Edit Cash Tips: permission 64 edits everyone's, 9 one's own, neither asks a
// manager; staff who no longer work here are refused.
TEST_P(MainScreenEntriesTest, EditCashTipsOpensTheEditorByPermission)
{
    exec(QStringLiteral("INSERT INTO \"Permissions\" (\"Group Number\", \"Operation\") VALUES (3, 9)"));
    createShown();
    const auto audits = [this] {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM \"Audit\" WHERE \"Description\" LIKE ?"),
            { QStringLiteral("%Staff Member%") })
            .toInt();
    };
    for (const auto& [pin, allStaff] : { std::pair { "1234", true }, std::pair { "5555", false } }) {
        SCOPED_TRACE(pin);
        ModalDriver driver;
        driver.then([allStaff](QWidget* dlg) {
            ASSERT_EQ(dlg->objectName(), QStringLiteral("formCashTipEdit"));
            EXPECT_EQ(static_cast<TformCashTipEdit*>(dlg)->FboAllStaff, allStaff);
            modal::click(modal::child<QAbstractButton>(dlg, QStringLiteral("sbClose")));
        });
        typePin(pin);
        modal::click(form->sbEditCashTips);
        EXPECT_TRUE(driver.done());
        EXPECT_TRUE(form->session().FPassword.isEmpty());
    }
    EXPECT_EQ(audits(), 0);

    const auto expectMessage = [](ModalDriver& driver, const char* text) {
        driver.then([text](QWidget* dlg) {
            EXPECT_EQ(modal::child<QLabel>(dlg, QStringLiteral("labMessage"))->text(), QString::fromUtf8(text));
            modal::click(modal::child<QAbstractButton>(dlg, QStringLiteral("sbOK")));
        });
    };
    {
        // Neither permission: the manager is asked and does not approve.
        ModalDriver driver;
        driver.then([](QWidget* dlg) {
            ASSERT_EQ(dlg->objectName(), QStringLiteral("formManagerOverride"));
            modal::click(modal::child<QAbstractButton>(dlg, QStringLiteral("sbOK")));
        });
        expectMessage(driver, "Access Denied!");
        typePin("3333");
        modal::click(form->sbEditCashTips);
        EXPECT_TRUE(driver.done());
        EXPECT_EQ(form->session().FPassword, QStringLiteral("3333")) << "the PIN stays";
        EXPECT_EQ(audits(), 1);
        EXPECT_EQ(scalar(QStringLiteral("SELECT \"User Code\" FROM \"Audit\"")).toString(), QStringLiteral("103"));
        EXPECT_EQ(beeper.count, 0);
    }
    const struct {
        const char* pin;
        const char* message;
        int beeps;
        int auditRows;
    } refusals[] = {
        { "4444", "Staff member is a Former Employee", 1, 1 },
        { "6666", "Staff member is not active", 1, 0 },
        { "9999", "Invalid PIN", 0, 0 },
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.pin);
        form->SetPassword(QString());
        const int beeps = beeper.count;
        const int rows = audits();
        ModalDriver driver;
        expectMessage(driver, r.message);
        typePin(r.pin);
        modal::click(form->sbEditCashTips);
        EXPECT_TRUE(driver.done());
        EXPECT_TRUE(form->session().FPassword.isEmpty());
        EXPECT_EQ(beeper.count - beeps, r.beeps);
        EXPECT_EQ(audits() - rows, r.auditRows);
    }
    EXPECT_TRUE(messages.shown.isEmpty());
}

// A refusal that wipes the PIN wipes its mask and closes the entries with it;

} // namespace
