// The employee-card reader: its settings, the device set-up and the read of
// one card through the card dialog, with the simulator as the reader.

#include "cards/ECardReader.h"
#include "cardcontrols/CardSimulator.h"
#include "cards/CardServices.h"
#include "os/RegistryKey.h"
#include "support/DataModuleTest.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>
#include <optional>

namespace
{

// Each case turns "Use Card Server" on and gives the card service a simulated control factory that
// shares the fixture's simulator. Cards swiped on the simulator then reach the reader. TearDown
// deletes the service again.
class EmployeeCardReader : public WorkstationTest
{
protected:
    void SetUp() override
    {
        WorkstationTest::SetUp();
        // When the base set-up skips or fails, the rest would work on a database that is not
        // ready, so it stops here.
        if (IsSkipped() || HasFatalFailure())
            return;
        putOption(QStringLiteral("Use Card Server"), QStringLiteral("T"));
        service = CardService();
        // The simulator is shared with the factory, so the fixture keeps its own handle to feed
        // cards and read back the requests sent.
        service->setControlFactory(std::make_unique<SimulatedCardControlFactory>(simulator));
        service->setServerList(QStringLiteral("127.0.0.1"));
    }
    void TearDown() override
    {
        delete service;
        WorkstationTest::TearDown();
    }
    // Takes text in registry-export form as the workstation key; a failed write ends the test.
    void writeSettings(const QByteArray& values) { ASSERT_TRUE(config().writeWorkstationKey(values)); }
    // The card comes while the dialog waits for it.
    bool readCard(const QString& track)
    {
        // The swipe is queued before ReadEmployeeCard(true) so the card is already there when the
        // dialog waits for it.
        simulator->swipeCard(track);
        return ReadEmployeeCard(true);
    }

