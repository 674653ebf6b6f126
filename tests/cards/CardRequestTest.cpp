/*
 * Exercises TvtCardServices end to end, from building an XML request to reading its answer into a
 * TCardTransaction. SimulatedCardService runs the service over a shared CardSimulator through a
 * control factory and compares the full request texts the simulator records. The
 * CardServiceFixture tests queue scripted answers, then inspect the transaction, xmlRequest and
 * the script's calls. A transaction is sent with BuildAndSendTransaction, sometimes after
 * DecideUseEMVX; several tests instead call GetServerIP to put an answer in place and then
 * ParseTransactionResponse. Amounts go out with the separator set by initFormatSettings and are
 * read back in that form or with a point.
 */
#include "cardcontrols/CardSimulator.h"
#include "cards/CardServices.h"
#include "data/CVNCommon.h"
#include "format/FormatSettings.h"
#include "support/CardServiceFixture.h"
#include "support/EnvironmentOverride.h"
#include "support/Fakes.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <random>

namespace
{

// The service over the simulator, as a workstation runs it.
class SimulatedCardService : public ::testing::Test
{
protected:
    // Format settings are set first in every test of this fixture, so each one starts from en_US
    // amounts whatever an earlier test changed.
    void SetUp() override
    {
        // The amounts the cases write and expect are en_US's, whatever the machine's.
        initFormatSettings(QLocale(QStringLiteral("en_US")));
        // The service is a raw pointer that this fixture owns and deletes in TearDown.
        service = CardService();
        // The factory holds the same simulator as the test, so swipes and decline rules set here
        // reach the service, and the requests the simulator records can be read back.
        service->setControlFactory(std::make_unique<SimulatedCardControlFactory>(simulator));
        // This version opens the Memo element, as in "Time Clock 1.0 PDCX".
        service->setSoftwareVersion(QStringLiteral("Time Clock 1.0"));
    }
    void TearDown() override { delete service; }

    // An empty name leaves that kind of device unset. With neither set, the stripe read names
    // SecureDevice NONE and prompts for the number.
    void useDevices(const QString& swipe, const QString& emv)
    {
        service->setPDCDeviceName(swipe);
        service->setEMVDeviceName(emv);
        QString message;
        // ASSERT_TRUE only returns from this helper, and prints the message InitializeDevices left
        // when it fails.
        ASSERT_TRUE(service->InitializeDevices(message)) << message.toStdString();
    }

