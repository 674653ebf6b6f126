// Employee-card login on the main screen.

#include "timeclock/MainScreenTest.h"

#include "support/WorkstationKeys.h"

namespace
{

// Employee-card login on the demo restaurant: the workstation reads cards
// through the card simulator, and a keyboard-style reader types the stripe.
class MainScreenCardTest : public MainScreenEntriesTest
{
protected:
    void SetUp() override
    {
        MainScreenEntriesTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(config().writeWorkstationKey(kCardReaderWorkstationKey));
        CardService()->setControlFactory(std::make_unique<SimulatedCardControlFactory>(reader));
    }
    void TearDown() override
    {
        form.reset();
        delete CardService();
        MainScreenEntriesTest::TearDown();
    }
    // Once the card dialog waits for the card, the reader types it.
    void swipeWhenAsked(WhenReady& steps, const char* track)
    {
        steps.then([this] { return reader->isWaitingForCard(); },
            [track](QWidget* dlg) { modal::typeText(dlg, QString::fromLatin1(track)); });
    }
    // The error message that follows, read and closed.
    void readMessage(WhenReady& steps, QString& text)
    {
        steps.then([](QWidget* modal) { return modal->objectName() == u"formBigMessage"; },
            [&text](QWidget* dlg) {
                text = modal::child<QLabel>(dlg, QStringLiteral("labMessage"))->text();
                modal::click(modal::child<QAbstractButton>(dlg, QStringLiteral("sbOK")));
            });
    }

    std::shared_ptr<CardSimulator> reader = std::make_shared<CardSimulator>();
};

TEST_P(MainScreenCardTest, SwipedCardBecomesThePinAndInClocksItsHolderIn)
{
    setServerTime(clock, db::naive(kMonday, QTime(16, 0)));
    createShown();
    EXPECT_TRUE(form->btnEmployeeCard->isVisible());
    EXPECT_EQ(form->sbEditCashTips->geometry(), QRect(355, 352, 154, 58));
    EXPECT_EQ(CardService()->ComPort(), QStringLiteral("COM4"));
    EXPECT_EQ(CardService()->LaneID(), QStringLiteral("2"));

    // A fingerprint matched before the card does not speak for the card's holder.
    form->session().FUserCode = QStringLiteral("100");
    form->session().FDoFingerprintLogin = true;
    form->SetPassword(QStringLiteral("~"));
    WhenReady steps;
    swipeWhenAsked(steps, ";1234567890123456=2512101?");
    modal::click(form->btnEmployeeCard);
    EXPECT_TRUE(steps.done());
    EXPECT_FALSE(form->session().FDoFingerprintLogin);
    EXPECT_EQ(form->session().FPassword, QStringLiteral("1234567890123456"));
    EXPECT_EQ(display(), QString(15, u'*'));
    EXPECT_TRUE(form->sbIn->isEnabled());
    EXPECT_TRUE(reader->requests().last().contains(QStringLiteral("<ComPort>COM4</ComPort>")));

    modal::click(form->sbIn);
    EXPECT_EQ(display(), QStringLiteral("Hello Rosa"));
    EXPECT_EQ(openRows("107"), 1);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_P(MainScreenCardTest, ShortAndFailedReadsShowTheReadersMessageAndClearThePin)
{
    createShown();
    typePin("3333");
    struct Case {
        const char* name;
        std::function<void(WhenReady&)> card;
        QString message;
    };
    const Case cases[] = {
        { "short", [this](WhenReady& steps) { swipeWhenAsked(steps, ";AB-CD-EF-GH-12=2512?"); },
            QStringLiteral("Card stripe not read, please swipe the card again.") },
        { "cancelled",
            [this](WhenReady& steps) {
                steps.then([this] { return reader->isWaitingForCard(); },
                    [](QWidget* dlg) {
                        modal::click(modal::child<QAbstractButton>(dlg, QStringLiteral("btnCancel")));
                    });
            },
            QStringLiteral("Cancelled\r(Message Origin: Client) #003009") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WhenReady steps;
        QString shown;
        c.card(steps);
        readMessage(steps, shown);
        modal::click(form->btnEmployeeCard);
        EXPECT_TRUE(steps.done());
        EXPECT_EQ(shown, c.message);
        EXPECT_TRUE(form->session().FPassword.isEmpty());
        EXPECT_EQ(display(), QString());
        EXPECT_FALSE(form->sbIn->isEnabled());
        EXPECT_TRUE(form->isEnabled());
    }
}

// The manager's PIN keypad takes a manager's card: the keypad closes through
// its check with the card's number.
TEST_P(MainScreenCardTest, ManagersCardApprovesOnTheKeypad)
{
    exec(QStringLiteral("UPDATE \"Staff\" SET \"Password\" = ? WHERE \"Code\" = ?"),
        { QStringLiteral("5555666677778888"), QStringLiteral("100") });
    createShown();
    WhenReady steps;
    steps.then([](QWidget* modal) { return modal->objectName() == u"formNumberPad"; },
        [](QWidget* pad) { modal::click(modal::child<QAbstractButton>(pad, QStringLiteral("btnEmployeeCard"))); });
    swipeWhenAsked(steps, ";5555666677778888=2512?");
    int value = 0;
    EXPECT_TRUE(ShowNumberPad(data(), form.get(), value, QString(), 2, true));
    EXPECT_TRUE(steps.done());
    EXPECT_EQ(ScanPINMode, 2);
    EXPECT_EQ(dm().ClearManagerOverride(), QStringLiteral("Maria Lopez (100)"));
}

CVN_DB_TEST_SUITE(MainScreenCardTest);

} // namespace
