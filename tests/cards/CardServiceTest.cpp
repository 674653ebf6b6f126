/*
 * Tests the card service singleton against a fixture whose fake control replays queued answers and
 * records each call and request the service makes. Each test queues the answers in the order the
 * service's calls use them, then checks the service's state, its return values, the recorded calls
 * or the XML requests it built. The tests cover one-instance construction, defaults, how processor
 * and server type set connection and host lists, device list parsing and its failures, device
 * set-up messages, control creation failures, server address lookup, ping and version answers, and
 * the XML helpers.
 */
#include "cards/CardServices.h"
#include "support/CardServiceFixture.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

namespace
{

// Builds a device-list answer: a Success header, the announced device count, the given device
// lines, then the closing tag, with every line ending in CRLF. The count is passed apart from the
// lines so a test can announce more devices than it supplies.
QString devicesAnswer(std::initializer_list<const char*> deviceLines, int count)
{
    QString text = crlfLines({ "<?xml version=\"1.0\"?>", "<RStream>", "<CmdResponse>",
        "<CmdStatus>Success</CmdStatus>", "</CmdResponse>" });
    text += QStringLiteral("<NumSecureDevices>%1</NumSecureDevices>\r\n").arg(count);
    text += crlfLines(deviceLines);
    return text + QStringLiteral("</RStream>\r\n");
}

// Three swipe devices: a supported reader in small letters with two pad
// types, an unsupported one, and the simulator's.
QString swipeDevices()
{
    // The announced count of two matches the two device blocks given here.
    return devicesAnswer(
        { "<SecureDevice1>", "<Description1>idtech msr encrypted</Description1>", "<Interface1>USB</Interface1>",
            "<SecureDeviceID1>ID_MSR</SecureDeviceID1>", "<NumPadTypes1>2</NumPadTypes1>",
            "<SecureDevice1PadType1>MSR</SecureDevice1PadType1>", "<SecureDevice1PadType2>KBD</SecureDevice1PadType2>",
            "</SecureDevice1>", "<SecureDevice2>", "<Description2>Old Reader</Description2>",
            "<Interface2>COM</Interface2>", "<SecureDeviceID2>OLD</SecureDeviceID2>", "<NumPadTypes2>1</NumPadTypes2>",
            "<SecureDevice2PadType1>P</SecureDevice2PadType1>", "</SecureDevice2>" },
        2);
}

// The description matches the EMV device name the tests set, and VX805 is the ID the service
// reports once the EMV control is chosen.
QString emvDevices()
{
    return devicesAnswer(
        { "<SecureDevice1>", "<Description1>Verifone Vx805 XPI - TSYS</Description1>", "<Interface1>USB</Interface1>",
            "<SecureDeviceID1>VX805</SecureDeviceID1>", "</SecureDevice1>" },
        1);
}

// Builds a short answer holding only status, text and return code; the expected messages below
// show how these three are combined, e.g. "Error: COM port busy (003001)".
QString statusAnswer(const char* status, const char* text, const char* code = "000000")
{
    return QStringLiteral("<RStream>\r\n<CmdStatus>%1</CmdStatus>\r\n<TextResponse>%2</TextResponse>\r\n"
                          "<DSIXReturnCode>%3</DSIXReturnCode>\r\n</RStream>\r\n")
        .arg(QString::fromLatin1(status), QString::fromLatin1(text), QString::fromLatin1(code));
}

// Direct construction is refused both before the accessor has run and after it, and deleting the
// instance lets the accessor make a new one.
TEST(CardServiceAccessor, RefusesDirectAndSecondConstruction)
{
    try {
        TvtCardServices direct;
        FAIL() << "constructed directly";
    } catch (const CardServiceError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Call the CardService function to reference this class."));
    }
    // The free accessor and the static member return the same single instance.
    TvtCardServices* service = CardService();
    EXPECT_EQ(TvtCardServices::CardService(), service);
    try {
        TvtCardServices second;
        FAIL() << "constructed a second one";
    } catch (const CardServiceError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("TvtCardServices class is already initialized."));
    }
    // Deleting the instance frees its slot, so the next accessor call builds another rather than
    // returning a dangling pointer.
    delete service;
    TvtCardServices* again = CardService();
    EXPECT_NE(again, nullptr);
    // Deleted here so no instance outlives the test.
    delete again;
}