    // Fixed so that the customer code the service writes, 2102030905, is the same on every run.
    FakeClock clock { db::naive(QDate(2021, 2, 3), QTime(9, 5)) };
    std::shared_ptr<CardSimulator> simulator = std::make_shared<CardSimulator>();
    TvtCardServices* service = nullptr;
};

// One value fills merchant, invoice and cashier, which the requests show as MerchantID, InvoiceNo
// and OperatorID.
void fillEmployeeCard(TCardTransaction& t)
{
    t.setActionCode(cacGetPrepaidStripe);
    t.setMerchantNumber(QStringLiteral("EMPLOYEECARD"));
    t.setInvoiceNumber(QStringLiteral("EMPLOYEECARD"));
    t.setCashier(QStringLiteral("EMPLOYEECARD"));
}

// Reads every token and reports whether the reader met an XML error, which catches an unescaped
// ampersand or angle bracket in a request.
bool wellFormed(const QString& text)
{
    QXmlStreamReader reader(text);
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

TEST_F(SimulatedCardService, StripeReadWithASwipeDevice)
{
    // Com port and lane appear in the request as ComPort 3 and LaneID 2, after the device name.
    service->setComPort(QStringLiteral("3"));
    service->setLaneID(QStringLiteral("2"));
    useDevices(CardSimulator::kSwipeReaderName, QString());
    // Queued before the request; the simulator answers the stripe read with this track, sentinels
    // included.
    simulator->swipeCard(QStringLiteral(";6012345678901234=4912101?"));
    TCardTransaction t;
    fillEmployeeCard(t);
    service->DecideUseEMVX(t);
    service->BuildAndSendTransaction(t);

    const QString expected
        = crlfLines({ "<?xml version=\"1.0\"?><TStream><Transaction>", "<MerchantID>EMPLOYEECARD</MerchantID>",
            "<OperatorID>EMPLOYEECARD</OperatorID>", "<TranCode>GetPrePaidStripe</TranCode>",
            "<InvoiceNo>EMPLOYEECARD</InvoiceNo>", "<SecureDevice>SIM_SWIPE</SecureDevice>", "<ComPort>3</ComPort>",
            "<LaneID>2</LaneID>", "<Memo>Time Clock 1.0 PDCX</Memo>", "<TranType>PrePaid</TranType>", "<Account>",
            "<AcctNo>SecureDevice</AcctNo>", "</Account>", "<IpPort>9100</IpPort>", "<MinLen>10</MinLen>",
            "<MaxLen>30</MaxLen>", "<PrePaidStripeTimeout>20</PrePaidStripeTimeout>", "</Transaction></TStream>" });
    ASSERT_FALSE(simulator->requests().isEmpty());
    // The last request recorded is the stripe read itself, compared whole, line breaks included.
    EXPECT_EQ(simulator->requests().last(), expected);
    EXPECT_TRUE(t.ResponseGood()) << t.ResponseMessage().toStdString();
    // The number is the track's digits before '=', with the sentinels dropped.
    EXPECT_EQ(t.CardNumber(), QStringLiteral("6012345678901234"));
    EXPECT_EQ(t.RequestResult(), QStringLiteral("Success"));
    // A device read the card, so no prompt for the number is asked for.
    EXPECT_FALSE(t.PromptForNumber());
}

TEST_F(SimulatedCardService, StripeReadWithoutADevicePromptsAndWritesTheTerminal)
{
    // A terminal id and a disallowed OK amount add TerminalID and OKAmount Disallow to the common
    // lines; the device case, which sets neither, has neither.
    service->setTerminalID(QStringLiteral("T9"));
    service->setAskOKAmount(false);
    useDevices(QString(), QString());
    // A track without sentinels reads the same way, up to '='.
    simulator->swipeCard(QStringLiteral("6012345678901234=4912101"));
    TCardTransaction t;
    fillEmployeeCard(t);
    service->BuildAndSendTransaction(t);

    // Without a device ComPort is still written, empty, and the account is Prompt in place of
    // SecureDevice. No LaneID line appears, since none was set.
    const QString expected = crlfLines({ "<?xml version=\"1.0\"?><TStream><Transaction>",
        "<MerchantID>EMPLOYEECARD</MerchantID>", "<TerminalID>T9</TerminalID>", "<OperatorID>EMPLOYEECARD</OperatorID>",
        "<OKAmount>Disallow</OKAmount>", "<TranCode>GetPrePaidStripe</TranCode>", "<InvoiceNo>EMPLOYEECARD</InvoiceNo>",
        "<SecureDevice>NONE</SecureDevice>", "<ComPort></ComPort>", "<Memo>Time Clock 1.0 PDCX</Memo>",
        "<TranType>PrePaid</TranType>", "<Account>", "<AcctNo>Prompt</AcctNo>", "</Account>", "<IpPort>9100</IpPort>",
        "<MinLen>10</MinLen>", "<MaxLen>30</MaxLen>", "<PrePaidStripeTimeout>20</PrePaidStripeTimeout>",
        "</Transaction></TStream>" });
    EXPECT_EQ(simulator->requests().last(), expected);
    EXPECT_TRUE(t.PromptForNumber());
    EXPECT_EQ(t.CardNumber(), QStringLiteral("6012345678901234"));
}

TEST_F(SimulatedCardService, SwipeSaleCarriesTheCommonElementsThenTheSale)
{
    service->setComPort(QStringLiteral("3"));
    service->setTerminalID(QStringLiteral("T1"));
    service->setAskOKAmount(false);
    service->setSoftwareVersion(QStringLiteral("Bar &amp; Grill POS")); // arrives escaped already
    useDevices(CardSimulator::kSwipeReaderName, QString());
    TCardTransaction t;
    t.setActionCode(cacSale);
    t.setMerchantNumber(QStringLiteral("123456"));
    // The cashier's ampersand and angle brackets are escaped in OperatorID. The software version
    // set at 371 goes into Memo as given, with no second escape.
    t.setCashier(QStringLiteral("Ana & <Bo>"));
    t.setInvoiceNumber(QStringLiteral("1001"));
    t.SetCardNumber(QStringLiteral("4111111111111111"));
    t.setPurchaseAmount(Money::fromCents(1250));
    // The street's ampersand is escaped too. Street and postal code make the AVS block, and the
    // CVV follows it as CVVData.
    t.setCardStreet(QStringLiteral("12 Elm & Oak"));
    t.setCardPostalCode(QStringLiteral("02134"));
    t.setCardCVV(QStringLiteral("123"));
    service->DecideUseEMVX(t);
    service->BuildAndSendTransaction(t);

    const QString expected = crlfLines({ "<?xml version=\"1.0\"?><TStream><Transaction>",
        "<MerchantID>123456</MerchantID>", "<TerminalID>T1</TerminalID>",
        "<OperatorID>Ana &amp; &lt;Bo&gt;</OperatorID>", "<OKAmount>Disallow</OKAmount>", "<TranCode>Sale</TranCode>",
        "<InvoiceNo>1001</InvoiceNo>", "<SecureDevice>NONE</SecureDevice>", "<ComPort>3</ComPort>",
        "<Memo>Bar &amp; Grill POS PDCX</Memo>", "<TranType>Credit</TranType>", "<Account>",
        "<AcctNo>4111111111111111</AcctNo>", "</Account>", "<RefNo>1001</RefNo>", "<PartialAuth>Allow</PartialAuth>",
        "<Amount>", "<Purchase>12.50</Purchase>", "</Amount>", "<TranInfo>", "<CustomerCode>2102030905</CustomerCode>",
        "</TranInfo>", "<AVS>", "<Address>12 Elm &amp; Oak</Address>", "<Zip>02134</Zip>", "</AVS>",
        "<CVVData>123</CVVData>", "</Transaction></TStream>" });
    EXPECT_EQ(simulator->requests().last(), expected);
    // The escaping leaves the whole request parseable as XML.
    EXPECT_TRUE(wellFormed(simulator->requests().last()));
    EXPECT_EQ(t.CustomerCode(), QStringLiteral("2102030905")) << "the new code stays in the transaction";
    EXPECT_TRUE(t.ResponseGood()) << t.ResponseMessage().toStdString();
    EXPECT_EQ(t.RequestResult(), QStringLiteral("Approved"));
    // A good answer's message is the status, two spaces, then the answer's text.
    EXPECT_EQ(t.ResponseMessage(), QStringLiteral("Approved  AP"));
    // The number sent in full comes back masked in the answer and replaces the one held.
    EXPECT_EQ(t.CardNumber(), QStringLiteral("XXXXXXXXXXXX1111"));
    EXPECT_EQ(t.Issuer(), QStringLiteral("VISA"));
    EXPECT_EQ(t.AuthorizedAmount(), Money::fromCents(1250));
    EXPECT_FALSE(t.Token().isEmpty());
    // Receipt lines end in a bare carriage return.
    EXPECT_TRUE(t.CardReceipt().contains(QStringLiteral("TOTAL: 12.50\r")));
}

TEST_F(SimulatedCardService, PreAuthAuthorizesAndAmountsFollowTheRegionalSeparator)
{
    // Only the separator changes here; the rest of SetUp's en_US settings stay.
    formatSettings().decimalSeparator = u',';
    useDevices(CardSimulator::kSwipeReaderName, QString());
    TCardTransaction t;
    t.setActionCode(cacPreAuth);
    t.setMerchantNumber(QStringLiteral("1"));
    t.SetCardNumber(QStringLiteral("5500000000000004"));
    t.setPurchaseAmount(Money::fromCents(1250));
    t.setTaxAmount(Money::fromCents(108));
    t.setCustomerCode(QStringLiteral("C1"));
    service->BuildAndSendTransaction(t);
    const QStringList lines = service->xmlRequest();
    // indexOf gives -1 when the line is missing; the assertion keeps the lines after it from being
    // indexed out of range.
    const qsizetype purchase = lines.indexOf(QStringLiteral("<Purchase>12,50</Purchase>"));
    ASSERT_GE(purchase, 0);
    // A pre-auth writes Authorize right after Purchase and then Tax, each with the comma, so 108
    // cents reads 1,08.
    EXPECT_EQ(lines[purchase + 1], QStringLiteral("<Authorize>12,50</Authorize>"));
    EXPECT_EQ(lines[purchase + 2], QStringLiteral("<Tax>1,08</Tax>"));
    EXPECT_TRUE(lines.contains(QStringLiteral("<CustomerCode>C1</CustomerCode>")));
    // With no card address set, no AVS block is written.
    EXPECT_FALSE(lines.contains(QStringLiteral("<AVS>")));
    EXPECT_TRUE(t.ResponseGood()) << t.ResponseMessage().toStdString();
}

// A request keeps the region's separator, which the simulator reads; its
// answer is in the processor's notation, and the amounts read from it stand.
TEST_F(SimulatedCardService, AmountsGoInTheRegionsNotationAndComeBackInTheProcessors)
{
    useDevices(CardSimulator::kSwipeReaderName, QString());
    // Both regions use a separator other than the point; the assertion keeps a region that used
    // the point from passing without testing anything.
    for (const char* region : { "de_DE", "ar_EG" }) {
        SCOPED_TRACE(region);
        // Reinitialised for each region, so the separator read next is that region's.
        initFormatSettings(QLocale(QString::fromLatin1(region)));
        const QChar separator = formatSettings().decimalSeparator;
        ASSERT_NE(separator, u'.');
        TCardTransaction t;
        t.setActionCode(cacSale);
        t.setMerchantNumber(QStringLiteral("1"));
        t.SetCardNumber(QStringLiteral("5500000000000004"));
        t.setPurchaseAmount(Money::fromCents(1250));
        service->BuildAndSendTransaction(t);
        // 1250 cents is written as 12, the region's separator, then 50.
        EXPECT_TRUE(service->xmlRequest().contains(
            QStringLiteral("<Purchase>12") + separator + QStringLiteral("50</Purchase>")));
        // The simulator answers with a point whatever the request used, and the amount read from
        // that answer is still 12.50.
        EXPECT_TRUE(service->XMLResponse().join(u'\n').contains(QStringLiteral("<Authorize>12.50</Authorize>")));
        EXPECT_TRUE(t.ResponseGood()) << t.ResponseMessage().toStdString();
        EXPECT_EQ(t.AuthorizedAmount(), Money::fromCents(1250));
    }
}

TEST_F(SimulatedCardService, EmvSaleIsBracketedByPadResets)
{
    service->setServerList(QStringLiteral("10.0.0.9"));
    service->setInStoreNumber(QStringLiteral("88"));
    service->setComPort(QStringLiteral("4"));
    service->setLaneID(QStringLiteral("7"));
    service->setConnectionType(cpNETePay);
    service->SetCardServerType(stTest);
    // Only an EMV pad is registered, so DecideUseEMVX chooses the EMV control, which the assertion
    // at 472 requires.
    useDevices(QString(), CardSimulator::kEmvPadName);
    simulator->swipeCard(QStringLiteral("4111111111111111=2512"));
    TCardTransaction t;
    t.setActionCode(cacSale);
    t.setMerchantNumber(QStringLiteral("88"));
    t.setCashier(QStringLiteral("Kim"));
    t.setInvoiceNumber(QStringLiteral("2002"));
    t.setPurchaseAmount(Money::fromCents(4000));
    // A prompted tip is written as Gratuity Prompt in place of an amount.
    t.setPromptForGratuity(true);
    service->DecideUseEMVX(t);
    ASSERT_TRUE(service->UseEMVXThisTrans());
    // Requests recorded while the devices were set up are skipped, so only this sale's requests
    // are counted.
    const qsizetype before = simulator->requests().size();
    service->BuildAndSendTransaction(t);

    const QStringList requests = simulator->requests().mid(before);
    // A pad reset comes before and after the sale, so there are exactly three requests and the
    // first and last are identical.
    ASSERT_EQ(requests.size(), 3);
    const QString reset = crlfLines({ "<?xml version=\"1.0\"?><TStream><Transaction>", "<HostOrIP>10.0.0.9</HostOrIP>",
        "<MerchantID>88</MerchantID>", "<UserTrace>Vantrel Card Service</UserTrace>",
        "<TranCode>EMVPadReset</TranCode>", "<SecureDevice>SIM_EMV</SecureDevice>", "<ComPort>4</ComPort>",
        "<SequenceNo>0010010010</SequenceNo>", "</Transaction></TStream>" });
    EXPECT_EQ(requests[0], reset);
    EXPECT_EQ(requests[2], reset);
    // The EMV sale puts HostOrIP, SequenceNo and CollectData first, uses its own code EMVSale, and
    // its memo ends in EMVX.
    EXPECT_EQ(requests[1],
        crlfLines({ "<?xml version=\"1.0\"?><TStream><Transaction>", "<HostOrIP>10.0.0.9</HostOrIP>",
            "<SequenceNo>0010010010</SequenceNo>", "<CollectData>CardholderName</CollectData>",
            "<UserTrace>Vantrel Card Service</UserTrace>", "<MerchantID>88</MerchantID>",
            "<OperatorID>Kim</OperatorID>", "<TranCode>EMVSale</TranCode>", "<InvoiceNo>2002</InvoiceNo>",
            "<SecureDevice>SIM_EMV</SecureDevice>", "<ComPort>4</ComPort>", "<LaneID>7</LaneID>",
            "<Memo>Time Clock 1.0 EMVX</Memo>", "<RefNo>2002</RefNo>", "<PartialAuth>Allow</PartialAuth>", "<Amount>",
            "<Purchase>40.00</Purchase>", "<Gratuity>Prompt</Gratuity>", "</Amount>", "<TranInfo>",
            "<CustomerCode>2102030905</CustomerCode>", "</TranInfo>", "</Transaction></TStream>" }));
    EXPECT_TRUE(t.ResponseGood()) << t.ResponseMessage().toStdString();
}

TEST_F(SimulatedCardService, DeclineRulesRefuseByCardAndByAmount)
{
    // Two rules: one card number is declined outright, and any amount above 100.00 is declined
    // with its own text.
    simulator->declineCard(QStringLiteral("4000000000000002"), QStringLiteral("DECLINE"));
    simulator->declineAmountsAbove(Money::fromCents(10000), QStringLiteral("OVER LIMIT"));
    useDevices(CardSimulator::kSwipeReaderName, QString());
    const struct {
        const char* card;
        int cents;
        bool approved;
        const char* message;
    } cases[] = {
        { "4000000000000002", 500, false, "DECLINE\r(Message Origin: Processor)" },
        { "4111111111111111", 10001, false, "OVER LIMIT\r(Message Origin: Processor)" },
        { "4111111111111111", 10000, true, "Approved  AP" },
    };
    // 100.01 is over the limit and declined, while exactly 100.00 is approved, so the limit
    // excludes its own amount.
    for (const auto& c : cases) {
        TCardTransaction t;
        t.setActionCode(cacSale);
        t.setMerchantNumber(QStringLiteral("1"));
        t.SetCardNumber(QString::fromLatin1(c.card));
        t.setPurchaseAmount(Money::fromCents(c.cents));
        service->BuildAndSendTransaction(t);
        EXPECT_EQ(t.ResponseGood(), c.approved) << c.card << " " << c.cents;
        // A decline's message is the text, a carriage return, then the origin in parentheses.
        EXPECT_EQ(t.ResponseMessage(), QString::fromLatin1(c.message));
    }
}

// Actions with no request to build fail before anything is sent.
TEST_F(CardServiceFixture, ActionsWithoutARequestFailUnsent)
{
    for (TCCActionCode code : { cacNone, cacBatchInquiry, cacBatchSettle }) {
        TCardTransaction t;
        t.setActionCode(code);
        // Set good first so the test shows that the failure clears it.
        t.setResponseGood(true);
        service->BuildAndSendTransaction(t);
        EXPECT_EQ(t.RequestResult(), QStringLiteral("Failed"));
        EXPECT_EQ(t.ResponseMessage(), QStringLiteral("Invalid Transaction Type"));
        EXPECT_FALSE(t.ResponseGood());
    }
    // No request reached the script for any of the three actions.
    EXPECT_TRUE(script.requests().isEmpty());
}

// A transaction of the given action answered with the given text.
struct ParseCase {
    TCCActionCode action;
    const char* answer;
    bool good;
    const char* result;
    const char* message;
    const char* cardNumber;
};

// Prints the answer text, which tells the cases apart.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.answer;
}

class AnswerReading : public CardServiceFixture, public ::testing::WithParamInterface<ParseCase>
{
};

TEST_P(AnswerReading, ReadsTheAnswerIntoTheTransaction)
{
    const ParseCase& c = GetParam();
    script.answer(QString::fromUtf8(c.answer));
    TCardTransaction t;
    t.setActionCode(c.action);
    t.setMerchantNumber(QStringLiteral("M"));
    // A number set before the answer shows which answers replace it and which leave it.
    t.SetCardNumber(QStringLiteral("KEPT"));
    service->BuildAndSendTransaction(t);
    EXPECT_EQ(t.ResponseGood(), c.good);
    EXPECT_EQ(t.RequestResult(), QString::fromUtf8(c.result));
    EXPECT_EQ(t.ResponseMessage(), QString::fromUtf8(c.message));
    EXPECT_EQ(t.CardNumber(), QString::fromUtf8(c.cardNumber));
    // The transaction keeps the answer with its tabs removed and outer whitespace trimmed, as the
    // first case's indented TextResponse shows.
    EXPECT_EQ(t.ResponseXML(), QString::fromUtf8(c.answer).remove(u'\t').trimmed());
}

// A good status reads as the status, two spaces and the text, e.g. "Success  Swipe read". A
// refusal reads as the text, a carriage return, "(Message Origin: ...)" and "#" with the return
// code, both empty when absent. The client error 003360 carries its own wording in place of the
// answer's text. These cases approve on Approved or Success in any letter case and refuse longer
// statuses that contain them. Unreadable answers fail with one message and keep the card number.
INSTANTIATE_TEST_SUITE_P(Answers, AnswerReading,
    ::testing::Values(
        // Approved stripe read with its track data.
        ParseCase { cacGetPrepaidStripe,
            "<?xml version=\"1.0\"?>\r\n<RStream>\r\n<CmdResponse>\r\n<ResponseOrigin>Client</ResponseOrigin>\r\n"
            "<DSIXReturnCode>000000</DSIXReturnCode>\r\n<CmdStatus>Success</CmdStatus>\r\n"
            "\t<TextResponse>Swipe read</TextResponse>\r\n</CmdResponse>\r\n<TranResponse>\r\n"
            "<PrePaidTrack2>6012345678901234=4912101</PrePaidTrack2>\r\n</TranResponse>\r\n</RStream>",
            true, "Success", "Success  Swipe read", "6012345678901234" },
        // A track that begins with "=": AcctNo when there is one, else the whole track.
        ParseCase { cacGetPrepaidStripe,
            "<R>\r\n<CmdStatus>Success</CmdStatus>\r\n<PrePaidTrack2>=4912</PrePaidTrack2>\r\n<AcctNo>5555</"
            "AcctNo>\r\n</R>",
            true, "Success", "Success  ", "5555" },
        ParseCase { cacGetPrepaidStripe,
            "<R>\r\n<CmdStatus>Success</CmdStatus>\r\n<PrePaidTrack2>=4912</PrePaidTrack2>\r\n</R>", true, "Success",
            "Success  ", "=4912" },
        // The client's error with its origin and number.
        ParseCase { cacGetPrepaidStripe,
            "<RStream>\r\n<ResponseOrigin>Client</ResponseOrigin>\r\n<DSIXReturnCode>003360</DSIXReturnCode>\r\n"
            "<CmdStatus>Error</CmdStatus>\r\n<TextResponse>Card read error</TextResponse>\r\n</RStream>",
            false, "Error", "Card stripe not read, please swipe the card again.\r(Message Origin: Client) #003360",
            "" },
        ParseCase { cacSale,
            "<R><ResponseOrigin>Processor</ResponseOrigin><DSIXReturnCode>000000</DSIXReturnCode>"
            "<CmdStatus>Declined</CmdStatus><TextResponse>DECLINE</TextResponse></R>",
            false, "Declined", "DECLINE\r(Message Origin: Processor)", "" },
        ParseCase { cacSale, "<R><CmdStatus>Error</CmdStatus><TextResponse>Busy</TextResponse></R>", false, "Error",
            "Busy\r(Message Origin: ) #", "" },
        // Approval is the whole status, in any case.
        ParseCase { cacSale, "<R><CmdStatus>approved</CmdStatus><AcctNo>XXXX1111</AcctNo></R>", true, "approved",
            "approved  ", "XXXX1111" },
        ParseCase { cacSale, "<R><CmdStatus>SUCCESS</CmdStatus></R>", true, "SUCCESS", "SUCCESS  ", "" },
        ParseCase { cacSale, "<R><CmdStatus>Approved Partial</CmdStatus></R>", false, "Approved Partial",
            "\r(Message Origin: ) #", "" },
        ParseCase {
            cacSale, "<R><CmdStatus>NotApproved</CmdStatus></R>", false, "NotApproved", "\r(Message Origin: ) #", "" },
        ParseCase { cacSale, "<R><CmdStatus>Approved.Success</CmdStatus></R>", false, "Approved.Success",
            "\r(Message Origin: ) #", "" },
        // Read by its elements: a merchant's "&" left unescaped in the print
        // data, or an answer whose end was lost, still says what it says.
        ParseCase { cacSale,
            "<RStream>\r\n<CmdStatus>Approved</CmdStatus>\r\n<TextResponse>AP</TextResponse>\r\n"
            "<AcctNo>XXXX1111</AcctNo>\r\n<PrintData>\r\n<Line1>.JOE'S BAR & GRILL</Line1>\r\n</PrintData>\r\n"
            "</RStream>",
            true, "Approved", "Approved  AP", "XXXX1111" },
        ParseCase { cacSale, "<RStream>\r\n<CmdStatus>Approved</CmdStatus>\r\n<TextResponse>AP</TextResponse>", true,
            "Approved", "Approved  AP", "" },
        // A comment or a CDATA section quoting an element is no element.
        ParseCase { cacSale,
            "<RStream><!-- <CmdStatus>Approved</CmdStatus> --><![CDATA[<CmdStatus>Approved</CmdStatus>]]>"
            "<CmdStatus>Declined</CmdStatus><TextResponse>DECLINE</TextResponse></RStream>",
            false, "Declined", "DECLINE\r(Message Origin: ) #", "" },
        ParseCase { cacSale,
            "<R><TextResponse>A<!-- </TextResponse> -->P<![CDATA[ & </TextResponse>]]></TextResponse>"
            "<CmdStatus>Approved</CmdStatus></R>",
            true, "Approved", "Approved  AP & </TextResponse>", "" },
        // Garbage, nothing, a status cut short, and none at all: a defined
        // failure, the card number untouched.
        ParseCase {
            cacSale, "garbage \x01 <<<", false, "Failed", "The card device's answer could not be read.", "KEPT" },
        ParseCase { cacSale, "", false, "Failed", "The card device's answer could not be read.", "KEPT" },
        ParseCase { cacSale, "<RStream>\r\n<CmdStatus>Appro", false, "Failed",
            "The card device's answer could not be read.", "KEPT" },
        ParseCase { cacSale, "<RStream><!-- <CmdStatus>Approved</CmdStatus> --></RStream>", false, "Failed",
            "The card device's answer could not be read.", "KEPT" },
        ParseCase { cacSale, "<RStream><TextResponse>AP</TextResponse></RStream>", false, "Failed",
            "The card device's answer could not be read.", "KEPT" }));

// What is read depends on the action. An unprompted sale takes Authorize and Balance but no
// Gratuity, and keeps its 10.00 purchase; a prompted sale also takes the 1.00 tip. A pre-auth and
// a plain return take none of these, while a return whose text is "partial ap" takes Authorize and
// Balance. The stripe read also takes Purchase, 9.00.
TEST_F(CardServiceFixture, AmountsAreReadForSalesPrepaidAndPartialApprovalsOnly)
{
    const QString answer
        = QStringLiteral("<R><CmdStatus>Approved</CmdStatus><TextResponse>%1</TextResponse>"
                         "<Authorize>8.00</Authorize><Balance>2.50</Balance><Gratuity>1.00</Gratuity>"
                         "<Purchase>9.00</Purchase><RefNo>77</RefNo><ProcessData>PD</ProcessData>"
                         "<AuthCode>A1</AuthCode><AcqRefData>Q</AcqRefData><RecordNo>TK</RecordNo>"
                         "<CardType>VISA</CardType><AVSResult>Y</AVSResult><CVVResult>M</CVVResult></R>");
    const struct {
        TCCActionCode action;
        const char* text;
        bool prompt;
        int authorized;
        int balance;
        int gratuity;
        int purchase;
    } cases[] = {
        { cacSale, "AP", false, 800, 250, 0, 1000 }, { cacSale, "AP", true, 800, 250, 100, 1000 },
        { cacPreAuth, "AP", true, 0, 0, 0, 1000 }, { cacReturn, "AP", true, 0, 0, 0, 1000 },
        { cacReturn, "partial ap", false, 800, 250, 0, 1000 },
        { cacGetPrepaidStripe, "AP", false, 800, 250, 0, 900 }, // prepaid also takes Purchase
    };
    // A processor writes "8.00" whatever the workstation's region.
    for (const char* region : { "en_US", "de_DE", "fr_FR", "ar_EG" }) {
        initFormatSettings(QLocale(QString::fromLatin1(region)));
        for (const auto& c : cases) {
            SCOPED_TRACE(region);
            TCardTransaction t;
            t.setActionCode(c.action);
            // The purchase is preset at 10.00, so a case that keeps it expects 1000 cents.
            t.setPurchaseAmount(Money::fromCents(1000));
            t.setPromptForGratuity(c.prompt);
            // The case's text goes into TextResponse, which is what makes the return case a
            // partial approval.
            script.answer(answer.arg(QString::fromLatin1(c.text)));
            service->GetServerIP(); // puts the answer in place without a request of its own
            // Every answer approves, so reading succeeds whichever amounts the action takes.
            EXPECT_TRUE(service->ParseTransactionResponse(t)) << t.ResponseMessage().toStdString();
            EXPECT_EQ(t.AuthorizedAmount(), Money::fromCents(c.authorized)) << int(c.action) << c.text;
            EXPECT_EQ(t.BalanceAmount(), Money::fromCents(c.balance)) << int(c.action) << c.text;
            EXPECT_EQ(t.GratuityAmount(), Money::fromCents(c.gratuity)) << int(c.action) << c.text;
            EXPECT_EQ(t.PurchaseAmount(), Money::fromCents(c.purchase)) << int(c.action) << c.text;
            EXPECT_EQ(t.ReferenceNumber(), QStringLiteral("77"));
            EXPECT_EQ(t.ProcessData(), QStringLiteral("PD"));
            EXPECT_EQ(t.AuthorizationCode(), QStringLiteral("A1"));
            EXPECT_EQ(t.AcqReferenceNumber(), QStringLiteral("Q"));
            EXPECT_EQ(t.Token(), QStringLiteral("TK"));
            EXPECT_EQ(t.Issuer(), QStringLiteral("VISA"));
            // The answer's codes Y and M are read into these texts.
            EXPECT_EQ(t.AVSResponse(), QStringLiteral("Address and 5 digit ZIP code match"));
            EXPECT_EQ(t.CVVResponse(), QStringLiteral("CVV2/CVC2/CID match"));
        }
    }
}

// An approval stays one whatever its amounts: an authorised amount that does
// not read leaves the one held, one that reads stands as answered, and one
// below nothing or above what was asked is told apart, naming both.
TEST_F(CardServiceFixture, AnApprovalStandsWhateverItsAuthorizedAmount)
{
    // Each case gives the answer's Authorize, an optional tip, and the amount expected after
    // reading; -1 means the held amount stays.
    const struct {
        const char* authorize;
        const char* gratuity; // the answer's, for a prompted tip; null: none
        int authorized;
        const char* told; // the amounts named; null: nothing told
    } cases[] = {
        { "8.00", nullptr, 800, nullptr }, // partial
        { "10.00", nullptr, 1000, nullptr }, { "-10.00", nullptr, -1000, "authorized -10.00 where 10.00 was asked" },
        { "1000.00", nullptr, 100000, "authorized 1000.00 where 10.00 was asked" },
        { "99999999999999999999.00", nullptr, -1, nullptr }, { "ten", nullptr, -1, nullptr },
        { "12.00", "2.00", 1200, nullptr }, { "13.00", "2.00", 1300, "authorized 13.00 where 12.00 was asked" },
        { "12.00", "", 1200, nullptr }, // the tip keyed on the device, not told
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.authorize);
        TCardTransaction t;
        t.setActionCode(cacSale);
        t.setInvoiceNumber(QStringLiteral("1001"));
        t.setPurchaseAmount(Money::fromCents(1000));
        // A held amount of -1 cents, so an authorised amount that is not read shows up as -1.
        t.setAuthorizedAmount(Money::fromCents(-1));
        // Any gratuity value, even an empty one, makes the tip prompted.
        t.setPromptForGratuity(c.gratuity != nullptr);
        QString answer = QStringLiteral("<R><CmdStatus>Approved</CmdStatus><TextResponse>AP</TextResponse>"
                                        "<AuthCode>A1</AuthCode><RefNo>R1</RefNo><Authorize>%1</Authorize>")
                             .arg(QString::fromLatin1(c.authorize));
        // An empty gratuity leaves the answer without a Gratuity element, so 12.00 against the
        // 10.00 asked is not told. With a 2.00 tip the amount asked is 12.00, so 13.00 is told.
        if (c.gratuity && *c.gratuity)
            answer += QStringLiteral("<Gratuity>%1</Gratuity>").arg(QString::fromLatin1(c.gratuity));
        script.answer(answer + QStringLiteral("</R>"));
        service->GetServerIP(); // puts the answer in place without a request of its own
        EXPECT_TRUE(service->ParseTransactionResponse(t));
        EXPECT_EQ(t.RequestResult(), QStringLiteral("Approved"));
        EXPECT_EQ(t.ResponseMessage(), QStringLiteral("Approved  AP"));
        EXPECT_EQ(t.AuthorizationCode(), QStringLiteral("A1"));
        EXPECT_EQ(t.ReferenceNumber(), QStringLiteral("R1"));
        // An amount that reads stands as answered, even negative or above what was asked. The
        // overlong number and the word do not read and leave -1.
        EXPECT_EQ(t.AuthorizedAmount(), Money::fromCents(c.authorized));
        // The later failure names the action as Credit Sale, then the invoice and authorization
        // code, before naming the amounts.
        if (c.told) {
            EXPECT_TRUE(t.laterFailure().startsWith(QStringLiteral(
                "The card transaction is approved: Credit Sale, invoice 1001, authorization code A1. But the "
                "processor ")))
                << t.laterFailure().toStdString();
            EXPECT_TRUE(t.laterFailure().contains(QString::fromLatin1(c.told))) << t.laterFailure().toStdString();
        } else {
            // An amount within range leaves no later failure, and so does one that does not read.
            EXPECT_EQ(t.laterFailure(), QString());
        }
    }
}

