/*
 * Tests TformNumberPadPay, the payment keypad dialog. Most tests open it through ShowAmountPad
 * under a ModalDriver; some build the form directly and call its methods. Driver steps find
 * widgets by object name (labDisplay, btnKey plus a key, btnOk, btnCancel, btnPayFull,
 * btnPayHalf), act on them and close the window. The test then checks what ShowAmountPad returned
 * and the amount written back. A press that opens another dialog goes through pressLater, so the
 * current step returns before the driver hands over that dialog. The fixture uses US formats and
 * fails a test on any error message FakeMessages recorded.
 */
#include "timeclock/NumberpadPay.h"
#include "cards/CardServices.h"
#include "format/FormatSettings.h"
#include "format/NumberFormat.h"
#include "support/ModalDriver.h"
#include "timeclock/TimeClockDbTest.h"
#include "widgets/BgrColor.h"
#include "widgets/SmoothButton.h"
#include "widgets/TouchDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

namespace
{

Money cents(std::int64_t value)
{
    return Money::fromCents(value);
}

QString display(QWidget* pad)
{
    return modal::child<QLabel>(pad, QStringLiteral("labDisplay"))->text();
}
QColor displayColor(QWidget* pad)
{
    return modal::child<QLabel>(pad, QStringLiteral("labDisplay"))->palette().color(QPalette::WindowText);
}
QAbstractButton* button(QWidget* pad, const QString& name)
{
    return modal::child<QAbstractButton>(pad, name);
}
void press(QWidget* pad, const QString& name)
{
    modal::click(button(pad, name));
}
// For a press that opens a dialog of its own: the driver's action returns
// first, so the driver can act on that dialog.
void pressLater(QWidget* pad, const QString& name)
{
    // Posting with the pad as context queues the press to run once control is back in the event
    // loop, and Qt drops it if the pad is destroyed first.
    QTimer::singleShot(0, pad, [pad, name] { press(pad, name); });
}
void typeKeys(QWidget* pad, const QStringList& keys)
{
    for (const QString& key : keys)
        press(pad, QStringLiteral("btnKey") + key);
}

class NumberpadPayTest : public TimeClockDbTest
{
protected:
    FakeMessages messages;
    // What a closing keypad left of a card.
    QString cardLeft;
    bool scanningLeft = true;