TEST_F(CardServiceFixture, StartsWithTheDocumentedDefaults)
{
    EXPECT_EQ(service->ShowDialogs(), 1);
    EXPECT_TRUE(service->AskOKAmount());
    EXPECT_EQ(service->EMVDefaultResetCount(), -1);
    EXPECT_FALSE(service->HaveEMVDevice());
    EXPECT_EQ(service->GetSecureDeviceID(), QStringLiteral("NONE"));
    // With no software version set, only the swipe control's suffix remains, with its leading
    // blank.
    EXPECT_EQ(service->SoftwareVersion(), QStringLiteral(" PDCX"));
    EXPECT_EQ(service->Processor(), prNone);
    EXPECT_EQ(service->ConnectionType(), cpNone);
    EXPECT_EQ(service->TokenType(), ttNone);
    EXPECT_EQ(service->CardServerType(), stLive);
    EXPECT_EQ(service->GiftProcessor(), gpNone);
    EXPECT_FALSE(service->DoCardTransAudit());
    // The processor list starts with two entries, and only the first allows bar tabs.
    ASSERT_EQ(service->ProcessorList().Count(), 2);
    EXPECT_EQ(service->ProcessorList().GetProcessor(0)->ProcessorName(), QStringLiteral("Mercury"));
    EXPECT_TRUE(service->ProcessorList().GetProcessor(0)->AllowBarTabs());
    EXPECT_EQ(service->ProcessorList().GetProcessor(1)->ProcessorName(), QStringLiteral("Vital"));
    EXPECT_FALSE(service->ProcessorList().GetProcessor(1)->AllowBarTabs());
    // Adding happens only to an empty list, so a second call leaves the count at two.
    service->PrepareProcessorList();
    EXPECT_EQ(service->ProcessorList().Count(), 2) << "adds only to an empty list";
    // No control is created until a request needs one.
    EXPECT_EQ(script.swipeCreated + script.emvCreated, 0) << "the controls wait for the first request";
}

TEST_F(CardServiceFixture, ProcessorAndServerTypeSetTheConnection)
{
    service->setServerList(QStringLiteral("10.1.1.1"));
    // Remitra selects the NETePay connection and Datacap tokens, sets the EMV reset count to 1,
    // and keeps the server list set beforehand.
    service->SetProcessor(prRemitra);
    EXPECT_EQ(service->ConnectionType(), cpNETePay);
    EXPECT_EQ(service->TokenType(), ttDatacap);
    EXPECT_EQ(service->EMVDefaultResetCount(), 1);
    EXPECT_EQ(service->ServerList(), QStringLiteral("10.1.1.1"));
    service->SetProcessor(prWorldPay);
    EXPECT_EQ(service->TokenType(), ttMercury);
    // prNone clears both the connection and the token type.
    service->SetProcessor(prNone);
    EXPECT_EQ(service->ConnectionType(), cpNone);
    EXPECT_EQ(service->TokenType(), ttNone);

    service->setConnectionType(cpMercuryDirect);
    service->SetCardServerType(stTestStandIn);
    EXPECT_EQ(service->ServerList().split(u';').size(), 1);
    EXPECT_EQ(service->GiftServerList().split(u';').size(), 2);
    const QString testGift = service->GiftServerList();
    service->SetCardServerType(stTest);
    EXPECT_EQ(service->ServerList().split(u';').size(), 2);
    EXPECT_EQ(service->GiftServerList(), testGift);
    service->SetCardServerType(stLive);
    EXPECT_EQ(service->ServerList().split(u';').size(), 2);
    EXPECT_NE(service->GiftServerList(), testGift);
}

