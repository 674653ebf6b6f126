/*
 * Tests the manager-override flow in two parts. The first is a pure check of how a manager code is
 * read from a "name (code)" text. The rest are database-backed tests that drive the real Access
 * Denied dialog and its PIN keypad. A ModalDriver hands each step queued with then() the next
 * modal window, in order, so the then() calls must follow the order in which the dialogs come up.
 * ShowManagerOverride returns whether approval was given, and writes the approver's code and name
 * into its reference arguments.
 */
#include "timeclock/ManagerOverride.h"
#include "os/SimulatedFingerprintReader.h"
#include "support/ModalDriver.h"
#include "timeclock/TimeClockDbTest.h"

#include <QAbstractButton>
#include <gtest/gtest.h>

namespace
{

// As the cases show, a code is found only after an opening parenthesis with a space before it, and
// the last such one wins. So "Pat Lee(M7)" and a bare "(M7)" give no code, while " (M7)" gives M7.
// An empty pair gives a code that is present but empty.
TEST(ManagerOverride, CodeIsReadFromTheLastOpeningParenthesis)
{
    // A null code: the text names no code, and the caller keeps the one it had.
    const struct {
        const char* text;
        const char* code;
    } cases[] = {
        { "Pat Lee (M7)", "M7" },
        { "Pat (PJ) Lee (M7)", "M7" },
        { "Pat Lee (Grill) (M7)", "M7" },
        { " (M7)", "M7" },
        { "Pat Lee ()", "" },
        { "Pat Lee", nullptr },
        { "Pat Lee(M7)", nullptr },
        { "(M7)", nullptr },
        { "", nullptr },
    };
    for (const auto& c : cases) {
        const std::optional<QString> code = managerCodeFromNameId(QString::fromLatin1(c.text));
        // A null expected code selects a has_value check, because comparing against an optional
        // empty string would pass a result that is wrongly present but empty.
        if (c.code)
            EXPECT_EQ(code, std::optional<QString>(QString::fromLatin1(c.code))) << c.text;
        else
            EXPECT_FALSE(code.has_value()) << c.text;
    }
}

// Parameterised fixture, instantiated by CVN_DB_TEST_SUITE at the end of the file. Any message
// FakeMessages recorded during a test turns into a failure in TearDown.
class ManagerOverrideTest : public TimeClockDbTest
{
protected:
    FakeMessages messages;

    void SetUp() override
    {
        TimeClockDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Group 1 keeps its permissions and group 3 loses kTimeClockEntry, so M7 (PIN 4321) may
        // approve and 205 (PIN 1111) may not.
        addGroup(1);
        addGroup(3);
        deny(3, kTimeClockEntry);
        // The first name already holds a parenthesis, so the expected name "Pat (PJ) Lee (M7)"
        // checks that the code still comes from the last opening.
        addStaff(QStringLiteral("M7"), QStringLiteral("4321"), 1, QStringLiteral("Pat (PJ)"));
        addStaff(QStringLiteral("205"), QStringLiteral("1111"), 3, QStringLiteral("Ann"));
    }
    void TearDown() override
    {
        for (const auto& shown : messages.shown)
            ADD_FAILURE() << "error shown: " << shown.second.toStdString();
        TimeClockDbTest::TearDown();
    }