    void SetUp() override
    {
        TimeClockDbTest::SetUp();
        initFormatSettings(QLocale(QStringLiteral("en_US")));
    }
    void TearDown() override
    {
        for (const auto& shown : messages.shown)
            ADD_FAILURE() << "error shown: " << shown.second.toStdString();
        TimeClockDbTest::TearDown();
    }
    // The large message that is up: its text, then OK.
    static void expectMessage(ModalDriver& driver, const QString& title, const QString& text)
    {
        driver.then([title, text](QWidget* dlg) {
            EXPECT_EQ(dlg->windowTitle(), title);
            EXPECT_EQ(modal::child<QLabel>(dlg, QStringLiteral("labMessage"))->text(), text);
            press(dlg, QStringLiteral("sbOK"));
        });
    }
    bool amountPad(
        Money& amount, Money ticketTotal, const QString& caption, int panel, int preAuth = 0, QString* tender = nullptr)
    {
        QString ignored;
        return ShowAmountPad(
            data(), nullptr, amount, ticketTotal, caption, panel, tender ? *tender : ignored, preAuth, Money());
    }
};

TEST_P(NumberpadPayTest, CashTipsStartAtTheAmountInLightBlueAndTheFirstDigitReplacesIt)
{
    ModalDriver driver;
    driver.then([](QWidget* pad) {
        EXPECT_EQ(pad->objectName(), QStringLiteral("formNumberPadPay"));
        EXPECT_EQ(pad->windowTitle(), QStringLiteral("Enter Cash Tips"));
        EXPECT_EQ(static_cast<TouchDialog*>(pad)->clientArea().size(), QSize(316, 338));
        const QRect screen = pad->screen()->geometry();
        // The dialog's frame sits 50 pixels in from the screen's top right corner.
        EXPECT_EQ(pad->frameGeometry().topRight(), QPoint(screen.right() - 50, screen.top() + 50));
        EXPECT_FALSE(button(pad, QStringLiteral("btnPayFull"))->isVisible());
        EXPECT_FALSE(button(pad, QStringLiteral("btnPayHalf"))->isVisible());
        EXPECT_EQ(display(pad), QStringLiteral("12.50"));
        // The display shows the default amount in a colour of its own, then white once a key has
        // replaced it.
        EXPECT_EQ(displayColor(pad), colorFromBgr(0xFEDEA9));
        typeKeys(pad, { "7" });
        EXPECT_EQ(display(pad), QStringLiteral("0.07"));
        EXPECT_EQ(displayColor(pad), QColor(Qt::white));
        press(pad, QStringLiteral("btnOk"));
    });
    Money amount = cents(1250);
    EXPECT_TRUE(amountPad(amount, cents(1250), kEnterCashTipsCaption, kPanelCashTips));
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(amount, cents(7));
}

TEST_P(NumberpadPayTest, KeyboardTypesDigitsAndAnswersBackspaceDeleteEnterAndEscape)
{
    ModalDriver driver;
    driver.then([this](QWidget* pad) {
        EXPECT_EQ(display(pad), QStringLiteral("0.00")) << "other captions start at zero";
        // 1234567 then 00 makes nine digits. The 8 would be a tenth, so it is refused with one
        // beep. Backspace drops the last digit, 123456700 becoming 12345670 (123,456.70). Delete
        // clears to zero, and Return acts as OK on 0.02.
        modal::typeText(pad, QStringLiteral("1234567"));
        press(pad, QStringLiteral("btnKey00"));
        EXPECT_EQ(display(pad), QStringLiteral("1,234,567.00"));
        modal::typeText(pad, QStringLiteral("8"));
        EXPECT_EQ(beeper.count, 1);
        EXPECT_EQ(display(pad), QStringLiteral("1,234,567.00"));
        modal::typeKey(pad, Qt::Key_Backspace);
        EXPECT_EQ(display(pad), QStringLiteral("123,456.70"));
        modal::typeKey(pad, Qt::Key_Delete);
        EXPECT_EQ(display(pad), QStringLiteral("0.00"));
        modal::typeText(pad, QStringLiteral("2"));
        modal::typeKey(pad, Qt::Key_Return);
    });
    Money amount = cents(500);
    EXPECT_TRUE(amountPad(amount, cents(1000000), QStringLiteral("Enter additional tips"), kPanelCashTips));
    EXPECT_EQ(amount, cents(2));

    // Cancel answers False, yet the amount is what the keypad showed.
    driver.then([](QWidget* pad) {
        // 95 shows as 0.95. Escape cancels, so the call returns false, yet the amount still comes
        // back as 95 cents.
        modal::typeText(pad, QStringLiteral("95"));
        modal::typeKey(pad, Qt::Key_Escape);
    });
    EXPECT_FALSE(amountPad(amount, cents(1000000), QStringLiteral("Enter additional tips"), kPanelCashTips));
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(amount, cents(95));
}

TEST_P(NumberpadPayTest, ChargeAboveTheTicketTotalIsToldAndCorrectedAndTheSecondOkCloses)
{
    ModalDriver driver;
    driver.then([](QWidget* pad) {
        EXPECT_EQ(display(pad), QStringLiteral("20.00"));
        typeKeys(pad, { "2", "5", "0", "0" });
        // OK will raise the error message, so it is pressed later to let this step return first.
        pressLater(pad, QStringLiteral("btnOk"));
    });
    expectMessage(driver, QStringLiteral("Error!"),
        QStringLiteral("A charge amount of $25.00 cannot be greater that the ticket total of $20.00"));
    driver.then([](QWidget* pad) {
        EXPECT_EQ(pad->objectName(), QStringLiteral("formNumberPadPay"));
        // The keypad now holds the corrected limit, and this second OK passes the check.
        EXPECT_EQ(display(pad), QStringLiteral("20.00"));
        press(pad, QStringLiteral("btnOk"));
    });
    Money amount = cents(2000);
    EXPECT_TRUE(amountPad(amount, cents(2000), QStringLiteral("Charge"), kPanelChargeLimits));
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(amount, cents(2000));
}

TEST_P(NumberpadPayTest, PayButtonsOfRefundsDropsAndThePanelThatKeepsThemOpen)
{
    // An opening bank of 100 gives "Keep $100.00". Keeping it from a 250.00 drop returns 25000
    // minus 10000, that is 15000 cents.
    putOption(QStringLiteral("Bank Open Amount"), QStringLiteral("100"));
    const struct {
        const char* name;
        Money amount;
        const char* caption;
        int panel;
        int preAuth;
        const char* full;
        const char* half;
        const char* pressed;
        bool closes;
        Money result;
    } cases[] = {
        { "refund half closes at once", cents(3000), "Refund", 1, kPreAuthRefund, "Full refund $30.00",
            "Refund half $15.00", "btnPayHalf", true, cents(1500) },
        { "a drop keeps the opening bank", cents(25000), "Cash drop", 1, 0, "Drop amount of $250.00", "Keep $100.00",
            "btnPayHalf", true, cents(15000) },
        { "panel 6 sets the amount and stays", cents(3000), "Pay", kPanelPayButtonsStay, 0, "Pay full amount of $30.00",
            "Pay half $15.00", "btnPayFull", false, cents(3000) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModalDriver driver;
        driver.then([&c](QWidget* pad) {
            EXPECT_EQ(display(pad), QStringLiteral("0.00"));
            EXPECT_EQ(button(pad, QStringLiteral("btnPayFull"))->text(), QString::fromLatin1(c.full));
            EXPECT_EQ(button(pad, QStringLiteral("btnPayHalf"))->text(), QString::fromLatin1(c.half));
            press(pad, QString::fromLatin1(c.pressed));
            // On the panel that stays open, Pay full only sets the display. Cancel then returns
            // false, with the set amount still written back.
            if (!c.closes) {
                EXPECT_TRUE(pad->isVisible());
                EXPECT_EQ(display(pad), formatFloat(QStringLiteral("#,##0.00"), c.result));
                press(pad, QStringLiteral("btnCancel"));
            }
        });
        Money amount = c.amount;
        EXPECT_EQ(amountPad(amount, c.amount, QString::fromLatin1(c.caption), c.panel, c.preAuth), c.closes);
        EXPECT_TRUE(driver.done());
        EXPECT_EQ(amount, c.result);
    }
}

TEST_P(NumberpadPayTest, ZeroBalanceOnTheTenderPanelOpensNothingAndOkGivesCash)
{
    ModalDriver driver;
    // A zero balance on the tender panel shows only this notice, with no keypad. The call returns
    // false and leaves the tender untouched.
    expectMessage(driver, QStringLiteral("Information"), QStringLiteral("This ticket has a balance of zero."));
    Money amount;
    QString tender = QStringLiteral("none");
    EXPECT_FALSE(amountPad(amount, Money(), QStringLiteral("Pay"), kPanelTender, 0, &tender));
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(tender, QStringLiteral("none"));

    driver.then([](QWidget* pad) {
        EXPECT_EQ(static_cast<TouchDialog*>(pad)->clientArea().size(), QSize(1072, 338))
            << "other panels keep the full width";
        press(pad, QStringLiteral("btnOk"));
    });
    amount = cents(1000);
    EXPECT_TRUE(amountPad(amount, cents(1000), QStringLiteral("Pay"), kPanelTender, 0, &tender));
    EXPECT_TRUE(driver.done());
    // OK on the tender panel with no tender chosen reports Cash.
    EXPECT_EQ(tender, QStringLiteral("Cash"));
}

TEST_P(NumberpadPayTest, PercentEntryAndTheBlinkingTooLowNotice)
{
    ModalDriver driver;
    driver.then([](QWidget* pad) {
        typeKeys(pad, { "1", "5" });
        EXPECT_EQ(display(pad), QStringLiteral("15 %"));
        press(pad, QStringLiteral("btnOk"));
    });
    Money amount;
    // With kPreAuthPercent, 15 reads as 15 percent and comes back as 1500 cents.
    EXPECT_TRUE(amountPad(amount, Money(), QStringLiteral("Discount"), 0, kPreAuthPercent));
    EXPECT_EQ(amount, cents(1500));

    driver.then([](QWidget* pad) {
        auto* form = static_cast<TformNumberPadPay*>(pad);
        // kPreAuthAmountTooLow opens with a blinking notice in place of an amount. The first digit
        // stops the blink and shows the typed value.
        EXPECT_EQ(display(pad), QStringLiteral("Amount Too Low"));
        EXPECT_TRUE(form->isBlinking());
        EXPECT_EQ(displayColor(pad), colorFromBgr(0x0000FF));
        typeKeys(pad, { "4" });
        EXPECT_FALSE(form->isBlinking());
        EXPECT_EQ(display(pad), QStringLiteral("0.04"));
        press(pad, QStringLiteral("btnCancel"));
    });
    amount = cents(1000);
    EXPECT_FALSE(amountPad(amount, cents(1000), QStringLiteral("Pay"), 0, kPreAuthAmountTooLow));
    EXPECT_TRUE(driver.done());
}

// A bar tab other than the default amount needs permission 62 or a manager.
TEST_P(NumberpadPayTest, BarTabOtherThanTheDefaultNeedsPermissionOrAManager)
{
    addGroup(1);
    addGroup(3);
    // Group 3 lacks permission 62 while group 1 keeps it. M7 is the manager, and the default tab
    // is 50, so 5000 cents.
    deny(3, 62);
    addStaff(QStringLiteral("M7"), QStringLiteral("4321"), 1);
    putOption(QStringLiteral("Default Tab Amount"), QStringLiteral("50"));
    const auto openTab = [this](ModalDriver& driver, const QStringList& keys) {
        driver.then([keys](QWidget* pad) {
            typeKeys(pad, keys);
            pressLater(pad, QStringLiteral("btnOk"));
        });
    };

    dm().setUserGroup(3);
    ModalDriver driver;
    // 5000 equals the default tab amount, so even the denied group closes without a question.
    openTab(driver, { "5", "0", "0", "0" });
    Money amount;
    EXPECT_TRUE(amountPad(amount, Money(), QStringLiteral("Start Tab"), kPanelChargeLimits, kPreAuthBarTab))
        << "the default amount asks nothing";
    EXPECT_EQ(amount, cents(5000));

    // 80.00 differs from the default. Group 3 gets the override dialog, whose OK refuses, and the
    // keypad returns still holding 80.00.
    openTab(driver, { "8", "0", "0", "0" });
    driver.then([](QWidget* dlg) {
        EXPECT_EQ(dlg->objectName(), QStringLiteral("formManagerOverride"));
        press(dlg, QStringLiteral("sbOK"));
    });
    driver.then([](QWidget* pad) {
        EXPECT_EQ(display(pad), QStringLiteral("80.00")) << "a refused tab keeps its amount";
        press(pad, QStringLiteral("btnCancel"));
    });
    EXPECT_FALSE(amountPad(amount, Money(), QStringLiteral("Start Tab"), kPanelChargeLimits, kPreAuthBarTab));
    EXPECT_TRUE(driver.done());

    // Group 1 holds permission 62, so the same amount closes with no dialog.
    dm().setUserGroup(1);
    openTab(driver, { "8", "0", "0", "0" });
    EXPECT_TRUE(amountPad(amount, Money(), QStringLiteral("Start Tab"), kPanelChargeLimits, kPreAuthBarTab));
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(amount, cents(8000));
}

// A swipe typed by a keyboard-style reader: none of its digits reaches the
// display, the on-screen keys still work meanwhile, and the finished swipe
// fills the card fields and gives the keyboard back; the reader's own Enter
// right after it presses nothing. A pause inside a swipe drops it.
TEST_P(NumberpadPayTest, ASwipeTypedOnTheKeyboardFillsTheCardFieldsAndNoDigit)
{
    ModalDriver driver;
    driver.then([this](QWidget* pad) {
        auto* form = static_cast<TformNumberPadPay*>(pad);
        // ';' opens a swipe. The digits after it go to the card buffer, not the display, until the
        // closing '?'.
        modal::typeText(pad, QStringLiteral(";4111111111111111=2512"));
        EXPECT_TRUE(form->FScanningNow);
        press(pad, QStringLiteral("btnKey7"));
        EXPECT_EQ(display(pad), QStringLiteral("0.07")) << "the on-screen keys keep working";
        modal::typeText(pad, QStringLiteral("101?"));
        modal::typeKey(pad, Qt::Key_Return);
        EXPECT_TRUE(pad->isVisible()) << "the reader's Enter is no OK";
        // Flushes events posted to the form, so the finished swipe has been handled before its
        // fields are read.
        QCoreApplication::sendPostedEvents(form);
        EXPECT_EQ(display(pad), QStringLiteral("0.07"));
        EXPECT_FALSE(form->FScanningNow);
        EXPECT_EQ(form->FCardNumber, QStringLiteral("4111111111111111"));
        // The track's 2512 is year then month; the keypad stores it as month then year, 1225.
        EXPECT_EQ(form->FCardExpiration, QStringLiteral("1225"));
        EXPECT_TRUE(form->FCardTracks.isEmpty());

        // Half a swipe, then the pause: dropped, and the keyboard types again.
        form->TimerScanTimer();
        modal::typeText(pad, QStringLiteral(";5500"));
        EXPECT_TRUE(form->TimerScan->isActive());
        EXPECT_EQ(form->TimerScan->interval(), 500);
        form->TimerScanTimer();
        EXPECT_FALSE(form->FScanningNow);
        EXPECT_TRUE(form->FCardTracks.isEmpty());
        modal::typeText(pad, QStringLiteral("3"));
        // The 3 is appended to the earlier 7 cents: 73 cents, shown as 0.73.
        EXPECT_EQ(display(pad), QStringLiteral("0.73"));

        // Cancel in the middle of a swipe leaves no track or card behind.
        modal::typeText(pad, QStringLiteral("%B4111^DOE/JO^25"));
        EXPECT_TRUE(form->FScanningNow);
        // Connected inside the step so the card fields are captured as the dialog finishes, before
        // the form is freed.
        QObject::connect(form, &QDialog::finished, form, [this, form] {
            cardLeft = form->FCardTracks + form->FTrack2 + form->FCardNumber + form->FCardName + form->FCardExpiration;
            scanningLeft = form->FScanningNow;
        });
        press(pad, QStringLiteral("btnCancel"));
    });
    Money amount;
    EXPECT_FALSE(amountPad(amount, cents(5000), QStringLiteral("Pay"), 1));
    EXPECT_TRUE(driver.done());
    // Cancel still writes back the 73 cents that were on the display.
    EXPECT_EQ(amount, cents(73));
    EXPECT_TRUE(cardLeft.isEmpty()) << cardLeft.toStdString();
    EXPECT_FALSE(scanningLeft);
}

TEST_P(NumberpadPayTest, CardTracksParseIntoNameNumberAndExpiry)
{
    struct Case {
        const char* tracks;
        const char* name;
        const char* number;
        const char* expiry;
        const char* message;
        int beeps;
    };
    // A track 1 gives the name and the expiry, while the number comes from track 2 ("4111", not
    // track 1's longer one). A track 2 alone gives just the number. A failed parse clears the name
    // and number but leaves the expiry as it was, beeps once, and shows the error. The
    // manual-entry hint is added only in the ";1" case.
    const Case cases[] = {
        { "%B4111111111111111^DOE/JANE^25121010000?;4111=2512?", "DOE/JANE", "4111", "1225", "", 0 },
        { ";6011000990139424?", "", "6011000990139424", "", "", 0 },
        { ";1", "", "", "",
            "There was an error reading that credit card.\n\nYou can manually enter the card "
            "information by pressing the \"Enter Card Number\" button.",
            1 },
        { "%B4111^DOE/JANE^2512?", "", "", "OLD", "There was an error reading that credit card.", 1 },
        { ";4111=2512", "", "", "OLD", "There was an error reading that credit card.", 1 },
    };
    const Database db = data();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tracks);
        beeper.count = 0;
        // Built directly and never shown, so ParseCardTracks is tested without a modal loop.
        TformNumberPadPay form(nullptr, db);
        form.FCardNumber = QStringLiteral("OLD");
        form.FCardName = QStringLiteral("OLD");
        form.FCardExpiration = QStringLiteral("OLD");
        form.FCardTracks = QString::fromLatin1(c.tracks);
        form.ParseCardTracks();
        EXPECT_EQ(form.FCardName, QString::fromLatin1(c.name));
        EXPECT_EQ(form.FCardNumber, QString::fromLatin1(c.number));
        EXPECT_EQ(form.FCardExpiration, QString::fromLatin1(c.expiry));
        EXPECT_EQ(form.labInstructions->text(), QString::fromLatin1(c.message));
        EXPECT_EQ(beeper.count, c.beeps);
        EXPECT_TRUE(form.FCardTracks.isEmpty()) << "no stale track";
        EXPECT_TRUE(form.btnOk->isEnabled()) << "outside card-server mode the keypad's buttons stay";
    }
}