    // The fake beeper counts beeps; a failed read is checked by the count rising by one.
    FakeBeeper beeper;
    std::shared_ptr<CardSimulator> simulator = std::make_shared<CardSimulator>();
    TvtCardServices* service = nullptr;
};

// Settings load only while "Use Card Server" is "T". With "F" nothing is read and device set-up
// fails without a message. A key left out of a later write keeps its earlier value. A text where a
// dword is expected makes the load throw.
TEST_P(EmployeeCardReader, SettingsComeOnlyWithTheOptionAndKeepWhatIsMissing)
{
    writeSettings("\"Credit Card Device\"=\"Reader\"\r\n\"EMV Credit Card Device\"=\"Pad\"\r\n"
                  "\"Credit Card Device Com Port\"=\"COM3\"\r\n\"Lane ID\"=\"4\"\r\n"
                  "\"Use Card Reader For Employee Cards\"=dword:00000001\r\n\"EMV Compatible\"=dword:00000001\r\n");
    putOption(QStringLiteral("Use Card Server"), QStringLiteral("F"));
    LoadCardReaderSettings();
    EXPECT_FALSE(UseEmployeeCardReader);
    EXPECT_TRUE(CardReaderDevice.isEmpty());
    // With the option off, set-up returns false and leaves CardReaderMessage empty.
    EXPECT_FALSE(InitEmployeeCardDevices(QStringLiteral("Reader"), QString(), false));
    EXPECT_TRUE(CardReaderMessage.isEmpty());

    putOption(QStringLiteral("Use Card Server"), QStringLiteral("T"));
    LoadCardReaderSettings();
    EXPECT_EQ(CardReaderDevice, QStringLiteral("Reader"));
    EXPECT_EQ(CardReaderEMVDevice, QStringLiteral("Pad"));
    EXPECT_EQ(CardReaderComPort, QStringLiteral("COM3"));
    EXPECT_EQ(CardReaderLaneID, QStringLiteral("4"));
    EXPECT_TRUE(UseEmployeeCardReader);
    EXPECT_TRUE(CardReaderEMVCompatible);

    // Only the lane is written this time; the device and the other values must stay as they were.
    writeSettings("\"Lane ID\"=\"9\"\r\n");
    LoadCardReaderSettings();
    EXPECT_EQ(CardReaderLaneID, QStringLiteral("9"));
    EXPECT_EQ(CardReaderDevice, QStringLiteral("Reader")) << "a missing value keeps what it had";

    writeSettings("\"EMV Compatible\"=\"yes\"\r\n");
    // "EMV Compatible" written as text rather than a dword makes the load throw RegistryError.
    EXPECT_THROW(LoadCardReaderSettings(), RegistryError);
}

// When set-up is told the reader is not EMV compatible, it clears the EMV device name set just
// before and uses the swipe reader as the PDC device. When told it is compatible, it brings both
// up and the message names both.
TEST_P(EmployeeCardReader, DeviceSetUpChoosesTheEmvPadOnlyWhenCompatible)
{
    UseEmployeeCardReader = true;
    service->setEMVDeviceName(CardSimulator::kEmvPadName);
    EXPECT_TRUE(InitEmployeeCardDevices(CardSimulator::kSwipeReaderName, CardSimulator::kEmvPadName, false));
    EXPECT_EQ(service->EMVDeviceName(), QString());
    EXPECT_EQ(service->PDCDeviceName(), CardSimulator::kSwipeReaderName);
    EXPECT_EQ(CardReaderMessage, QStringLiteral("Success"));
    EXPECT_TRUE(InitEmployeeCardDevices(CardSimulator::kSwipeReaderName, CardSimulator::kEmvPadName, true));
    EXPECT_EQ(CardReaderMessage, QStringLiteral("PDCX is initialized and EMVX is initialized"));
    EXPECT_TRUE(service->HaveEMVDevice());
}

// Sentinels, dashes and spaces are dropped, leaving the digits. "AB-CD-EF-GH-12" keeps only two
// digits, so that read fails, beeps once, gives the swipe-again message and empties both the
// number and ScannedValue.
TEST_P(EmployeeCardReader, ReadsCleanTheNumberAndAShortOneFails)
{
    UseEmployeeCardReader = true;
    ASSERT_TRUE(InitEmployeeCardDevices(CardSimulator::kSwipeReaderName, QString(), false));
    const struct {
        const char* track;
        bool read;
        const char* number;
    } cases[] = {
        { ";1234567890123456=2512101?", true, "1234567890123456" },
        { "6011-0000 1111-2222=2512", true, "6011000011112222" },
        { "AB-CD-EF-GH-12=2512", false, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.track);
        // Beeps are counted from before each row, so only that row's beep is compared.
        const int beeps = beeper.count;
        EXPECT_EQ(readCard(QString::fromLatin1(c.track)), c.read);
        EXPECT_EQ(EmployeeCardNumber, QString::fromLatin1(c.number));
        EXPECT_EQ(ScannedValue, QString::fromLatin1(c.number)) << "never the last card holder's number";
        EXPECT_EQ(beeper.count, beeps + (c.read ? 0 : 1));
        if (!c.read) {
            EXPECT_EQ(CardReaderMessage, QStringLiteral("Card stripe not read, please swipe the card again."));
        }
    }
    // Reads made with true send EMPLOYEECARD as merchant, operator and invoice number.
    const QStringList requests = simulator->requests();
    EXPECT_TRUE(requests.last().contains(QStringLiteral("<MerchantID>EMPLOYEECARD</MerchantID>")));
    EXPECT_TRUE(requests.last().contains(QStringLiteral("<OperatorID>EMPLOYEECARD</OperatorID>")));
    EXPECT_TRUE(requests.last().contains(QStringLiteral("<InvoiceNo>EMPLOYEECARD</InvoiceNo>")));

    // A read the reader refuses keeps the last good number and says why.
    ASSERT_TRUE(readCard(QStringLiteral("1234567890123456=2512")));
    // This short track is refused by the reader itself, so the message also carries the reader's
    // origin text after a carriage return.
    EXPECT_FALSE(readCard(QStringLiteral("1234=2512")));
    EXPECT_EQ(CardReaderMessage,
        QStringLiteral("Card stripe not read, please swipe the card again.\r(Message Origin: Client) #003360"));
    EXPECT_EQ(EmployeeCardNumber, QStringLiteral("1234567890123456"));
    EXPECT_EQ(ScannedValue, QStringLiteral("1234567890123456"));

    // Other cards go in under their own name.
    simulator->swipeCard(QStringLiteral("9876543210=1"));
    // Passing false sends the request with OTHER as the merchant ID, and the read still succeeds.
    EXPECT_TRUE(ReadEmployeeCard(false));
    EXPECT_TRUE(simulator->requests().last().contains(QStringLiteral("<MerchantID>OTHER</MerchantID>")));
}

// CleanEmployeeCardNumber cuts the number to its first 30 digits, for employee and other cards
// alike, and copies the result into ScannedValue. AddToScannedValue replaces the buffer rather
// than appending to it, and input over the limit empties the buffer and beeps.
TEST(ScannedValue, AGoodReadReplacesTheBufferAndOneTooLongEmptiesIt)
{
    FakeBeeper beeper;
    // A reader that sends more than its request allows: the first 30 digits.
    for (const bool employee : { true, false }) {
        EmployeeCardNumber = QStringLiteral("1234567890123456789012345678901234");
        CleanEmployeeCardNumber(employee);
        EXPECT_EQ(EmployeeCardNumber, QStringLiteral("123456789012345678901234567890"));
        EXPECT_EQ(ScannedValue, EmployeeCardNumber);
    }
    // SetScannedValue seeds the buffer with an older value that the next good read must replace.
    SetScannedValue(QStringLiteral("12345678"));
    AddToScannedValue(QStringLiteral("42424242424242"));
    EXPECT_EQ(ScannedValue, QStringLiteral("42424242424242"));
    // Thirty-one characters are one over the limit, so the buffer empties; this is the only beep
    // in the test.
    AddToScannedValue(QString(31, u'7'));
    EXPECT_EQ(ScannedValue, QString());
    EXPECT_EQ(beeper.count, 1);
}

// Instantiates the TEST_P cases above; gtest runs parameterised cases only once their suite is
// instantiated.
CVN_DB_TEST_SUITE(EmployeeCardReader);

} // namespace