// Answer amounts in the region's own form, and where that does not read,
// with the point processors write.
TEST_F(CardServiceFixture, AnswerAmountsReadInTheRegionsFormOrWithAPoint)
{
    const struct {
        const char* region;
        const char16_t* authorize;
        int authorized; // -1: not read, the amount held stays
    } cases[] = {
        { "en_US", u"12.50", 1250 },
        { "en_US", u"12,50", -1 },
        { "de_DE", u"12.50", 1250 },
        { "de_DE", u"12,50", 1250 },
        { "ar_EG", u"12.50", 1250 },
        { "ar_EG", u"12\u066B50", 1250 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.region);
        // en_US cannot read a comma, de_DE reads a comma or a point, and ar_EG reads its own
        // separator or a point.
        initFormatSettings(QLocale(QString::fromLatin1(c.region)));
        TCardTransaction t;
        t.setActionCode(cacSale);
        t.setPurchaseAmount(Money::fromCents(2000));
        // Held at -1 cents, so an amount that does not read keeps this value.
        t.setAuthorizedAmount(Money::fromCents(-1));
        script.answer(QStringLiteral("<R><CmdStatus>Approved</CmdStatus><TextResponse>AP</TextResponse>"
                                     "<Authorize>%1</Authorize></R>")
                          .arg(QString::fromUtf16(c.authorize)));
        service->GetServerIP();
        EXPECT_TRUE(service->ParseTransactionResponse(t));
        EXPECT_EQ(t.AuthorizedAmount(), Money::fromCents(c.authorized))
            << QString::fromUtf16(c.authorize).toStdString();
    }
}

