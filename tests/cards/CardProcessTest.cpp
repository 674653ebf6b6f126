// The road of a card transaction through the card dialog: the checks before
// it, the dialog's texts and buttons, Cancel, Enter Card Number and errors
// raised while the request runs.

#include "cardcontrols/CardSimulator.h"
#include "cards/CardServices.h"
#include "cards/CardServicesDialog.h"
#include "support/CardServiceFixture.h"
#include "support/EnvironmentOverride.h"
#include "support/Fakes.h"
#include "support/ModalDriver.h"
#include "support/WhenReady.h"
#include "widgets/TouchDialog.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <deque>
#include <gtest/gtest.h>

namespace
{

// Runs the event loop until the condition holds, two seconds at most.
bool eventually(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 2000);
}

const QString kApproved = QStringLiteral("<R><CmdStatus>Approved</CmdStatus><TextResponse>AP</TextResponse></R>");
const QString kDeclined = QStringLiteral("<R><ResponseOrigin>Processor</ResponseOrigin><DSIXReturnCode>000000"
                                         "</DSIXReturnCode><CmdStatus>Declined</CmdStatus>"
                                         "<TextResponse>DECLINE</TextResponse></R>");

// What the dialog showed while its request ran.
struct DialogState {
    QString instructions;
    bool cancel = false;
    bool manualCard = false;
};

DialogState dialogState(const TformProcessCard* form)
{
    return { form->instructions(), !form->btnCancel->isHidden(), !form->btnManualCard->isHidden() };
}

class CardProcess : public CardServiceFixture
{
protected:
    void SetUp() override
    {
        CardServiceFixture::SetUp();
        service->setServerList(QStringLiteral("10.0.0.1"));
    }
    // The service chooses these devices, as the script lists them.
    void useDevices(bool swipe, bool emv)
    {
        const auto list = [](bool present, const char* name, const char* id, bool pads) {
            if (!present)
                return QStringLiteral("<NumSecureDevices>0</NumSecureDevices>");
            QString text = crlfLines({ "<NumSecureDevices>1</NumSecureDevices>", "<SecureDevice1>" })
                + QStringLiteral("<Description1>%1</Description1>\r\n<Interface1>USB</Interface1>\r\n"
                                 "<SecureDeviceID1>%2</SecureDeviceID1>\r\n")
                      .arg(QString::fromLatin1(name), QString::fromLatin1(id));
            if (pads)
                text += crlfLines(
                    { "<NumPadTypes1>1</NumPadTypes1>", "<SecureDevice1PadType1>P</SecureDevice1PadType1>" });
            return text + QStringLiteral("</SecureDevice1>\r\n");
        };
        script.answer(list(swipe, "Reader", "SW1", true));
        script.answer(list(emv, "Pad", "EMV1", false));
        if (swipe && !emv)
            script.answer(QStringLiteral("<CmdStatus>Success</CmdStatus>"));
        service->setPDCDeviceName(QStringLiteral("Reader"));
        service->setEMVDeviceName(QStringLiteral("Pad"));
        QString message;
        ASSERT_TRUE(service->InitializeDevices(message));
        script.calls.clear();
    }
    // Keeps what the dialog shows at the moment the control is asked.
    void watchDialog()
    {
        script.whileProcessing = [this] {
            if (const TformProcessCard* form = service->ProcessForm())
                seen << dialogState(form);
        };
    }

    FakeClock clock { db::naive(QDate(2025, 3, 3), QTime(9, 5)) };
    FakeMessages messages;
    QList<DialogState> seen;
};