TEST_F(CardServiceFixture, SoftwareVersionNamesTheControlInUse)
{
    service->setSoftwareVersion(QStringLiteral("Time Clock 1.0"));
    EXPECT_EQ(service->SoftwareVersion(), QStringLiteral("Time Clock 1.0 PDCX"));
    // InitializeDevices reads the swipe list first and then the EMV list, so the answers are
    // queued in that order.
    script.answer(swipeDevices());
    script.answer(emvDevices());
    service->setEMVDeviceName(QStringLiteral("Verifone Vx805 XPI - TSYS"));
    QString message;
    ASSERT_TRUE(service->InitializeDevices(message));
    TCardTransaction sale;
    sale.setActionCode(cacSale);
    // A sale with an EMV device named goes to the EMV control, which changes both the version
    // suffix and the reported device ID.
    service->DecideUseEMVX(sale);
    EXPECT_TRUE(service->UseEMVXThisTrans());
    EXPECT_EQ(service->SoftwareVersion(), QStringLiteral("Time Clock 1.0 EMVX"));
    EXPECT_EQ(service->GetSecureDeviceID(), QStringLiteral("VX805"));
    TCardTransaction stripe;
    stripe.setActionCode(cacGetPrepaidStripe);
    service->DecideUseEMVX(stripe);
    EXPECT_FALSE(service->UseEMVXThisTrans()) << "prepaid requests use the swipe control";
    TCardTransaction barTab;
    barTab.setActionCode(cacBarTabStart);
    // The bar tab goes to the swipe control, yet the transaction still takes the default reset
    // count of 4.
    service->setEMVDefaultResetCount(4);
    service->DecideUseEMVX(barTab);
    EXPECT_FALSE(service->UseEMVXThisTrans());
    EXPECT_EQ(barTab.EMVResetCount(), 4);
}

TEST_F(CardServiceFixture, DeviceListsReadTheControlsAnswers)
{
    script.answer(swipeDevices());
    script.answer(emvDevices());
    // With false the unsupported reader is left out; the call at the end of this test passes true
    // and keeps it.
    ASSERT_TRUE(service->GetDevicesLists(false));
    const TvtCardDeviceList& swipe = service->PDCDeviceList();
    // Entry 0 is a placeholder whose ID and pad type are NONE, and the lower-case description is
    // still recognised as the supported reader.
    ASSERT_EQ(swipe.Count(), 2) << "None and the supported reader only";
    EXPECT_EQ(swipe.GetDevice(0)->Description(), QStringLiteral("None"));
    EXPECT_EQ(swipe.GetDevice(0)->SecureDeviceID(), QStringLiteral("NONE"));
    EXPECT_EQ(swipe.GetDevice(0)->PadType1(), QStringLiteral("NONE"));
    EXPECT_EQ(swipe.GetDevice(1)->Description(), QStringLiteral("idtech msr encrypted"));
    EXPECT_EQ(swipe.GetDevice(1)->PadType1(), QStringLiteral("MSR"));
    EXPECT_EQ(swipe.GetDevice(1)->PadType2(), QStringLiteral("KBD"));
    // The EMV list also starts with the placeholder, so one device gives a count of two.
    ASSERT_EQ(service->EMVDeviceList().Count(), 2);
    EXPECT_EQ(service->EMVDeviceList().GetDevice(1)->SecureDeviceID(), QStringLiteral("VX805"));
    EXPECT_EQ(script.swipeCreated, 1);
    // The first recorded call sets a 60-second response timeout, and the next recorded call
    // carries 10.
    EXPECT_EQ(script.calls[0].name, QStringLiteral("SetResponseTimeout"));
    EXPECT_EQ(script.calls[0].argument, QStringLiteral("60"));
    EXPECT_EQ(script.calls[1].argument, QStringLiteral("10"));

    script.answer(swipeDevices());
    script.answer(emvDevices());
    ASSERT_TRUE(service->GetDevicesLists(true));
    EXPECT_EQ(service->PDCDeviceList().Count(), 3);
    // The added reader announces one pad type, so its second pad type stays empty.
    EXPECT_EQ(service->PDCDeviceList().GetDevice(2)->PadType2(), QString());
}