TEST_F(CardServiceFixture, GiftActionsKeepTheirNumberOrTakeTheLastStripe)
{
    // The stripe read's answer gives 7777, which the service keeps for the next gift.
    script.answer(QStringLiteral("<R><CmdStatus>Success</CmdStatus><PrePaidTrack2>7777=1</PrePaidTrack2></R>"));
    TCardTransaction stripe;
    stripe.setActionCode(cacGetPrepaidStripe);
    stripe.setMerchantNumber(QStringLiteral("M"));
    service->BuildAndSendTransaction(stripe);
    ASSERT_EQ(stripe.CardNumber(), QStringLiteral("7777"));
    const QString answer = QStringLiteral("<R><CmdStatus>Approved</CmdStatus><AcctNo>XXXX9</AcctNo></R>");
    const struct {
        const char* number;
        const char* result;
    } cases[] = { { "", "7777" }, { "1234", "1234" } };
    for (const auto& c : cases) {
        TCardTransaction gift;
        gift.setActionCode(cacGiftBalance);
        gift.SetCardNumber(QString::fromLatin1(c.number));
        script.answer(answer);
        service->GetServerIP();
        // The answer is read directly, with no request built for the gift.
        service->ParseTransactionResponse(gift);
        EXPECT_EQ(gift.CardNumber(), QString::fromLatin1(c.result));
    }
}