TEST(NumberpadPayModelPayment, TipsAndTheNextWholeAmount)
{
    // 18 percent of 40.00 is 7.20. 15 percent of 33.33 is 4.9995, kept to four decimals rather
    // than cut to cents. Half-way results of a raw unit go to the even neighbour: 0.5 rounds to 0
    // and 1.5 to 2.
    EXPECT_EQ(tipAmount(Money::fromCents(4000), 18), Money::fromCents(720));
    EXPECT_EQ(tipAmount(Money::fromCents(3333), 15), Money::fromRaw(49995));
    // Ties go to the even fourth decimal.
    EXPECT_EQ(tipAmount(Money::fromRaw(5), 10), Money::fromRaw(0));
    EXPECT_EQ(tipAmount(Money::fromRaw(15), 10), Money::fromRaw(2));
    // nextWholeAmount rounds up to the next whole dollar and leaves a whole amount as it is, so
    // 0.01 becomes 1.00.
    EXPECT_EQ(nextWholeAmount(Money::fromCents(1230)), Money::fromCents(1300));
    EXPECT_EQ(nextWholeAmount(Money::fromCents(1200)), Money::fromCents(1200));
    EXPECT_EQ(nextWholeAmount(Money::fromCents(1)), Money::fromCents(100));
}

// The quick-cash, tip and next-amount buttons of the payment side.
TEST_P(NumberpadPayTest, QuickCashTipsAndTheNextWholeAmount)
{
    ModalDriver driver;
    driver.then([](QWidget* pad) {
        auto* form = static_cast<TformNumberPadPay*>(pad);
        // No caller here shows the side panels.
        EXPECT_TRUE(form->panelQuickCash->isHidden());
        form->panelQuickCash->show();
        EXPECT_EQ(button(pad, QStringLiteral("btn50"))->text(), QStringLiteral("$50.00"));
        EXPECT_EQ(button(pad, QStringLiteral("btn5"))->text(), QStringLiteral("$5.00"));
        // The next whole amount above the 12.30 passed in is 13.00.
        EXPECT_EQ(button(pad, QStringLiteral("btnNextAmountAll"))->text(), QStringLiteral("$13.00"));
        // The tip buttons work on FTotalTicket, which starts at the 12.30 passed in.
        form->btnTip15Click();
        EXPECT_EQ(form->Value(), cents(184)) << "15 % of 12.30, cut to cents";
        form->entry.FTotalTicket = cents(3333);
        form->btnTip15Click();
        // 15 percent of 33.33 is 4.9995, which SetAmount cuts to 4.99.
        EXPECT_EQ(form->Value(), cents(499));
        form->entry.FTotalTicket = cents(4000);
        form->btnTip18Click();
        EXPECT_EQ(display(pad), QStringLiteral("7.20"));
        press(pad, QStringLiteral("btn50"));
        press(pad, QStringLiteral("btn5"));
        // Quick-cash buttons add to the display: 7.20 plus 50 plus 5 is 62.20.
        EXPECT_EQ(display(pad), QStringLiteral("62.20"));
        // Sets 13.00 and closes, as the amount written back shows.
        press(pad, QStringLiteral("btnNextAmountAll"));
    });
    Money amount = cents(1230);
    EXPECT_TRUE(amountPad(amount, cents(1230), QStringLiteral("Pay"), 1));
    EXPECT_EQ(amount, cents(1300));

    // No next amount for a refund or a drop.
    driver.then([](QWidget* pad) {
        EXPECT_TRUE(button(pad, QStringLiteral("btnNextAmountAll"))->isHidden());
        press(pad, QStringLiteral("btnCancel"));
    });
    amount = cents(1230);
    // The return is not checked here; only the hidden button matters, and Cancel closes.
    amountPad(amount, cents(1230), QStringLiteral("Refund"), 1, kPreAuthRefund);
    EXPECT_TRUE(driver.done());
}