    // Override, then the PIN typed on the keypad's keys and OK.
    void overrideWith(ModalDriver& driver, const QString& pin)
    {
        // Queues two steps. The first answers the Access Denied dialog, whose sbManager button
        // opens the keypad; the second types on that keypad.
        driver.then([](QWidget* dlg) {
            EXPECT_EQ(dlg->objectName(), QStringLiteral("formManagerOverride"));
            EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Access Denied"));
            modal::click(modal::child<QAbstractButton>(dlg, QStringLiteral("sbManager")));
        });
        driver.then([pin](QWidget* pad) {
            EXPECT_EQ(pad->objectName(), QStringLiteral("formNumberPad"));
            EXPECT_EQ(pad->windowTitle(), QStringLiteral("Enter PIN"));
            // Keypad keys are named btnKey followed by the digit, so the PIN takes one click per
            // character.
            for (const QChar digit : pin)
                modal::click(modal::child<QAbstractButton>(pad, QStringLiteral("btnKey") + digit));
            modal::click(modal::child<QAbstractButton>(pad, QStringLiteral("btnOk")));
        });
    }
};

TEST_P(ManagerOverrideTest, PermittedManagerApprovesAndIsNamedWithTheCode)
{
    ModalDriver driver;
    overrideWith(driver, QStringLiteral("4321"));
    // Starting values of "old" show that an approval overwrites whatever the caller held.
    QString id = QStringLiteral("old");
    QString nameId;
    EXPECT_TRUE(ShowManagerOverride(data(), nullptr, kTimeClockEntry, id, nameId, QString()));
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(nameId, QStringLiteral("Pat (PJ) Lee (M7)"));
    EXPECT_EQ(id, QStringLiteral("M7"));
    // The approval is not left behind for the next question.
    EXPECT_FALSE(dm().CanManagerOverride(kTimeClockEntry, QString()));
}

TEST_P(ManagerOverrideTest, UnpermittedPinBringsTheDialogBackAndOkRefuses)
{
    ModalDriver driver;
    // 1111 is Ann's PIN, in the denied group. The keypad accepts it, but the dialog comes back,
    // and the extra step then presses OK there.
    overrideWith(driver, QStringLiteral("1111"));
    driver.then([](QWidget* dlg) {
        EXPECT_EQ(dlg->objectName(), QStringLiteral("formManagerOverride"));
        modal::click(modal::child<QAbstractButton>(dlg, QStringLiteral("sbOK")));
    });
    QString id = QStringLiteral("old");
    QString nameId = QStringLiteral("old (x)");
    EXPECT_FALSE(ShowManagerOverride(data(), nullptr, kTimeClockEntry, id, nameId, QString()));
    EXPECT_TRUE(driver.done());
    // A refusal empties both outputs instead of leaving the caller's "old" values.
    EXPECT_EQ(id, QString());
    EXPECT_EQ(nameId, QString());
}

TEST_P(ManagerOverrideTest, ASecondTryAfterARefusalMayStillApprove)
{
    ModalDriver driver;
    // After the first round is refused the dialog returns, and the second queued round, starting
    // with its sbManager click, handles it.
    overrideWith(driver, QStringLiteral("1111"));
    overrideWith(driver, QStringLiteral("4321"));
    QString id;
    QString nameId;
    EXPECT_TRUE(ShowManagerOverride(data(), nullptr, kTimeClockEntry, id, nameId, QString()));
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(id, QStringLiteral("M7"));
}

// Closing the program frees what is open: the dialog may go while the
// keypad it owns is up.
TEST_P(ManagerOverrideTest, DialogFreedUnderTheKeypadApprovesNothing)
{
    ModalDriver driver;
    driver.then([](QWidget* dlg) { modal::click(modal::child<QAbstractButton>(dlg, QStringLiteral("sbManager"))); });
    driver.then([](QWidget* pad) {
        ASSERT_EQ(pad->objectName(), QStringLiteral("formNumberPad"));
        // The keypad's parent is the override dialog. Deleting it while the keypad's modal loop
        // runs must still end in a refusal with cleared outputs.
        delete pad->parentWidget();
    });
    QString id = QStringLiteral("old");
    QString nameId = QStringLiteral("old (x)");
    EXPECT_FALSE(ShowManagerOverride(data(), nullptr, kTimeClockEntry, id, nameId, QString()));
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(id, QString());
    EXPECT_EQ(nameId, QString());
}

// The dialog has OK and Override but no Cancel: Escape answers nothing, and
// no close box offers a way out either.
TEST_P(ManagerOverrideTest, EscapeAndTheTitleBarCannotAnswer)
{
    ModalDriver driver;
    driver.then([](QWidget* dlg) {
        EXPECT_FALSE(dlg->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        modal::pressKey(dlg, Qt::Key_Escape);
        // If either Escape had closed the dialog, the overrideWith steps queued next would find no
        // dialog and driver.done() would fail.
        modal::pressKey(modal::findChildWidget(dlg, QStringLiteral("sbOK")), Qt::Key_Escape);
    });
    overrideWith(driver, QStringLiteral("4321"));
    QString id;
    QString nameId;
    EXPECT_TRUE(ShowManagerOverride(data(), nullptr, kTimeClockEntry, id, nameId, QString()));
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(id, QStringLiteral("M7"));
}

// A staff member's finger on the keypad passes its check, so the keypad
// closes and logs the login; the staff member may not approve, and the
// dialog comes back.
TEST_P(ManagerOverrideTest, FingerprintOfStaffWhoMayNotApproveStillLogsTheLogin)
{
    SimulatedFingerprintReader reader;
    reader.attach();
    // The simulated reader is attached and made the application's reader, so the keypad receives
    // its touches.
    setAppFingerprintReader(&reader);
    // Enrols Ann's finger for staff code 205, so a touch of "ann" matches her.
    exec(QStringLiteral("UPDATE \"Staff\" SET \"Fingerprint Template\" = ? WHERE \"Code\" = ?"),
        { SimulatedFingerprintReader::enrol(QStringLiteral("ann")), QStringLiteral("205") });
    ModalDriver driver;
    driver.then([](QWidget* dlg) { modal::click(modal::child<QAbstractButton>(dlg, QStringLiteral("sbManager"))); });
    driver.then([&](QWidget* pad) {
        ASSERT_EQ(pad->objectName(), QStringLiteral("formNumberPad"));
        EXPECT_TRUE(reader.touch(QStringLiteral("ann")));
    });
    driver.then([](QWidget* dlg) {
        EXPECT_EQ(dlg->objectName(), QStringLiteral("formManagerOverride"));
        modal::click(modal::child<QAbstractButton>(dlg, QStringLiteral("sbOK")));
    });
    QString id;
    QString nameId;
    EXPECT_FALSE(ShowManagerOverride(data(), nullptr, kTimeClockEntry, id, nameId, QString()));
    EXPECT_TRUE(driver.done());
    // A non-null Last Login proves the login was recorded even though the override was refused.
    EXPECT_FALSE(
        scalar(QStringLiteral("SELECT \"Last Login\" FROM \"Staff\" WHERE \"Code\" = ?"), { QStringLiteral("205") })
            .isNull());
}

CVN_DB_TEST_SUITE(ManagerOverrideTest);

} // namespace