// Receipt text comes only from the lines inside PrintData; Line6 after it is left out.
TEST_F(CardServiceFixture, ReceiptTextFromThePrintData)
{
    const QString answer = crlfLines({ "<R>", "<CmdStatus>Approved</CmdStatus>", "<PrintData>",
        "<Line1>.MERCHANT 1.0</Line1>", "<Line2>.==========</Line2>", "<Line3>.TOTAL: 12.50</Line3>",
        "<Line4>no dot here</Line4>", "<Broken>.no end</Broken>", "</PrintData>", "<Line6>.after</Line6>", "</R>" });
    const struct {
        bool tips;
        QString receipt;
    } cases[] = {
        { false, QStringLiteral("MERCHANT 1.0\r==========\rTOTAL: 12.50\r<Line4>no dot here\r\r") },
        { true,
            QStringLiteral("MERCHANT 1.0\r\r\r\rTIP: ___________________________\r\r\rTOTAL: "
                           "_________________________\r<Line4>no dot here\r\r") },
    };
    // With tips, the separator and TOTAL lines give way to blank TIP and TOTAL lines to write on.
    for (const auto& c : cases) {
        service->setCanDoTips(c.tips);
        script.answer(answer);
        TCardTransaction t;
        t.setActionCode(cacSale);
        t.setMerchantNumber(QStringLiteral("M"));
        service->BuildAndSendTransaction(t);
        EXPECT_EQ(t.CardReceipt(), c.receipt) << c.tips;
        // The service keeps the same text for GetReceiptPrintData.
        EXPECT_EQ(service->GetReceiptPrintData(), c.receipt);
    }
    script.answer(QStringLiteral("<R><CmdStatus>Approved</CmdStatus></R>"));
    TCardTransaction bare;
    bare.setActionCode(cacSale);
    service->BuildAndSendTransaction(bare);
    // An answer with no PrintData leaves the receipt empty.
    EXPECT_TRUE(bare.CardReceipt().isEmpty());
}

