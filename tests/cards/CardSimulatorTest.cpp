/*
 * Drives the card service end to end against the card simulator: each test builds a service whose
 * control factory hands out simulated controls sharing one CardSimulator, then checks stripe
 * reads, device lists, server lookups and malformed requests through the service's public calls.
 * The simulator is the shared state: tests feed it swipes, devices, hosts and a provider, and read
 * back its recorded requests and its waiting flag. Waits are counted in the simulator's time-out
 * unit, which SetUp shrinks so that a read nobody answers ends quickly. A step that must act while
 * the service is blocked in a read is scheduled with a zero-delay timer, which fires while the
 * read waits.
 */
#include "cardcontrols/CardSimulator.h"
#include "cards/CardServices.h"
#include "support/CardServiceFixture.h"
#include "support/Fakes.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace
{

class CardSimulatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The service comes from the shared fixture helper as a heap object that this fixture
        // owns; TearDown deletes it.
        service = CardService();
        // The factory holds a share of the same simulator the test configures, so swipes, devices
        // and hosts set on simulator reach every control the service creates.
        service->setControlFactory(std::make_unique<SimulatedCardControlFactory>(simulator));
        // A 20 ms unit makes the time-out case below end fast, since nobody swipes in it.
        simulator->setTimeoutUnit(std::chrono::milliseconds(20));
    }
    void TearDown() override { delete service; }

    // Blocks until the service has an answer, so a swipe must be queued on the simulator
    // beforehand or delivered from a timer while the read waits.
    void readStripe(TCardTransaction& t)
    {
        t.setActionCode(cacGetPrepaidStripe);
        t.setMerchantNumber(QStringLiteral("EMPLOYEECARD"));
        service->BuildAndSendTransaction(t);
    }

    // Shared with the control factory; the fixture keeps its own pointer to steer and inspect it.
    std::shared_ptr<CardSimulator> simulator = std::make_shared<CardSimulator>();
    TvtCardServices* service = nullptr;
};

// During a read, keystrokes sent to the focused window are taken by the simulator as the stripe,
// so the card number comes from the typed tracks and the window's text stays empty.
TEST_F(CardSimulatorTest, ASwipeTypedIntoTheFocusedWindowIsTheStripeRead)
{
    QLineEdit window;
    window.show();
    window.setFocus();
    // Zero delay: the lambda runs once the read is already waiting, because readStripe does not
    // return until the read ends.
    QTimer::singleShot(0, &window, [&window] {
        // A reader types track 1, track 2 and Enter; the window keeps none of the card.
        QTest::keyClicks(&window, QStringLiteral("%B6012345678901234^DOE/JO^4912?;6012345678901234=4912101?"));
    });
    TCardTransaction t;
    readStripe(t);
    EXPECT_TRUE(t.ResponseGood()) << t.ResponseMessage().toStdString();
    EXPECT_EQ(t.CardNumber(), QStringLiteral("6012345678901234"));
    EXPECT_TRUE(window.text().isEmpty()) << window.text().toStdString();
    // The read is over, which is why the keys typed below reach the window.
    EXPECT_FALSE(simulator->isWaitingForCard());

    // Outside a read, keys reach the window as typed.
    QTest::keyClicks(&window, QStringLiteral(";12?"));
    EXPECT_EQ(window.text(), QStringLiteral(";12?"));
}

// Three reads in a row: a queued short swipe, then no swipe at all, then a cancel; the second
// depends on the short unit set in SetUp.
TEST_F(CardSimulatorTest, StripeReadsThatFail)
{
    // Too short for the request's MinLen of 10.
    simulator->swipeCard(QStringLiteral(";12345=1?"));
    TCardTransaction shortRead;
    readStripe(shortRead);
    EXPECT_FALSE(shortRead.ResponseGood());
    EXPECT_EQ(shortRead.ResponseMessage(),
        QStringLiteral("Card stripe not read, please swipe the card again.\r(Message Origin: Client) #003360"));

    // Nobody swipes: the request's time-out ends the wait.
    TCardTransaction timedOut;
    // The short swipe was used by the first read and nothing else is queued, so this wait runs to
    // its time-out.
    readStripe(timedOut);
    EXPECT_FALSE(timedOut.ResponseGood());
    EXPECT_EQ(timedOut.RequestResult(), QStringLiteral("Error"));
    EXPECT_TRUE(timedOut.ResponseMessage().startsWith(QStringLiteral("Timeout waiting for card\r")));

    // Cancelled through the swipe control while waiting.
    simulator->setTimeoutUnit(std::chrono::seconds(60));
    QTimer::singleShot(0, [this] {
        ASSERT_TRUE(simulator->isWaitingForCard());
        // A swipe control built separately over the shared simulator is enough to end the
        // service's wait.
        SimulatedSwipeControl(simulator).CancelRequest();
    });
    TCardTransaction cancelled;
    readStripe(cancelled);
    EXPECT_FALSE(cancelled.ResponseGood());
    EXPECT_EQ(cancelled.ResponseMessage(), QStringLiteral("Cancelled\r(Message Origin: Client) #003009"));
}

