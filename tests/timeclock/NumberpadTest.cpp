/*
 * Tests the number keypad at three levels: the NumberpadModel's per-mode key limits and masking,
 * parseCardNumberText's reading of a card field, and the ShowNumberPad dialog itself. Each
 * ModalDriver callback queued with then() answers the next modal window in order, and done()
 * confirms they all ran. Plain number-entry tests pass an empty Database. The database fixture
 * adds one staff member, M7 with PIN 1234567, and fails the test if any error reached the message
 * display. The fingerprint fixture adds an attached simulated reader and staff enrolled with
 * templates and last-login times.
 */
#include "timeclock/Numberpad.h"
#include "cards/ECardReader.h"
#include "db/DbTypes.h"
#include "os/FingerprintCapture.h"
#include "os/SimulatedFingerprintReader.h"
#include "support/ModalDriver.h"
#include "timeclock/TimeClockDbTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace
{

// Keys typed one by one on a fresh entry: what is kept, how it shows, and
// how many keys were refused with a beep.
struct LimitCase {
    const char* name;
    // Entry mode passed to NumberpadModel; a negative mode behaves as number entry.
    int mode;
    bool guest;
    // Keys fed in order to AddKey, one call each.
    QStringList keys;
    QString value;
    // How many AddKey calls returned false.
    int refused;
    // Expected displayText(): the digits in number entry, asterisks in the PIN modes.
    QString display;
};

// Builds a list holding key the given number of times; a count of zero or less gives an empty
// list.
QStringList repeat(const QString& key, int times)
{
    QStringList keys;
    for (int i = 0; i < times; ++i)
        keys << key;
    return keys;
}

// The limit is checked against the length before the key is added, so a two-character "00" can
// push past it. In number mode, seven 7s leave length 7, below 8, so "00" is accepted and gives 9
// characters; the next "1" is refused. With eight digits held, "00" is refused. Manager PINs
// accept 31 single digits, or 30 digits plus "00" for 32.
TEST(NumberpadModel, LimitsPerModeAreTestedBeforeTheKeySoDoubleZeroMayOvershoot)
{
    // The manager display stops at 30 asterisks even when the value holds 31 or 32 characters.
    const QString stars30(30, u'*');
    const LimitCase cases[] = {
        { "number: seven digits and 00, then refused", kNumberEntryMode, false,
            repeat("7", 7) + QStringList { "00", "1" }, "777777700", 1, "777777700" },
        { "number: eight digits, then 00 refused", kNumberEntryMode, false, repeat("1", 8) + QStringList { "00" },
            "11111111", 1, "11111111" },
        { "guest: a digit and 00, then refused", kNumberEntryMode, true, { "4", "00", "5" }, "400", 1, "400" },
        { "manager: 31 accepted, 32nd refused", kManagerPinMode, false, repeat("9", 32), QString(31, u'9'), 1,
            stars30 },
        { "manager: 30 and 00 give 32", kManagerPinMode, false, repeat("9", 30) + QStringList { "00", "1" },
            QString(30, u'9') + "00", 1, stars30 },
        { "user login shows asterisks", kUserLoginMode, false, { "1", "2" }, "12", 0, "**" },
        { "a mode below 0 is number entry", -3, false, repeat("2", 9), "22222222", 1, "22222222" },
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh model, so no state carries between rows.
        NumberpadModel entry(c.mode, c.guest);
        int refused = 0;
        for (const QString& key : c.keys)
            refused += entry.AddKey(key) ? 0 : 1;
        EXPECT_EQ(entry.Value(), c.value);
        EXPECT_EQ(refused, c.refused);
        EXPECT_EQ(entry.displayText(), c.display);
    }
}

// A value that merely equals the marker counts as typed text and is masked like any PIN. Only
// setFingerprintValue() flags it and shows the checking text. Any later key drops the flag.
TEST(NumberpadModel, OnlyTheFingerprintPathShowsAndFlagsTheMarker)
{
    NumberpadModel entry(kManagerPinMode);
    entry.SetValue(kFingerprintLoginMarker);
    EXPECT_FALSE(entry.isFingerprintValue());
    EXPECT_EQ(entry.displayText(), QString(13, u'*'));
    entry.setFingerprintValue();
    EXPECT_TRUE(entry.isFingerprintValue());
    EXPECT_EQ(entry.displayText(), QStringLiteral("Checking Fingerprint"));
    entry.AddKey(QStringLiteral("1"));
    EXPECT_FALSE(entry.isFingerprintValue());
}

// In these cases, scanned is true exactly when the text ends with '?'. The leading ';' and the '='
// separator are dropped and the digits on either side are joined. Text starting with '~' passes
// through unchanged. A bracketed stripe keeps 29 digits, while bare digits keep 30.
TEST(NumberpadModel, CardFieldTextGivesDigitsAndTellsAWholeStripe)
{
    const struct {
        const char* text;
        const char* value;
        bool scanned;
    } cases[] = {
        { ";12345=67?", "1234567", true },
        { ";12345=67", "1234567", false },
        { "?123", "123", false },
        { "12?3?", "123", true },
        { "~code 7", "~code 7", false },
        { ";1234567890123456789012345678901234567890?", "12345678901234567890123456789", true },
        { "1234567890123456789012345678901234567890", "123456789012345678901234567890", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto input = parseCardNumberText(QString::fromLatin1(c.text));
        ASSERT_TRUE(input.has_value());
        EXPECT_EQ(input->value, QString::fromLatin1(c.value));
        EXPECT_EQ(input->scanned, c.scanned);
    }
    // Empty text yields no value at all, not an empty one.
    EXPECT_FALSE(parseCardNumberText(QString()).has_value());
}

// Looks up a keypad button by its object name.
QAbstractButton* key(QWidget* dlg, const QString& name)
{
    return modal::child<QAbstractButton>(dlg, name);
}
// Text of the dialog's display label.
QString display(QWidget* dlg)
{
    return modal::child<QLabel>(dlg, QStringLiteral("labDisplay"))->text();
}

// Number entry reads no database, so these keypads get a handle on none.
TEST(NumberPad, NumberEntryTakesKeysUpToItsLimitAndHandsBackTheNumber)
{
    FakeBeeper beeper;
    FakeSleeper sleeper;
    // The starting value appears in the display before any key is pressed.
    int value = 35;
    ModalDriver driver;
    driver.then([&](QWidget* dlg) {
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Enter Number"));
        EXPECT_EQ(display(dlg), QStringLiteral("35"));
        EXPECT_TRUE(key(dlg, QStringLiteral("btnCancel"))->isVisible());
        // Clear empties the display, 1 to 7 give seven digits and "00" makes nine. The final 9 is
        // refused, giving the single beep.
        for (const char* name : { "btnClear", "btnKey1", "btnKey2", "btnKey3", "btnKey4", "btnKey5", "btnKey6",
                 "btnKey7", "btnKey00", "btnKey9" })
            modal::click(key(dlg, QString::fromLatin1(name)));
        EXPECT_EQ(display(dlg), QStringLiteral("123456700"));
        EXPECT_EQ(beeper.count, 1);
        // A pause for every key, the refused one too; none for Clear.
        EXPECT_EQ(sleeper.pauses, QList<std::chrono::milliseconds>(9, std::chrono::milliseconds(100)));
        // Backspace drops the last 0, leaving 12345670 for OK to hand back.
        modal::click(key(dlg, QStringLiteral("btnBackspace")));
        modal::click(key(dlg, QStringLiteral("btnOk")));
    });
    // An empty title falls back to "Enter Number".
    EXPECT_TRUE(ShowNumberPad(Database(), nullptr, value, QString(), kNumberEntryMode, true));
    EXPECT_EQ(value, 12345670);
    EXPECT_TRUE(driver.done());

    ModalDriver cancel;
    // Escape cancels even after a key was pressed: the call returns false and the earlier value
    // stays untouched.
    cancel.then([&](QWidget* dlg) {
        modal::click(key(dlg, QStringLiteral("btnKey9")));
        modal::typeKey(dlg, Qt::Key_Escape);
    });
    EXPECT_FALSE(
        ShowNumberPad(Database(), nullptr, value, QStringLiteral("Enter Number of Guests"), kNumberEntryMode, false));
    EXPECT_EQ(value, 12345670);
}

TEST(NumberPad, EmployeeCardButtonNeedsTheCallerAndTheWorkstation)
{
    // All four combinations of the workstation reader setting and the caller's permission.
    for (const bool reader : { false, true }) {
        for (const bool allowed : { false, true }) {
            SCOPED_TRACE(::testing::Message() << "reader " << reader << ", allowed " << allowed);
            // The global reader setting is changed per case before the dialog is built.
            UseEmployeeCardReader = reader;
            int value = 0;
            ModalDriver driver;
            driver.then([&](QWidget* dlg) {
                // The card button appears only when the workstation has a reader and the caller
                // allows it.
                const bool shown = reader && allowed;
                EXPECT_EQ(key(dlg, QStringLiteral("btnEmployeeCard"))->isVisible(), shown);
                // The dialog always extends below Cancel, but below the card button only when that
                // button is shown, so its height follows the button's visibility.
                EXPECT_GT(dlg->height(), key(dlg, QStringLiteral("btnCancel"))->geometry().bottom());
                EXPECT_EQ(dlg->height() > key(dlg, QStringLiteral("btnEmployeeCard"))->geometry().bottom(), shown);
                // A keyboard-style reader types into the card field unless the
                // workstation's own reader is in use.
                EXPECT_EQ(dlg->focusWidget() == modal::findChildWidget(dlg, QStringLiteral("edCardNumber")), !reader);
                modal::click(key(dlg, QStringLiteral("btnCancel")));
            });
            ShowNumberPad(Database(), nullptr, value, QString(), kNumberEntryMode, allowed);
        }
    }
}

// Database-backed keypad tests; the staff table is seeded for each run.
class NumberPadDbTest : public TimeClockDbTest
{
protected:
    FakeMessages messages;

    void SetUp() override
    {
        TimeClockDbTest::SetUp();
        // Seeding is skipped when the base fixture skipped the test or failed fatally.
        if (IsSkipped() || HasFatalFailure())
            return;
        addGroup(1);
        // The one staff PIN the manager tests enter; it belongs to group 1.
        addStaff(QStringLiteral("M7"), QStringLiteral("1234567"), 1);
    }
    void TearDown() override
    {
        // Nothing may have ended in the application's error display.
        for (const auto& shown : messages.shown)
            ADD_FAILURE() << "error shown: " << shown.second.toStdString();
        TimeClockDbTest::TearDown();
    }
    // Who the keypad identified, as the approval dialog will read it.
    QString identifiedManager() { return dm().ClearManagerOverride(); }
};

// Manager PIN mode offers no Cancel and ignores Escape and close. OK on an empty entry is ignored,
// and a PIN matching no staff member is refused with a message.
TEST_P(NumberPadDbTest, ManagerPinModeClosesOnlyForAStaffMembersPin)
{
    ModalDriver driver;
    driver.then([&](QWidget* dlg) {
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Enter PIN"));
        EXPECT_EQ(display(dlg), QStringLiteral("Manager PIN"));
        EXPECT_FALSE(key(dlg, QStringLiteral("btnCancel"))->isVisible());
        modal::typeKey(dlg, Qt::Key_Escape);
        dlg->close();
        EXPECT_TRUE(dlg->isVisible());
        // OK with nothing typed asks nobody.
        modal::click(key(dlg, QStringLiteral("btnOk")));
        EXPECT_TRUE(dlg->isVisible());
        // "99" matches no staff PIN, so the check below refuses it.
        for (const char* name : { "btnKey9", "btnKey9" })
            modal::click(key(dlg, QString::fromLatin1(name)));
        EXPECT_EQ(display(dlg), QStringLiteral("**"));
        // The refusal's message is modal too: pressed from its own event so
        // the driver can answer the message.
        QAbstractButton* ok = key(dlg, QStringLiteral("btnOk"));
        QTimer::singleShot(0, ok, [ok] { modal::click(ok); });
    });
    // The refusal appears as its own modal message, answered here before the keypad resumes.
    driver.then([&](QWidget* msg) {
        EXPECT_EQ(msg->objectName(), QStringLiteral("formBigMessage"));
        EXPECT_EQ(modal::child<QLabel>(msg, QStringLiteral("labMessage"))->text(), QStringLiteral("Access Denied"));
        modal::click(modal::child<QAbstractButton>(msg, QStringLiteral("sbOK")));
    });
    driver.then([&](QWidget* dlg) {
        EXPECT_EQ(dlg->objectName(), QStringLiteral("formNumberPad"));
        // After the refusal the entry is emptied, so the display is blank rather than showing
        // asterisks.
        EXPECT_EQ(display(dlg), QString());
        modal::typeKey(dlg, Qt::Key_Escape);
        EXPECT_TRUE(dlg->isVisible());
        modal::typeText(dlg, QStringLiteral("1234567"));
        // Typed digits pause like the keys: two taps before, seven digits now.
        EXPECT_EQ(sleeper.pauses.size(), 9);
        modal::typeKey(dlg, Qt::Key_Return);
    });
    int value = 5;
    EXPECT_TRUE(ShowNumberPad(data(), nullptr, value, QStringLiteral("Enter PIN"), kManagerPinMode, true));
    EXPECT_TRUE(driver.done());
    // On a successful manager check, the caller's value is set to 0 and the identity is taken from
    // the manager override instead.
    EXPECT_EQ(value, 0);
    EXPECT_EQ(identifiedManager(), QStringLiteral("Pat Lee (M7)"));
    // No key was refused and no check failed audibly, so nothing beeped.
    EXPECT_EQ(beeper.count, 0);
}

// A ';' in the card field starts a 500 ms swipe window. During it Enter is ignored, and the
// closing '?' completes the entry with no key press.
TEST_P(NumberPadDbTest, KeyboardSwipeCompletesOnItsOwnAndItsEnterIsIgnored)
{
    ModalDriver driver;
    driver.then([&](QWidget* dlg) {
        auto* field = modal::child<QLineEdit>(dlg, QStringLiteral("edCardNumber"));
        auto* scan = dlg->findChild<QTimer*>(QStringLiteral("TimerScan"));
        ASSERT_NE(scan, nullptr);
        ASSERT_EQ(dlg->focusWidget(), field);
        // The leading ';' is dropped, so five digits show as five asterisks.
        modal::typeText(dlg, QStringLiteral(";12345"));
        EXPECT_TRUE(scan->isActive());
        EXPECT_EQ(scan->interval(), 500);
        EXPECT_EQ(display(dlg), QStringLiteral("*****"));
        // A check of "12345" now would refuse it with a message.
        modal::typeKey(dlg, Qt::Key_Return);
        EXPECT_TRUE(dlg->isVisible());
        // The closing '?' makes the field a whole stripe, so the keypad checks 1234567 and closes
        // on its own.
        modal::typeText(dlg, QStringLiteral("=67?"));
        // The swipe's digits go to the card field, not through the keys.
        EXPECT_TRUE(sleeper.pauses.isEmpty());
    });
    int value = 0;
    EXPECT_TRUE(ShowNumberPad(data(), nullptr, value, QStringLiteral("Enter PIN"), kManagerPinMode, true));
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(identifiedManager(), QStringLiteral("Pat Lee (M7)"));
}

// Once the swipe timer runs out, Enter checks whatever the card field holds, as it would for typed
// text.
TEST_P(NumberPadDbTest, EnterCountsAgainOnceTheSwipeTimeIsOver)
{
    ModalDriver driver;
    driver.then([&](QWidget* dlg) {
        auto* scan = dlg->findChild<QTimer*>(QStringLiteral("TimerScan"));
        ASSERT_NE(scan, nullptr);
        modal::typeText(dlg, QStringLiteral(";1234567"));
        QElapsedTimer waited;
        waited.start();
        // Events are pumped in 20 ms slices so the timer can fire; the 5 second cap stops a stuck
        // timer from hanging the test.
        while (scan->isActive() && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_FALSE(scan->isActive());
        modal::typeKey(dlg, Qt::Key_Return);
    });
    int value = 0;
    EXPECT_TRUE(ShowNumberPad(data(), nullptr, value, QStringLiteral("Enter PIN"), kManagerPinMode, true));
    EXPECT_EQ(identifiedManager(), QStringLiteral("Pat Lee (M7)"));
}

// With no staff rows, both PIN modes show the setup error instead of a keypad. They return false
// and leave the caller's value as it was.
TEST_P(NumberPadDbTest, PinModesWithoutStaffSayWhatToDoAndShowNoKeypad)
{
    // Empties the staff table so the check finds nobody.
    exec(QStringLiteral("DELETE FROM \"Staff\""));
    for (const int mode : { kUserLoginMode, kManagerPinMode }) {
        SCOPED_TRACE(mode);
        ModalDriver driver;
        driver.then([&](QWidget* msg) {
            EXPECT_EQ(msg->objectName(), QStringLiteral("formBigMessage"));
            EXPECT_EQ(msg->windowTitle(), QStringLiteral("Error!"));
            EXPECT_EQ(modal::child<QLabel>(msg, QStringLiteral("labMessage"))->text(),
                QStringLiteral("Staff members need to be setup first using the Backroom Console program"));
            modal::click(modal::child<QAbstractButton>(msg, QStringLiteral("sbOK")));
        });
        int value = 4;
        EXPECT_FALSE(ShowNumberPad(data(), nullptr, value, QString(), mode, false));
        EXPECT_TRUE(driver.done());
        EXPECT_EQ(value, 4);
    }
}

TEST_P(NumberPadDbTest, FingerprintMessageShowsOnlyWhileCaptureRuns)
{
    // Without an attached reader no capture starts, so the fingerprint line stays hidden; with one
    // it shows. A typed PIN closes the keypad in both cases.
    for (const bool starts : { false, true }) {
        SCOPED_TRACE(starts);
        // A capture starts exactly when a reader is attached.
        SimulatedFingerprintReader reader;
        if (starts)
            reader.attach();
        setAppFingerprintReader(&reader);
        ModalDriver driver;
        driver.then([&](QWidget* dlg) {
            EXPECT_EQ(modal::findChildWidget(dlg, QStringLiteral("labFingerprintMessage"))->isVisible(), starts);
            modal::typeText(dlg, QStringLiteral("1234567"));
            modal::typeKey(dlg, Qt::Key_Return);
        });
        int value = 0;
        EXPECT_TRUE(ShowNumberPad(data(), nullptr, value, QString(), kManagerPinMode, false));
    }
}

CVN_DB_TEST_SUITE(NumberPadDbTest);

// A NULL column maps to an invalid QDateTime, so never-logged-in staff compare cleanly with one.
QDateTime lastLogin(const QVariant& value)
{
    return value.isNull() ? QDateTime() : db::readDateTime(value);
}

// Adds an attached simulated reader to the database fixture and enrols staff against it.
class NumberPadFingerprintTest : public NumberPadDbTest
{
protected:
    void SetUp() override
    {
        NumberPadDbTest::SetUp();
        // The reader is attached before the keypad opens, so the keypad's capture can start.
        reader.attach();
        setAppFingerprintReader(&reader);
    }
    void enrol(const QString& code, const QString& finger, const QDateTime& login)
    {
        // The PIN is "9" followed by the code, so it never collides with M7's 1234567; the name
        // "Staff" yields identities such as "Staff 206 (206)".
        addStaff(code, QStringLiteral("9") + code, 1, QStringLiteral("Staff"), code);
        exec(QStringLiteral("UPDATE \"Staff\" SET \"Fingerprint Template\" = ? WHERE \"Code\" = ?"),
            { SimulatedFingerprintReader::enrol(finger), code });
        // Last Login stays NULL when no valid time is given, which marks staff who never logged
        // in.
        if (login.isValid())
            exec(QStringLiteral("UPDATE \"Staff\" SET \"Last Login\" = ? WHERE \"Code\" = ?"),
                { db::dateTimeText(login), code });
    }
    QVariant loginOf(const char* code)
    {
        return scalar(
            QStringLiteral("SELECT \"Last Login\" FROM \"Staff\" WHERE \"Code\" = ?"), { QString::fromLatin1(code) });
    }
    SimulatedFingerprintReader reader;
};

// Several staff share the finger: the latest login is tried first, and staff
// who never logged in come last on either engine.
TEST_P(NumberPadFingerprintTest, MatchTakesTheLatestLoginRecordsItAndClosesThroughTheCheck)
{
    // A fixed server time lets the recorded login be compared exactly.
    const QDateTime now = db::naive(QDate(2025, 3, 3), QTime(10, 0));
    setServerTime(clock, now);
    enrol(QStringLiteral("205"), QStringLiteral("shared"), db::naive(QDate(2025, 3, 1), QTime(8, 0)));
    enrol(QStringLiteral("207"), QStringLiteral("shared"), QDateTime());
    // 206 has the latest login of the three who share the finger, so it is tried first and
    // matches.
    enrol(QStringLiteral("206"), QStringLiteral("shared"), db::naive(QDate(2025, 3, 2), QTime(8, 0)));
    // The main screen's capture runs beneath the keypad.
    FingerprintCapture mainScreen({});
    int mainSamples = 0;
    QObject::connect(&mainScreen, &FingerprintCapture::OnComplete, [&] { ++mainSamples; });
    // A second capture is started first so the test can check it gets no sample while the keypad
    // is open.
    ASSERT_TRUE(mainScreen.StartCapture());

    ModalDriver driver;
    driver.then([&](QWidget* dlg) {
        EXPECT_TRUE(modal::findChildWidget(dlg, QStringLiteral("labFingerprintMessage"))->isVisible());
        // A touch with the shared finger matches and puts the marker in the entry, which the
        // display then reports.
        EXPECT_TRUE(reader.touch(QStringLiteral("shared")));
        EXPECT_EQ(display(dlg), QStringLiteral("Checking Fingerprint"));
    });
    int value = 0;
    EXPECT_TRUE(ShowNumberPad(data(), nullptr, value, QStringLiteral("Enter PIN"), kManagerPinMode, false));
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(identifiedManager(), QStringLiteral("Staff 206 (206)"));
    // Only the matched staff member's login time moves to now; 205 keeps its old time and 207
    // stays NULL.
    EXPECT_EQ(lastLogin(loginOf("206")), now);
    EXPECT_EQ(lastLogin(loginOf("205")), db::naive(QDate(2025, 3, 1), QTime(8, 0)));
    EXPECT_TRUE(loginOf("207").isNull());

    // The keypad's capture consumed the touch; once it closes, the next touch reaches the main
    // screen's capture.
    EXPECT_EQ(mainSamples, 0);
    EXPECT_TRUE(reader.touch(QStringLiteral("shared")));
    EXPECT_EQ(mainSamples, 1);
}

TEST_P(NumberPadFingerprintTest, NoMatchSaysNotValidAuditsAndTheKeypadStays)
{
    enrol(QStringLiteral("205"), QStringLiteral("ann"), QDateTime());
    ModalDriver driver;
    driver.then([&](QWidget* dlg) {
        auto* line = modal::child<QLabel>(dlg, QStringLiteral("labFingerprintMessage"));
        // An unknown finger sets the failure text and beeps once.
        EXPECT_TRUE(reader.touch(QStringLiteral("stranger")));
        EXPECT_EQ(line->text(), QStringLiteral("Fingerprint not valid!"));
        EXPECT_EQ(beeper.count, 1);
        // A poor sample changes the message without another beep, and the keypad stays open.
        EXPECT_TRUE(reader.touchPoorly());
        EXPECT_EQ(line->text(), QStringLiteral("Quality of the fingerprint sample was poor. Try again."));
        EXPECT_EQ(beeper.count, 1);
        EXPECT_TRUE(dlg->isVisible());
        // A typed PIN still works after failed fingerprint attempts.
        modal::typeText(dlg, QStringLiteral("1234567"));
        modal::typeKey(dlg, Qt::Key_Return);
    });
    int value = 0;
    EXPECT_TRUE(ShowNumberPad(data(), nullptr, value, QStringLiteral("Enter PIN"), kManagerPinMode, false));
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(identifiedManager(), QStringLiteral("Pat Lee (M7)"));
    // Only the unmatched finger wrote an audit row; the poor sample added none.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM \"Audit\" WHERE \"Description\" LIKE ?"),
                  { QStringLiteral("%Fingerprint login attempt failed.") })
                  .toInt(),
        1);
    EXPECT_TRUE(loginOf("205").isNull());
}

CVN_DB_TEST_SUITE(NumberPadFingerprintTest);

} // namespace