// Card-server mode: the preparation of the card service, the instructions
// that follow the amount and the approval notice after OK.
TEST_P(NumberpadPayTest, CardServerModeInstructionsAndApproval)
{
    dm().setUseCardServer(true);
    dm().setSoftwareVersion(QStringLiteral("1.2"));
    putOption(QStringLiteral("Allow Tips"), QStringLiteral("T"));
    // Opening the keypad in card-server mode prepares the card service from these options: Allow
    // Tips "T" turns tips on and Prompt for Amount OK "F" turns the OK prompt off.
    putOption(QStringLiteral("Prompt for Amount OK"), QStringLiteral("F"));
    ModalDriver driver;
    driver.then([](QWidget* pad) { press(pad, QStringLiteral("btnCancel")); });
    Money amount = cents(1000);
    amountPad(amount, cents(1000), QStringLiteral("Pay"), 1);
    EXPECT_TRUE(driver.done());
    // The test deletes the service it obtained, once the checks are done.
    TvtCardServices* cards = CardService();
    EXPECT_TRUE(cards->SoftwareVersion().startsWith(QStringLiteral("RIRE v1.2 ")));
    EXPECT_TRUE(cards->CanDoTips());
    EXPECT_FALSE(cards->AskOKAmount());
    delete cards;

    const Database db = data();
    TformNumberPadPay form(nullptr, db);
    form.FUsingCardServer = true;
    // In card-server mode OK stays disabled at zero and turns on once the amount is above zero,
    // with the instructions following the amount.
    form.SetAmount(Money());
    EXPECT_FALSE(form.btnOk->isEnabled());
    EXPECT_EQ(form.labInstructions->text(),
        QStringLiteral("Enter payment amount or press the \"Pay full\" or \"Pay half\" buttons."));
    form.SetAmount(cents(500));
    EXPECT_TRUE(form.btnOk->isEnabled());
    EXPECT_EQ(form.labInstructions->text(), QStringLiteral("Press OK to process now or change payment amount"));
    // With FIsMercury the instructions gain the Manual Card prefix, and the text passed in follows
    // after a blank line.
    form.FIsMercury = true;
    form.UpdateInstructions(QStringLiteral("Card read."));
    EXPECT_EQ(form.labInstructions->text(),
        QStringLiteral("Press \"Manual Card\" to enter credit card information OR Press OK to process now or change "
                       "payment amount\n\nCard read."));

    // On the tender panel the approval text is empty until there is a CVV response to report.
    form.entry.FShowPanelType = kPanelTender;
    form.FInternalTenderType = QStringLiteral("Visa");
    EXPECT_TRUE(form.cardPaymentResultText().isEmpty()) << "no popup asked and nothing extra";
    form.FCVVResponse = QStringLiteral("M");
    EXPECT_EQ(form.cardPaymentResultText(), QStringLiteral("Visa purchase was approved.\n\nCVV Response: \nM"));
    form.FReducedPaymentFlag = true;
    form.entry.FPreAuthType = kPreAuthBarTab;
    // A reduced payment on a bar tab reports the reduced amount, here the 5.00 set above.
    EXPECT_EQ(form.cardPaymentResultText(),
        QStringLiteral("Tab started successfully for reduced amount of $5.00\n\nCVV Response: \nM"));
    form.entry.FRefundMode = true;
    // A refund gives no approval text even with a CVV response and a reduced amount set.
    EXPECT_TRUE(form.cardPaymentResultText().isEmpty());
}

CVN_DB_TEST_SUITE(NumberpadPayTest);

} // namespace