TEST_F(CardServiceFixture, EmvPadResetAndParameterDownload)
{
    // The reversal receipt at the end takes its date and time from this clock.
    FakeClock clock(db::naive(QDate(2025, 3, 3), QTime(14, 7)));
    // Without an EMV device, a reset has nothing to do and reports success, while a download
    // reports failure. Neither sends a request.
    EXPECT_TRUE(service->EMVResetPad()) << "nothing to reset without an EMV device";
    EXPECT_FALSE(service->EMVParamDownload());
    EXPECT_TRUE(script.requests().isEmpty());

    // An identifier in small letters is still a device.
    script.answer(QStringLiteral("<NumSecureDevices>0</NumSecureDevices>"));
    script.answer(
        crlfLines({ "<NumSecureDevices>1</NumSecureDevices>", "<SecureDevice1>", "<Description1>Pad</Description1>",
            "<Interface1>USB</Interface1>", "<SecureDeviceID1>none</SecureDeviceID1>", "</SecureDevice1>" }));
    service->setEMVDeviceName(QStringLiteral("Pad"));
    QString message;
    ASSERT_TRUE(service->InitializeDevices(message));
    ASSERT_TRUE(service->HaveEMVDevice());

    script.answer(QStringLiteral("<CmdStatus>Success</CmdStatus>"));
    // The reset goes through the EMV control's ProcessTransaction; with no terminal id set, no
    // TerminalID element is written.
    EXPECT_TRUE(service->EMVResetPad());
    EXPECT_EQ(script.calls.last().name, QStringLiteral("EMV ProcessTransaction"));
    EXPECT_TRUE(script.calls.last().argument.contains(QStringLiteral("<MerchantID>none</MerchantID>\r\n")));
    EXPECT_FALSE(script.calls.last().argument.contains(QStringLiteral("TerminalID")));
    EXPECT_EQ(service->ResponseMessage(), QString()) << "a reset leaves the last answer alone";
    script.answer(QStringLiteral("<CmdStatus>SUCCESS</CmdStatus>"));
    // Unlike a transaction's answer, the reset accepts Success only as written, and SUCCESS fails
    // it.
    EXPECT_FALSE(service->EMVResetPad());

    script.answer(QStringLiteral("<CmdStatus>Success</CmdStatus><TextResponse>Downloaded</TextResponse>"));
    // A download is sent in an Admin envelope and, unlike the reset, takes the answer's text as
    // the service's message.
    EXPECT_TRUE(service->EMVParamDownload());
    EXPECT_EQ(service->xmlRequest().first(), QStringLiteral("<?xml version=\"1.0\"?><TStream><Admin>"));
    EXPECT_TRUE(service->xmlRequest().contains(QStringLiteral("<TranCode>EMVParamDownload</TranCode>")));
    EXPECT_EQ(service->ResponseMessage(), QStringLiteral("Downloaded"));

    // A refused first reset keeps the sale from being sent.
    script.calls.clear();
    // The reset before the sale is refused, so the sale fails with this message and is never sent.
    script.answer(QStringLiteral("<CmdStatus>Error</CmdStatus>"));
    TCardTransaction sale;
    sale.setActionCode(cacSale);
    sale.setMerchantNumber(QStringLiteral("M"));
    service->DecideUseEMVX(sale);
    service->BuildAndSendTransaction(sale);
    EXPECT_EQ(sale.RequestResult(), QStringLiteral("Failed"));
    EXPECT_EQ(sale.ResponseMessage(), QStringLiteral("Remove card from device"));
    EXPECT_EQ(script.requests().size(), 1) << "the reset only";

    // The reversal receipt of an EMV answer without print data.
    script.answer(QStringLiteral("<CmdStatus>Success</CmdStatus>"));
    script.answer(crlfLines({ "<R>", "<CmdStatus>Approved</CmdStatus>", "<TextResponse>Reversed</TextResponse>",
        "<MerchantID>88</MerchantID>", "<TranCode>EMVSale</TranCode>", "<CardType>VISA</CardType>",
        "<AcctNo>XXXX1111</AcctNo>", "<InvoiceNo>5</InvoiceNo>", "<Purchase>4.00</Purchase>", "</R>" }));
    script.answer(QStringLiteral("<CmdStatus>Success</CmdStatus>"));
    // Three answers are taken in order: the reset, the sale and the closing reset. Fields the
    // answer lacks, such as terminal, auth code and cashier, stay empty on the receipt.
    service->BuildAndSendTransaction(sale);
    EXPECT_EQ(sale.CardReceipt(),
        QStringLiteral("MERCHANT ID: 88\r\rTERMINAL ID: \r\rTRANS TYPE: EMVSale (REVERSED)\r\rCARD: VISA  XXXX1111\r"
                       "DATE: 03-03-2025 2:07 pm\r\rINVOICE: 5\rAUTH CODE: \rREFERENCE: \rCASHIER: \r\r"
                       "AMOUNT: 4.00\rAUTHORIZED: \r\rApproved\r"));
}