// Each answer breaks its own announcement: too few device blocks, an answer cut off inside a
// block, a count that is not a number, no answer at all, or a pad type count that is not a number.
TEST_F(CardServiceFixture, DeviceAnswersThatDoNotHoldWhatTheyAnnounceRaise)
{
    const QString cases[] = {
        devicesAnswer({}, 3), // three devices announced, none there
        devicesAnswer({ "<SecureDevice1>", "<Description1>A</Description1>" }, 1), // ends inside the block
        devicesAnswer({}, 0).replace(QStringLiteral(">0<"), QStringLiteral(">two<")),
        QString(), // an empty answer has no count
        devicesAnswer({ "<SecureDevice1>", "<Description1>A</Description1>", "<Interface1>U</Interface1>",
                          "<SecureDeviceID1>A</SecureDeviceID1>", "<NumPadTypes1>x</NumPadTypes1>",
                          "<SecureDevice1PadType1>P</SecureDevice1PadType1>" },
            1),
    };
    // Only one answer is queued per case, because the error comes while the swipe list is being
    // read.
    for (const QString& answer : cases) {
        script.answer(answer);
        EXPECT_THROW(service->GetDevicesLists(true), CardServiceError) << answer.toStdString();
    }
    // A count far beyond the answer stops at its end, at once.
    script.answer(devicesAnswer({ "<SecureDevice1>", "<Description1>A</Description1>", "<Interface1>U</Interface1>",
                                    "<SecureDeviceID1>A</SecureDeviceID1>", "<NumPadTypes1>1</NumPadTypes1>",
                                    "<SecureDevice1PadType1>P</SecureDevice1PadType1>" },
        2000000000));
    // The count of 2000000000 is announced with only one block behind it, so reading stops with an
    // error at the answer's end.
    EXPECT_THROW(service->GetDevicesLists(true), CardServiceError);
    // The placeholder and the block read before the error remain in the swipe list.
    EXPECT_EQ(service->PDCDeviceList().Count(), 2) << "the entries read so far stay";
}