TEST_F(CardSimulatorTest, DevicesAreListedAndSetUpAsConfigured)
{
    // Two readers, the second named as the simulator's own swipe reader; each carries its pad
    // types.
    simulator->setSwipeDevices({ { QStringLiteral("Counter Reader"), QStringLiteral("USB"), QStringLiteral("CTR"),
                                     { QStringLiteral("A"), QStringLiteral("B") } },
        { CardSimulator::kSwipeReaderName, QStringLiteral("USB"), QStringLiteral("SIM_SWIPE"),
            { QStringLiteral("S") } } });
    // With true the lists hold every simulated device: three entries, the one at index 2 being the
    // simulator's reader.
    ASSERT_TRUE(service->GetDevicesLists(true));
    ASSERT_EQ(service->PDCDeviceList().Count(), 3);
    EXPECT_EQ(service->PDCDeviceList().GetDevice(1)->PadType2(), QStringLiteral("B"));
    EXPECT_EQ(service->PDCDeviceList().GetDevice(2)->SecureDeviceID(), QStringLiteral("SIM_SWIPE"));
    ASSERT_EQ(service->EMVDeviceList().Count(), 2);
    EXPECT_EQ(service->EMVDeviceList().GetDevice(1)->Description(), CardSimulator::kEmvPadName);
    // With false the list narrows to one entry, since none of the simulated devices is among the
    // supported readers.
    ASSERT_TRUE(service->GetDevicesLists(false));
    EXPECT_EQ(service->PDCDeviceList().Count(), 1) << "no simulated device is one of the supported readers";

    QString message;
    service->setPDCDeviceName(QStringLiteral("Counter Reader"));
    // Initialising the configured reader sends a request naming its secure device ID, found in the
    // simulator's last recorded request.
    ASSERT_TRUE(service->InitializeDevices(message));
    EXPECT_EQ(message, QStringLiteral("Success"));
    EXPECT_TRUE(simulator->requests().last().contains(QStringLiteral("<SecureDevice>CTR</SecureDevice>")));
}

TEST_F(CardSimulatorTest, ServerCallsAnswerThroughTheService)
{
    // Gives the simulator's name lookup one host; with no server list set yet, SetServerIP fails,
    // the list stays empty and the service reports offline.
    simulator->addHost(QStringLiteral("cards.local"), QStringLiteral("127.0.0.5"));
    EXPECT_FALSE(service->SetServerIP(QStringLiteral("Credit"))) << "an empty host name does not resolve";
    EXPECT_TRUE(service->ServerList().isEmpty());
    EXPECT_FALSE(service->IsServerOnLine());

    // A host name resolves through the simulator's table, while an address is used as given and
    // brings the service online.
    service->setServerList(QStringLiteral("cards.local"));
    EXPECT_EQ(service->GetServerIP(), QStringLiteral("127.0.0.5"));
    service->setServerList(QStringLiteral("127.0.0.7"));
    EXPECT_TRUE(service->IsServerOnLine());

    // The provider string decides the capabilities and the name the service reports below.
    simulator->setProvider(QStringLiteral("Mercury Simulated"));
    EXPECT_TRUE(service->CanDoBarTabs());
    EXPECT_EQ(service->NETePayName(), QStringLiteral("Card Simulator"));
}

TEST_F(CardSimulatorTest, MalformedRequestsGetAnErrorAnswer)
{
    // SendXmlRequest is called directly, without a transaction, so the clients it uses are set up
    // here first.
    ASSERT_TRUE(service->EnsureDSIClients());
    // A truncated request must still come back as a well-formed error answer.
    const QString answer = service->SendXmlRequest(QStringLiteral("<TStream><Transaction>"), CardControlChoice::Swipe);
    EXPECT_EQ(TvtCardServices::tagValueIn(QStringLiteral("CmdStatus"), answer), QStringLiteral("Error"));
    EXPECT_EQ(
        TvtCardServices::tagValueIn(QStringLiteral("TextResponse"), answer), QStringLiteral("Invalid XML request"));
    EXPECT_TRUE(answer.endsWith(QStringLiteral("</RStream>\r\n")));
    // Every line feed must follow a carriage return, so the answer keeps CRLF line ends
    // throughout.
    EXPECT_FALSE(answer.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
}

} // namespace