TEST_F(CardProcess, RefusalsBeforeTheDialogFailEveryField)
{
    struct Case {
        const char* name;
        std::function<void(TvtCardServices&, ScriptedCardControls&, TCardTransaction&)> setUp;
        bool handed;
        const char* message;
    };
    const Case cases[] = {
        { "bar tab", [](auto&, auto&, TCardTransaction& t) { t.setActionCode(cacBarTabStart); }, false,
            "Bar Tabs are not suppored by this processor" },
        { "stored row without a table",
            [](auto&, auto&, TCardTransaction& t) {
                t.setActionCode(cacVoidSale);
                t.setTRID(7);
            },
            false, "tblTransaction is nil - programmer error" },
        { "no controls",
            [](auto& service, auto& script, TCardTransaction& t) {
                script.failSwipeCreation = true;
                service.FreeDSIClient();
                t.setActionCode(cacSale);
            },
            true, "Cannot initialize Card ActiveX. " },
        { "batch without controls",
            [](auto& service, auto& script, TCardTransaction& t) {
                script.failSwipeCreation = true;
                service.FreeDSIClient();
                t.setActionCode(cacBatchSettle);
            },
            true, "Cannot initialize Card ActiveX. " },
        { "no merchant number",
            [](auto&, auto& script, TCardTransaction& t) {
                script.answer(QStringLiteral("<CmdStatus>Success</CmdStatus>"));
                t.setActionCode(cacSale);
                t.setMerchantNumber(QString());
            },
            true, "Merchant Number has not been set up" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCardTransaction t;
        t.setMerchantNumber(QStringLiteral("M1"));
        t.setResponseGood(true);
        c.setUp(*service, script, t);
        EXPECT_EQ(service->ProcessCardTransaction(t), c.handed);
        EXPECT_FALSE(t.ResponseGood());
        EXPECT_EQ(t.RequestResult(), QStringLiteral("Failed"));
        EXPECT_EQ(t.ResponseMessage(), QString::fromUtf8(c.message));
        EXPECT_TRUE(script.requests().isEmpty());
        script.failSwipeCreation = false;
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(CardProcess, MerchantWordsAndActionsMappedBeforeSending)
{
    service->setInStoreNumber(QStringLiteral("111"));
    service->setMOTONumber(QStringLiteral("222"));
    service->setInternetNumber(QStringLiteral("333"));
    service->setGiftNumber(QStringLiteral("444"));
    const struct {
        const char* word;
        const char* number;
        TvtMIDType type;
    } words[] = { { "In-store", "111", mitInStore }, { "Phone Order", "222", mitPhoneOrder },
        { "Internet", "333", mitInternet }, { "Gift Card", "444", mitGiftCard },
        { "in-store", "in-store", mitUnknown } };
    for (const auto& w : words) {
        script.answer(QStringLiteral("<CmdStatus>Success</CmdStatus>"));
        script.answer(kApproved);
        TCardTransaction t;
        t.setActionCode(cacSale);
        t.SetCardNumber(QStringLiteral("4111111111111111"));
        t.setMerchantNumber(QString::fromLatin1(w.word));
        ASSERT_TRUE(service->ProcessCardTransaction(t));
        EXPECT_EQ(t.MerchantNumber(), QString::fromLatin1(w.number)) << w.word;
        EXPECT_EQ(t.MIDType(), w.type) << w.word;
        EXPECT_TRUE(script.requests().last().contains(QStringLiteral("<MerchantID>%1</MerchantID>").arg(w.number)));
    }

    // Datacap tokens on the server connection take a pre-authorisation as a
    // sale and a capture as a tip adjust; the transaction keeps the new action.
    service->SetProcessor(prRemitra);
    for (const auto& [from, to] : { std::pair { cacPreAuth, cacSale }, { cacPostAuth, cacGratuityAdjust } }) {
        script.answer(QStringLiteral("<CmdStatus>Success</CmdStatus>"));
        script.answer(kApproved);
        TCardTransaction t;
        t.setActionCode(from);
        t.setMerchantNumber(QStringLiteral("M1"));
        t.SetCardNumber(QStringLiteral("4111111111111111"));
        service->ProcessCardTransaction(t);
        EXPECT_EQ(t.ActionCode(), to);
    }
}

// A refused void that carried process data goes once more without it and its
// acquirer reference; the second answer is the outcome.
TEST_F(CardProcess, RefusedVoidIsSentAgainWithoutItsProcessData)
{
    script.answer(QStringLiteral("<CmdStatus>Success</CmdStatus>"));
    script.answer(kDeclined);
    script.answer(kApproved);
    TCardTransaction t;
    t.setActionCode(cacVoidSale);
    t.setMerchantNumber(QStringLiteral("M1"));
    t.setReferenceNumber(QStringLiteral("R9"));
    t.setAuthorizationCode(QStringLiteral("A1"));
    t.setAcqReferenceNumber(QStringLiteral("Q1"));
    t.setProcessData(QStringLiteral("PD"));
    t.setPurchaseAmount(Money::fromCents(1000));
    ASSERT_TRUE(service->ProcessCardTransaction(t));
    const QStringList requests = script.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_TRUE(requests[0].contains(QStringLiteral("<AcqRefData>Q1</AcqRefData>")));
    EXPECT_FALSE(requests[1].contains(QStringLiteral("AcqRefData")));
    EXPECT_FALSE(requests[1].contains(QStringLiteral("ProcessData")));
    EXPECT_TRUE(requests[1].contains(QStringLiteral("<AuthCode>A1</AuthCode>")));
    EXPECT_TRUE(t.ResponseGood());
}

TEST_F(CardProcess, DialogTextsAndButtonsFollowTheRequest)
{
    struct Case {
        const char* name;
        bool swipeDevice;
        bool emvDevice;
        TCCActionCode action;
        const char* cardNumber;
        DialogState state;
    };
    const Case cases[] = {
        { "stripe read without a swipe device", false, false, cacGetPrepaidStripe, "",
            { QStringLiteral("Processing... please wait."), true, false } },
        { "stripe read with a swipe device", true, false, cacGetPrepaidStripe, "",
            { QStringLiteral("Swipe the card now..."), true, true } },
        { "keyed sale", true, false, cacSale, "4111111111111111",
            { QStringLiteral("Processing... please wait."), true, false } },
        { "EMV sale", false, true, cacSale, "", { QStringLiteral("Follow instructions on device."), false, false } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useDevices(c.swipeDevice, c.emvDevice);
        watchDialog();
        seen.clear();
        script.answer(QStringLiteral("<CmdStatus>Success</CmdStatus>")); // server set-up or pad reset
        script.answer(kApproved);
        script.answer(QStringLiteral("<CmdStatus>Success</CmdStatus>")); // pad reset after
        TCardTransaction t;
        t.setActionCode(c.action);
        t.setMerchantNumber(QStringLiteral("M1"));
        t.SetCardNumber(QString::fromLatin1(c.cardNumber));
        ASSERT_TRUE(service->ProcessCardTransaction(t));
        ASSERT_FALSE(seen.isEmpty());
        EXPECT_EQ(seen.first().instructions, c.state.instructions);
        EXPECT_EQ(seen.first().cancel, c.state.cancel);
        EXPECT_EQ(seen.first().manualCard, c.state.manualCard);
        EXPECT_TRUE(t.ResponseGood()) << t.ResponseMessage().toStdString();
        EXPECT_EQ(service->ProcessForm(), nullptr);
        script.clearAnswers();
        script.whileProcessing = nullptr;
    }
}

// A batch goes through the EMV control when an EMV device is chosen, with the
// EMV head, else through the swipe control with no secure device; the close
// carries the summary's totals in their order, an empty total as an empty
// element.
TEST_F(CardProcess, BatchRequestsGoThroughTheControlOfTheChosenDevice)
{
    const QString summary = crlfLines(
        { "<RStream>", "<CmdStatus>Success</CmdStatus>", "<BatchNo>7</BatchNo>", "<BatchItemCount>3</BatchItemCount>",
            "<NetBatchTotal>42.00</NetBatchTotal>", "<CreditPurchaseCount>3</CreditPurchaseCount>",
            "<CreditPurchaseAmount>42.00</CreditPurchaseAmount>", "</RStream>" });
    const QString closed = crlfLines(
        { "<RStream>", "<CmdStatus>Success</CmdStatus>", "<TextResponse>Closed</TextResponse>", "</RStream>" });
    for (const bool emv : { false, true }) {
        SCOPED_TRACE(emv ? "EMV" : "swipe");
        useDevices(!emv, emv);
        watchDialog();
        seen.clear();
        if (!emv)
            script.answer(QStringLiteral("<CmdStatus>Success</CmdStatus>")); // server set-up
        script.answer(summary);
        script.answer(closed);
        service->setTerminalID(QString());
        TCardTransaction t;
        t.setActionCode(cacBatchSettle);
        t.setMerchantNumber(QStringLiteral("M1"));
        t.setCashier(QStringLiteral("Ana"));
        ASSERT_TRUE(service->ProcessCardTransaction(t));
        EXPECT_TRUE(t.ResponseGood()) << t.ResponseMessage().toStdString();
        ASSERT_FALSE(seen.isEmpty());
        EXPECT_EQ(seen.first().instructions,
            emv ? QStringLiteral("Closing Batch... please wait.") : QStringLiteral("Processing... please wait."));
        QStringList sentTo;
        for (const auto& call : script.calls) {
            if (call.name.endsWith(QStringLiteral("ProcessTransaction")))
                sentTo << call.name;
        }
        const QString control = emv ? QStringLiteral("EMV ProcessTransaction") : QStringLiteral("ProcessTransaction");
        EXPECT_EQ(sentTo, QStringList({ control, control }));
        const QStringList requests = script.requests();
        ASSERT_EQ(requests.size(), 2);
        const QString head = emv
            ? QStringLiteral("<?xml version=\"1.0\"?><TStream><Admin>\r\n<HostOrIP>10.0.0.1</HostOrIP>\r\n"
                             "<SequenceNo>0010010010</SequenceNo>\r\n<TranType>Administrative</TranType>\r\n")
            : QStringLiteral("<?xml version=\"1.0\"?><TStream><Admin>\r\n");
        const QString device = emv ? QStringLiteral("EMV1") : QStringLiteral("NONE");
        const QString memo = service->SoftwareVersion();
        EXPECT_EQ(requests[0],
            head
                + QStringLiteral("<MerchantID>M1</MerchantID>\r\n<Memo>%1</Memo>\r\n<OperatorID>Ana</OperatorID>\r\n"
                                 "<TranCode>BatchSummary</TranCode>\r\n<SecureDevice>%2</SecureDevice>\r\n"
                                 "<ComPort></ComPort>\r\n</Admin></TStream>\r\n")
                      .arg(memo, device));
        EXPECT_TRUE(requests[1].startsWith(head + QStringLiteral("<MerchantID>M1</MerchantID>\r\n")));
        EXPECT_TRUE(requests[1].endsWith(QStringLiteral(
            "<TranCode>BatchClose</TranCode>\r\n<SecureDevice>%1</SecureDevice>\r\n<ComPort></ComPort>\r\n"
            "<BatchNo>7</BatchNo>\r\n<BatchItemCount>3</BatchItemCount>\r\n"
            "<NetBatchTotal>42.00</NetBatchTotal>\r\n<CreditPurchaseCount>3</CreditPurchaseCount>\r\n"
            "<CreditPurchaseAmount>42.00</CreditPurchaseAmount>\r\n<CreditReturnCount></CreditReturnCount>\r\n"
            "<CreditReturnAmount></CreditReturnAmount>\r\n<DebitPurchaseCount></DebitPurchaseCount>\r\n"
            "<DebitPurchaseAmount></DebitPurchaseAmount>\r\n<DebitReturnCount></DebitReturnCount>\r\n"
            "<DebitReturnAmount></DebitReturnAmount>\r\n</Admin></TStream>\r\n")
                                             .arg(device)))
            << requests[1].toStdString();
        script.clearAnswers();
        script.calls.clear();
        script.whileProcessing = nullptr;
    }
}

// The user asks to type the number while the device is about to answer with
// an approval: the approved request is the outcome, and nothing is charged twice.
TEST_F(CardProcess, EnterCardNumberNeverResendsAnApprovedRequest)
{
    useDevices(true, false);
    script.whileProcessing = [this] {
        if (TformProcessCard* form = service->ProcessForm())
            modal::click(form->btnManualCard);
    };
    script.answer(QStringLiteral("<CmdStatus>Success</CmdStatus>"));
    script.answer(kApproved);
    TCardTransaction t;
    t.setActionCode(cacSale);
    t.setMerchantNumber(QStringLiteral("M1"));
    ASSERT_TRUE(service->ProcessCardTransaction(t));
    EXPECT_EQ(script.requests().size(), 1);
    EXPECT_TRUE(t.ResponseGood());
    EXPECT_TRUE(std::any_of(script.calls.begin(), script.calls.end(),
        [](const ScriptedCardControls::Call& call) { return call.name == u"CancelRequest"; }));
}

// An error of the control inside the dialog's timer fails the transaction
// with its message; the dialog stays with it, Cancel shown even where the
// request had hidden every button, and nothing reaches the error display.
TEST_F(CardProcess, ErrorInsideTheTimerFailsAndLeavesCancel)
{
    for (const bool emv : { false, true }) {
        SCOPED_TRACE(emv ? "EMV" : "swipe");
        useDevices(!emv, emv);
        script.answer(QStringLiteral("<CmdStatus>Success</CmdStatus>"));
        script.raise(QStringLiteral("The card device stopped answering."));
        TCardTransaction t;
        t.setActionCode(cacSale);
        t.setMerchantNumber(QStringLiteral("M1"));
        ModalDriver driver;
        DialogState state;
        driver.then([&state](QWidget* dlg) {
            auto* form = qobject_cast<TformProcessCard*>(dlg);
            ASSERT_NE(form, nullptr);
            // The timer has run once the message is in.
            EXPECT_TRUE(eventually(
                [form] { return form->instructions() == QStringLiteral("The card device stopped answering."); }));
            state = dialogState(form);
            modal::pressKey(form, Qt::Key_Escape);
            EXPECT_TRUE(form->isVisible()) << "Escape is no Cancel here";
            modal::click(form->btnCancel);
        });
        EXPECT_TRUE(service->ProcessCardTransaction(t));
        EXPECT_TRUE(driver.done());
        EXPECT_TRUE(state.cancel);
        EXPECT_FALSE(state.manualCard);
        EXPECT_FALSE(t.ResponseGood());
        EXPECT_EQ(t.RequestResult(), QStringLiteral("Failed"));
        EXPECT_EQ(t.ResponseMessage(), QStringLiteral("The card device stopped answering."));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(messages.shown.isEmpty());
        script.clearAnswers();
    }
}

// An EMV sale is read before the pad is reset after it: a reset that fails
// then leaves the approval standing, told apart, and the dialog closes.
TEST_F(CardProcess, AFailingPadResetCannotHideAnApprovedEmvSale)
{
    useDevices(false, true);
    script.answer(QStringLiteral("<CmdStatus>Success</CmdStatus>")); // pad reset before
    script.answer(QStringLiteral("<R><CmdStatus>Approved</CmdStatus><TextResponse>AP</TextResponse>"
                                 "<AuthCode>A7</AuthCode><Authorize>20.00</Authorize></R>"));
    script.raise(QStringLiteral("The pad stopped answering."));
    ModalDriver driver;
    driver.then([](QWidget* dlg) { EXPECT_EQ(dlg->objectName(), QStringLiteral("formProcessCard")); });
    TCardTransaction t;
    t.setActionCode(cacSale);
    t.setMerchantNumber(QStringLiteral("M1"));
    t.setInvoiceNumber(QStringLiteral("88"));
    t.setPurchaseAmount(Money::fromCents(2000));
    ASSERT_TRUE(service->ProcessCardTransaction(t));
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(t.ResponseGood());
    EXPECT_EQ(t.RequestResult(), QStringLiteral("Approved"));
    EXPECT_EQ(t.AuthorizationCode(), QStringLiteral("A7"));
    EXPECT_EQ(t.AuthorizedAmount(), Money::fromCents(2000));
    EXPECT_EQ(t.laterFailure(),
        QStringLiteral("The card transaction is approved: Credit Sale of 20.00, invoice 88, authorization code A7. "
                       "But the card device could not be reset after it: The pad stopped answering.\n\n"
                       "Do not send it again: the processor holds the approval."));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.first().second, t.laterFailure());
    QStringList sent;
    for (const auto& call : script.calls)
        sent << TvtCardServices::tagValueIn(QStringLiteral("TranCode"), call.argument);
    sent.removeAll(QString());
    EXPECT_EQ(sent, QStringList({ "EMVPadReset", "EMVSale", "EMVPadReset" }));
}

// The simulator waits for a swipe as a reader does, so the dialog's buttons
// run while the request waits.
class CardDialogWithReader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        service = CardService();
        service->setControlFactory(std::make_unique<SimulatedCardControlFactory>(simulator));
        service->setServerList(QStringLiteral("127.0.0.1"));
        service->setPDCDeviceName(CardSimulator::kSwipeReaderName);
        QString message;
        ASSERT_TRUE(service->InitializeDevices(message)) << message.toStdString();
    }
    void TearDown() override { delete service; }

    std::shared_ptr<CardSimulator> simulator = std::make_shared<CardSimulator>();
    TvtCardServices* service = nullptr;
    FakeMessages messages;
};

void fillStripeRead(TCardTransaction& t)
{
    t.setActionCode(cacGetPrepaidStripe);
    t.setMerchantNumber(QStringLiteral("EMPLOYEECARD"));
    t.setInvoiceNumber(QStringLiteral("EMPLOYEECARD"));
    t.setCashier(QStringLiteral("EMPLOYEECARD"));
}

TEST_F(CardDialogWithReader, CancelDuringTheSwipeEndsTheRequestAndTheDialog)
{
    WhenReady steps;
    QString shown;
    steps.then([this] { return simulator->isWaitingForCard(); },
        [&shown](QWidget* dlg) {
            shown = dlg->findChild<QLabel*>(QStringLiteral("labInstructions"))->text();
            modal::pressKey(dlg, Qt::Key_Escape);
            EXPECT_TRUE(dlg->isVisible()) << "Escape is no Cancel here";
            modal::click(modal::child<QPushButton>(dlg, QStringLiteral("btnCancel")));
        });
    TCardTransaction t;
    fillStripeRead(t);
    EXPECT_TRUE(service->ProcessCardTransaction(t));
    EXPECT_TRUE(steps.done());
    EXPECT_EQ(shown, QStringLiteral("Swipe the card now..."));
    EXPECT_FALSE(t.ResponseGood());
    EXPECT_EQ(t.ResponseMessage(), QStringLiteral("Cancelled\r(Message Origin: Client) #003009"));
    EXPECT_FALSE(simulator->isWaitingForCard());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(simulator->requests().size(), 2) << "the device set-up and the one stripe read";
}

TEST_F(CardDialogWithReader, EnterCardNumberAsksAgainByNumber)
{
    WhenReady steps;
    bool manualHidden = false;
    steps.then([this] { return simulator->isWaitingForCard(); },
        [](QWidget* dlg) { modal::click(modal::child<QPushButton>(dlg, QStringLiteral("btnManualCard"))); });
    // The second request waits in its turn; the number arrives as typed.
    steps.then([this] { return simulator->requests().size() == 3 && simulator->isWaitingForCard(); },
        [this, &manualHidden](QWidget* dlg) {
            manualHidden = modal::child<QPushButton>(dlg, QStringLiteral("btnManualCard"))->isHidden();
            simulator->swipeCard(QStringLiteral("6012345678901234"));
        });
    TCardTransaction t;
    fillStripeRead(t);
    EXPECT_TRUE(service->ProcessCardTransaction(t));
    EXPECT_TRUE(steps.done());
    EXPECT_TRUE(manualHidden);
    const QStringList requests = simulator->requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_TRUE(requests[1].contains(QStringLiteral("<AcctNo>SecureDevice</AcctNo>")));
    EXPECT_TRUE(requests[2].contains(QStringLiteral("<AcctNo>Prompt</AcctNo>")));
    EXPECT_TRUE(t.PromptForNumber());
    EXPECT_TRUE(t.ResponseGood()) << t.ResponseMessage().toStdString();
    EXPECT_EQ(t.CardNumber(), QStringLiteral("6012345678901234"));
}

TEST_F(CardDialogWithReader, BigButtonLookAndTheDimmedScreen)
{
    service->setBigButtonMode(true);
    // A white screen under the dialog, so that the dimming shows.
    QWidget screen;
    QPalette white = screen.palette();
    white.setColor(QPalette::Window, Qt::white);
    screen.setPalette(white);
    screen.setAutoFillBackground(true);
    screen.setGeometry(QGuiApplication::primaryScreen()->geometry());
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    WhenReady steps;
    steps.then([this] { return simulator->isWaitingForCard(); },
        [this](QWidget* dlg) {
            const QRect client = static_cast<TouchDialog*>(dlg)->clientArea();
            const auto inClient = [&](const char* name) {
                return modal::child<QPushButton>(dlg, name)->geometry().translated(-client.topLeft());
            };
            EXPECT_EQ(inClient("btnCancel"), QRect(278, 61, 128, 48));
            EXPECT_EQ(inClient("btnManualCard"), QRect(7, 61, 128, 48));
            EXPECT_EQ(dlg->palette().color(QPalette::Window), QColor(70, 70, 70));
            EXPECT_EQ(client.size(), QSize(420, 145));
            QWidget* backdrop = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() == u"formProcessCardBackdrop" && w->isVisible())
                    backdrop = w;
            }
            ASSERT_NE(backdrop, nullptr);
            // Black at 60 of 255 over the white screen, whatever the dialog's colour.
            const QColor shown = backdrop->grab().toImage().pixelColor(backdrop->rect().center());
            for (const int channel : { shown.red(), shown.green(), shown.blue() })
                EXPECT_NEAR(channel, 255 - 60, 1) << shown.name().toStdString();
            // A keyboard-style reader types the stripe into the dialog.
            modal::typeText(dlg, QStringLiteral(";6012345678901234=2512?"));
        });
    TCardTransaction t;
    fillStripeRead(t);
    EXPECT_TRUE(service->ProcessCardTransaction(t));
    EXPECT_TRUE(steps.done());
    EXPECT_TRUE(t.ResponseGood()) << t.ResponseMessage().toStdString();
    EXPECT_EQ(t.CardNumber(), QStringLiteral("6012345678901234"));
    screen.hide();
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
}

} // namespace