TEST_F(CardServiceFixture, InitializeDevicesReportsWhatItFound)
{
    // Neither device named: nothing is set up.
    script.answer(swipeDevices());
    script.answer(emvDevices());
    // Preset so the checks show the message is replaced, not appended to.
    QString message = QStringLiteral("old");
    ASSERT_TRUE(service->InitializeDevices(message));
    EXPECT_EQ(message, QStringLiteral("No PDCX device in use and No EMVX device in use"));
    // With neither device named, no set-up request is sent.
    EXPECT_TRUE(script.requests().isEmpty());

    // Both devices: no set-up request either.
    script.answer(swipeDevices());
    script.answer(emvDevices());
    // The unsupported reader can be named as the swipe device; when the EMV device is named too,
    // no set-up request is sent.
    service->setPDCDeviceName(QStringLiteral("Old Reader"));
    service->setEMVDeviceName(QStringLiteral("Verifone Vx805 XPI - TSYS"));
    ASSERT_TRUE(service->InitializeDevices(message));
    EXPECT_EQ(message, QStringLiteral("PDCX is initialized and EMVX is initialized"));
    EXPECT_TRUE(service->HaveEMVDevice());
    EXPECT_TRUE(script.requests().isEmpty());

    // EMV device only.
    script.answer(swipeDevices());
    script.answer(emvDevices());
    service->setPDCDeviceName(QString());
    ASSERT_TRUE(service->InitializeDevices(message));
    EXPECT_EQ(message, QStringLiteral("No PDCX device in use and EMVX is initialized"));

    // A swipe device alone is set up; its refusal is told in the message.
    const struct {
        QString answer;
        const char* message;
    } setUps[] = {
        { statusAnswer("Success", "Device initialized"), "Success" },
        { statusAnswer("Error", "Device not found", "003327"),
            "Error: MSR Device is not initialized. Device not found (003327)" },
        { statusAnswer("Error", "COM port busy", "003001"), "Error: COM port busy (003001)" },
    };
    // With only the swipe device named, one SecureDeviceInit request is built from that device's
    // pad type P, its ID OLD and the COM port.
    service->setPDCDeviceName(QStringLiteral("Old Reader"));
    service->setEMVDeviceName(QString());
    service->setComPort(QStringLiteral("3"));
    for (const auto& setUp : setUps) {
        // Clearing the recorded calls keeps each round's requests apart from the last round's.
        script.calls.clear();
        script.answer(swipeDevices());
        script.answer(emvDevices());
        script.answer(setUp.answer);
        // The call returns true even when the device refuses; the refusal is reported only in the
        // message, and code 003327 gets the extra MSR sentence.
        ASSERT_TRUE(service->InitializeDevices(message));
        EXPECT_EQ(message, QString::fromLatin1(setUp.message));
        ASSERT_EQ(script.requests().size(), 1);
        EXPECT_EQ(script.requests()[0],
            crlfLines({ "<?xml version=\"1.0\"?><TStream><Admin>", "<TranType>Setup</TranType>",
                "<TranCode>SecureDeviceInit</TranCode>", "<PadType>P</PadType>", "<SecureDevice>OLD</SecureDevice>",
                "<ComPort>3</ComPort>", "</Admin></TStream>" }));
    }
}

TEST_F(CardServiceFixture, ControlsThatCannotBeMadeFailQuietly)
{
    script.failEmvCreation = true;
    QString message = QStringLiteral("old");
    // Failing to create the EMV control makes InitializeDevices return false and leaves the
    // message empty.
    EXPECT_FALSE(service->InitializeDevices(message));
    EXPECT_TRUE(message.isEmpty());
    EXPECT_FALSE(service->EnsureDSIClients());
    // The swipe control made before the failure is kept, and the later retry does not make it
    // again.
    EXPECT_EQ(script.swipeCreated, 1) << "the swipe control made first stays";
    EXPECT_FALSE(service->GetDevicesLists(true));
    EXPECT_TRUE(service->NETePayVersion().isEmpty());
    try {
        // Sending without controls raises CardControlError rather than returning an empty answer.
        service->SendXmlRequest(QStringLiteral("<x/>"), CardControlChoice::Swipe);
        FAIL() << "sent without controls";
    } catch (const CardControlError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot initialize Card ActiveX. "));
    }
    script.failEmvCreation = false;
    EXPECT_TRUE(service->EnsureDSIClients());
    EXPECT_EQ(script.swipeCreated, 1);
    // Freeing the controls means the next call creates the swipe control again.
    service->FreeDSIClient();
    EXPECT_TRUE(service->EnsureDSIClients());
    EXPECT_EQ(script.swipeCreated, 2) << "made again after being freed";
}

// An error raised by the control passes out of GetDevicesLists unchanged as CardControlError.
TEST_F(CardServiceFixture, ControlErrorsReachTheCaller)
{
    script.raise(QStringLiteral("device unplugged"));
    EXPECT_THROW(service->GetDevicesLists(true), CardControlError);
}