// Both EMV requests on the test server with a terminal, line by line; the
// reset is judged by its own answer, whatever answer the service held before.
TEST_F(CardServiceFixture, EmvRequestsOnTheTestServerAndTheResetsOwnAnswer)
{
    script.answer(QStringLiteral("<NumSecureDevices>0</NumSecureDevices>"));
    script.answer(
        crlfLines({ "<NumSecureDevices>1</NumSecureDevices>", "<SecureDevice1>", "<Description1>Pad</Description1>",
            "<Interface1>USB</Interface1>", "<SecureDeviceID1>EMV1</SecureDeviceID1>", "</SecureDevice1>" }));
    service->setEMVDeviceName(QStringLiteral("Pad"));
    QString message;
    ASSERT_TRUE(service->InitializeDevices(message));
    service->SetCardServerType(stTest);
    service->setTerminalID(QStringLiteral("T4"));
    service->setInStoreNumber(QStringLiteral("77"));
    service->setComPort(QStringLiteral("COM2"));

    // A good answer is held as the service's message before the reset.
    script.answer(QStringLiteral("<R><CmdStatus>Success</CmdStatus><TextResponse>held</TextResponse></R>"));
    service->GetServerIP(); // a good answer is held
    script.answer(QStringLiteral("<R><CmdStatus>Error</CmdStatus></R>"));
    EXPECT_FALSE(service->EMVResetPad());
    // On the test server HostOrIP stays empty, MerchantID carries the in-store number 77, and
    // TerminalID follows it.
    EXPECT_EQ(script.calls.last().argument,
        crlfLines({ "<?xml version=\"1.0\"?><TStream><Transaction>", "<HostOrIP></HostOrIP>",
            "<MerchantID>77</MerchantID>", "<TerminalID>T4</TerminalID>", "<UserTrace>Vantrel Card Service</UserTrace>",
            "<TranCode>EMVPadReset</TranCode>", "<SecureDevice>EMV1</SecureDevice>", "<ComPort>COM2</ComPort>",
            "<SequenceNo>0010010010</SequenceNo>", "</Transaction></TStream>" }));
    // A refused reset leaves the held message as it was.
    EXPECT_EQ(service->ResponseMessage(), QStringLiteral("held"));

    script.answer(QStringLiteral("<R><CmdStatus>Success</CmdStatus></R>"));
    EXPECT_TRUE(service->EMVParamDownload());
    EXPECT_EQ(script.calls.last().name, QStringLiteral("EMV ProcessTransaction"));
    // The download repeats the reset's elements in an Admin envelope, with its own code.
    EXPECT_EQ(service->xmlRequest(),
        QStringList(
            { QStringLiteral("<?xml version=\"1.0\"?><TStream><Admin>"), QStringLiteral("<HostOrIP></HostOrIP>"),
                QStringLiteral("<MerchantID>77</MerchantID>"), QStringLiteral("<TerminalID>T4</TerminalID>"),
                QStringLiteral("<UserTrace>Vantrel Card Service</UserTrace>"),
                QStringLiteral("<TranCode>EMVParamDownload</TranCode>"),
                QStringLiteral("<SecureDevice>EMV1</SecureDevice>"), QStringLiteral("<ComPort>COM2</ComPort>"),
                QStringLiteral("<SequenceNo>0010010010</SequenceNo>"), QStringLiteral("</Admin></TStream>") }));
    // Once the controls are freed, new EMV controls cannot be made, so both calls fail.
    script.failEmvCreation = true;
    service->FreeDSIClient();
    EXPECT_FALSE(service->EMVResetPad()) << "no controls, no reset";
    EXPECT_FALSE(service->EMVParamDownload());
}