TEST_F(CardServiceFixture, AFailedAddressLookupIsNeverKeptAsTheServerList)
{
    script.answer(statusAnswer("Error", "Host name could not be resolved", "003004"));
    // A failed lookup is returned as the status, text and code message, not as an address.
    EXPECT_EQ(service->GetServerIP(), QStringLiteral("Error: Host name could not be resolved (003004)"));

    script.calls.clear();
    script.answer(statusAnswer("Error", "Host name could not be resolved", "003004"));
    // When the lookup fails, SetServerIP returns false, keeps the server list empty and sends no
    // ServerIPConfig.
    EXPECT_FALSE(service->SetServerIP(QStringLiteral("PrePaid")));
    EXPECT_TRUE(service->ServerList().isEmpty());
    ASSERT_EQ(script.calls.size(), 1);
    EXPECT_EQ(script.calls.last().name, QStringLiteral("GetIPAddressFromHostName"));

    // The next request looks up again, and a good answer is kept and configured.
    script.calls.clear();
    // The lookup answer supplies the address, which is then passed to ServerIPConfig and answered
    // by the second queued reply.
    script.answer(QStringLiteral("<CmdStatus>Success</CmdStatus>\r\n<IpAddress>10.0.0.9</IpAddress>\r\n"));
    script.answer(statusAnswer("Success", "stored"));
    EXPECT_TRUE(service->SetServerIP(QStringLiteral("PrePaid")));
    EXPECT_EQ(service->ServerList(), QStringLiteral("10.0.0.9"));
    ASSERT_EQ(script.calls.size(), 2);
    EXPECT_EQ(script.calls[1].name, QStringLiteral("ServerIPConfig"));
    EXPECT_EQ(script.calls[1].argument, QStringLiteral("10.0.0.9"));
}

// A direct connection makes no address lookup and configures the hosts straight from the server
// list.
TEST_F(CardServiceFixture, DirectConnectionConfiguresHostsOncePerTransactionType)
{
    service->setConnectionType(cpMercuryDirect);
    service->SetCardServerType(stTest);
    script.answer(statusAnswer("Success", "stored"));
    EXPECT_TRUE(service->SetServerIP(QStringLiteral("PrePaid")));
    script.calls.clear();
    // Asking again for the same transaction type sends nothing and returns the result of the last
    // answer.
    EXPECT_TRUE(service->SetServerIP(QStringLiteral("PrePaid"))) << "the last answer still says Success";
    EXPECT_TRUE(script.calls.isEmpty());
    script.answer(statusAnswer("Error", "bad host"));
    // A new transaction type configures again, with the whole server list as the argument, and its
    // Error answer gives false.
    EXPECT_FALSE(service->SetServerIP(QStringLiteral("Credit")));
    ASSERT_EQ(script.calls.size(), 1);
    EXPECT_EQ(script.calls[0].argument, service->ServerList());
}

// Each check first stores the server address, then pings, so two answers are queued per case.
TEST_F(CardServiceFixture, ServerIsOnLineWhenThePingCountsServers)
{
    service->setServerList(QStringLiteral("10.0.0.9"));
    const struct {
        QString ping;
        bool online;
    } cases[] = {
        { statusAnswer("Success", "2 Server(s) Online"), true },
        { statusAnswer("Success", "0 Server(s) Online"), false },
        { statusAnswer("Success", "Online"), false },
        { statusAnswer("Success", " 2 leading blank"), false },
        { statusAnswer("Error", "3 Servers"), false },
    };
    for (const auto& c : cases) {
        script.answer(statusAnswer("Success", "stored"));
        script.answer(c.ping);
        EXPECT_EQ(service->IsServerOnLine(), c.online) << c.ping.toStdString();
    }
    script.answer(statusAnswer("Success", "stored"));
    // This text raises CardServiceError, while the cases above give false.
    script.answer(statusAnswer("Success", "two servers"));
    EXPECT_THROW(service->IsServerOnLine(), CardServiceError);
}

TEST_F(CardServiceFixture, ServerVersionIsAskedOnceAndDecidesBarTabs)
{
    service->setServerList(QStringLiteral("10.0.0.9"));
    // With the store number empty, the request carries MerchantID "none".
    service->setInStoreNumber(QString());
    const struct {
        const char* provider;
        bool barTabs;
    } cases[] = { { "MERCURY Payment", true }, { "TSYS Vital", false }, { "", false } };
    for (const auto& c : cases) {
        // Clearing the cached server info makes each case ask the server again.
        service->ClearServerInfo();
        script.calls.clear();
        script.answer(statusAnswer("Success", "stored"));
        script.answer(QStringLiteral("<CmdStatus>Success</CmdStatus>\r\n<ProductVersion>1.2</ProductVersion>\r\n"
                                     "<Provider>%1</Provider>\r\n<ProductName>N</ProductName>\r\n")
                          .arg(QString::fromLatin1(c.provider)));
        // Of these providers, only the MERCURY one allows bar tabs.
        EXPECT_EQ(service->CanDoBarTabs(), c.barTabs) << c.provider;
        EXPECT_EQ(service->NETePayVersion(), QStringLiteral("1.2"));
        EXPECT_EQ(service->NETePayName(), QStringLiteral("N"));
        // The three reads above share one ServerVersion request, so the answer is cached after the
        // first read.
        ASSERT_EQ(script.requests().size(), 1) << "cached after the first read";
        EXPECT_EQ(script.requests()[0],
            crlfLines({ "<?xml version=\"1.0\"?><TStream><Admin>", "<MerchantID>none</MerchantID>",
                "<OperatorID>Admin</OperatorID>", "<TranCode>ServerVersion</TranCode>",
                "<SecureDevice>NONE</SecureDevice>", "<ComPort></ComPort>", "</Admin></TStream>" }));
    }
}

TEST_F(CardServiceFixture, ElementsAndTagLookup)
{
    // An empty value with the third argument true adds no element.
    service->AddXmlElement(QStringLiteral("TerminalID"), QString(), true);
    EXPECT_TRUE(service->xmlRequest().isEmpty());
    service->AddXmlElement(QStringLiteral("TerminalID"), QString());
    // Values are escaped for &, < and >.
    service->AddXmlElement(QStringLiteral("OperatorID"), QStringLiteral("Ana & <Bo>"));
    EXPECT_EQ(service->xmlRequest(),
        (QStringList { QStringLiteral("<TerminalID></TerminalID>"),
            QStringLiteral("<OperatorID>Ana &amp; &lt;Bo&gt;</OperatorID>") }));

    const QString answer = QStringLiteral("<RefNo>12</RefNo>\r\n<RefNo>34</RefNo>");
    // The first occurrence wins, and tag names are matched with case.
    EXPECT_EQ(service->GetXmlTagValue(QStringLiteral("RefNo"), answer), QStringLiteral("12"));
    EXPECT_EQ(service->GetXmlTagValue(QStringLiteral("refno"), answer), QString());
    // An opening tag without a closing tag yields an empty value.
    EXPECT_EQ(service->GetXmlTagValue(QStringLiteral("RefNo"), QStringLiteral("<RefNo>12")), QString());
    // A closing tag that comes before the first opening tag is skipped.
    EXPECT_EQ(service->GetXmlTagValue(QStringLiteral("A"), QStringLiteral("</A><A>x</A>")), QStringLiteral("x"));
    // Values are never unescaped.
    EXPECT_EQ(
        service->GetXmlTagValue(QStringLiteral("A"), QStringLiteral("<A>a &amp; b</A>")), QStringLiteral("a &amp; b"));
    // No text: the last answer.
    script.answer(QStringLiteral("<NumSecureDevices>0</NumSecureDevices>\r\n"));
    script.answer(
        QStringLiteral("<NumSecureDevices>0</NumSecureDevices>\r\n<TextResponse>EMV list</TextResponse>\r\n"));
    // The EMV list's answer is read last, so it becomes the text that lookups without text and
    // ResponseMessage use.
    ASSERT_TRUE(service->GetDevicesLists(true));
    EXPECT_EQ(service->GetXmlTagValue(QStringLiteral("TextResponse")), QStringLiteral("EMV list"));
    EXPECT_EQ(service->ResponseMessage(), QStringLiteral("EMV list"));
}

} // namespace