TEST_F(CardServiceFixture, AuditFilesHoldTheDumpBeforeAndAfter)
{
    QTemporaryDir config;
    // Config home points at the temporary directory, so the folder read at 935 and the audit files
    // in it go away with it.
    EnvironmentOverride configHome("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const QDir folder(GetAppDataFolder());
    service->setDoCardTransAudit(true);
    // Two sent sales give two numbered audit files.
    for (int i = 0; i < 2; ++i) {
        script.answer(QStringLiteral("<R><CmdStatus>Approved</CmdStatus><AcctNo>4111111111111111</AcctNo></R>"));
        TCardTransaction t;
        t.setActionCode(cacSale);
        t.setMerchantNumber(QStringLiteral("M"));
        service->BuildAndSendTransaction(t);
    }
    TCardTransaction refused; // refused before sending: no file
    // A transaction with no action is refused before sending and writes no file, so only files 1
    // and 2 exist.
    service->BuildAndSendTransaction(refused);
    // entryList sorts by name by default, so the files are listed in this order.
    EXPECT_EQ(folder.entryList(QDir::Files),
        (QStringList { QStringLiteral("1-CT-Audit.txt"), QStringLiteral("2-CT-Audit.txt") }));
    QFile audit(folder.filePath(QStringLiteral("2-CT-Audit.txt")));
    ASSERT_TRUE(audit.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(audit.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("REQUEST **************\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n \r\nREPONSE **************\r\n")));
    // The full number the answer returned appears in the dump only masked.
    EXPECT_TRUE(text.contains(QStringLiteral("CardNumber= XXXXXXXXXXXX1111")));
    EXPECT_FALSE(text.contains(QStringLiteral("4111111111111111")));
}

// Mutations of good answers: nothing the reader is given makes it crash or
// hang, and nothing but an approving status is an approval.
TEST_F(CardServiceFixture, MutatedAnswersNeverCrashOrPassAsApproved)
{
    // The seeds are a full transaction answer, a stripe read answer and a device list.
    const QStringList seeds = {
        crlfLines({ "<?xml version=\"1.0\"?>", "<RStream>", "<CmdResponse>",
            "<ResponseOrigin>Processor</ResponseOrigin>", "<DSIXReturnCode>000000</DSIXReturnCode>",
            "<CmdStatus>Approved</CmdStatus>", "<TextResponse>AP</TextResponse>", "</CmdResponse>", "<TranResponse>",
            "<AcctNo>XXXXXXXXXXXX1111</AcctNo>", "<Amount>", "<Purchase>12.50</Purchase>",
            "<Authorize>12.50</Authorize>", "</Amount>", "</TranResponse>", "<PrintData>",
            "<Line1>.TOTAL: 12.50</Line1>", "</PrintData>", "</RStream>" }),
        crlfLines({ "<RStream>", "<CmdStatus>Success</CmdStatus>",
            "<PrePaidTrack2>6012345678901234=4912</PrePaidTrack2>", "</RStream>" }),
        crlfLines({ "<NumSecureDevices>1</NumSecureDevices>", "<SecureDevice1>", "<Description1>A</Description1>",
            "<Interface1>U</Interface1>", "<SecureDeviceID1>I</SecureDeviceID1>", "<NumPadTypes1>2</NumPadTypes1>",
            "<SecureDevice1PadType1>P</SecureDevice1PadType1>", "<SecureDevice1PadType2>Q</SecureDevice1PadType2>",
            "</SecureDevice1>" }),
    };
    // The inserted pieces are markup fragments, an approving word, a long number, a document type
    // declaring an entity, and a NUL character.
    const QString pieces[] = { QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("</"), QStringLiteral("\r\n"),
        QStringLiteral("&"), QStringLiteral("="), QStringLiteral("\t"), QStringLiteral("<CmdStatus>"),
        QStringLiteral("</CmdStatus>"), QStringLiteral("approved"), QStringLiteral("<SecureDevice1>"),
        QStringLiteral("99999999"), QStringLiteral("<!DOCTYPE a [<!ENTITY b \"bbbbbbbb\">]>"), QString(QChar(0)) };
    // A fixed seed makes every run try the same mutations.
    std::mt19937 random(20250303);
    // max(n, 1) keeps the modulo from dividing by zero once the text has been emptied.
    const auto pick = [&random](qsizetype n) { return qsizetype(random() % std::max<qsizetype>(n, 1)); };
    int approvals = 0;
    int failures = 0;
    for (int i = 0; i < 3000; ++i) {
        QString text = seeds[pick(seeds.size())];
        // Between one and four edits per answer.
        const int edits = 1 + int(pick(4));
        for (int e = 0; e < edits; ++e) {
            // The position can equal the length, so an insertion can land at the very end.
            const qsizetype at = pick(text.size() + 1);
            // Each edit removes 1 to 12 characters, inserts a piece, cuts the text short, or
            // copies up to 39 characters from elsewhere in the text.
            switch (pick(4)) {
            case 0:
                text.remove(at, 1 + pick(12));
                break;
            case 1:
                text.insert(at, pieces[pick(std::size(pieces))]);
                break;
            case 2:
                text.truncate(at);
                break;
            default:
                text.insert(at, text.mid(pick(text.size()), pick(40)));
                break;
            }
        }
        script.answer(text);
        TCardTransaction t;
        // Odd rounds send a sale and even ones a stripe read, so both kinds of answer are read.
        t.setActionCode(i % 2 ? cacSale : cacGetPrepaidStripe);
        t.setMerchantNumber(QStringLiteral("M"));
        service->BuildAndSendTransaction(t);
        // However else it is damaged, an answer is approved only by a status
        // element that says so, and without a status element it fails.
        static const QRegularExpression approving(
            QStringLiteral("<CmdStatus>(approved|success)</CmdStatus>"), QRegularExpression::CaseInsensitiveOption);
        // A text with no approving status element must never approve.
        if (!text.contains(approving)) {
            EXPECT_FALSE(t.ResponseGood()) << text.toStdString();
        }
        // Without a closing status tag the reading fails outright.
        if (!text.contains(QStringLiteral("</CmdStatus>"))) {
            EXPECT_EQ(t.RequestResult(), QStringLiteral("Failed")) << text.toStdString();
        }
        if (t.ResponseGood()) {
            ++approvals;
            // An approval's result is one of the approving statuses, in any letter case.
            EXPECT_TRUE(t.RequestResult().compare(u"Approved", Qt::CaseInsensitive) == 0
                || t.RequestResult().compare(u"Success", Qt::CaseInsensitive) == 0)
                << text.toStdString();
        } else {
            ++failures;
        }
        // The text is queued twice, so each answer GetDevicesLists reads gets the mutated text.
        script.answer(text);
        script.answer(text);
        try {
            // A CardServiceError is the accepted refusal; any other exception escapes and fails
            // the test.
            service->GetDevicesLists(true);
        } catch (const CardServiceError&) {
            // A device answer that does not hold what it says is refused.
        }
        // Clears unread answers so the next round reads only its own.
        script.clearAnswers();
    }
    // Both roads were taken: the mutations leave some answers whole.
    EXPECT_GT(approvals, 0);
    EXPECT_GT(failures, 0);
}

} // namespace
