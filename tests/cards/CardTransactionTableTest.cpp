// The card-transaction row and the audit files of processed transactions,
// on both engines.

#include "cardcontrols/CardSimulator.h"
#include "cards/CardServices.h"
#include "data/CVNCommon.h"
#include "format/FormatSettings.h"
#include "support/CardServiceFixture.h"
#include "support/DataModuleTest.h"
#include "support/EnvironmentOverride.h"
#include "support/Fakes.h"
#include "support/ModalDriver.h"
#include "support/UnwritableFolder.h"
#include "support/WhenReady.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPushButton>
#include <gtest/gtest.h>
#include <optional>

namespace
{

// The scripted controls answer in queue order: this reply to the server set-up comes before each
// transaction's own answer.
const QString kServerSet = QStringLiteral("<CmdStatus>Success</CmdStatus>");

// Every column of a row, in the table's order.
const char* const kColumns[] = { "Masked Card Number", "Card Issuer", "Customer Code", "History", "Action",
    "Process Time", "Cashier", "Lane ID", "Invoice", "Merchant ID", "Purchase Amount", "Gratuity Amount",
    "Original Authorized", "Reference Number", "Authorization Code", "Acq Reference Number", "Token", "Process Data",
    "Response Message", "Response Good", "AVS Response", "CVV Response", "Reference TRID" };

// Each TEST_P case runs once per database parameter, with a fake clock, a fake message sink and
// scripted card controls.
class CardTransactionTable : public WorkstationTest
{
protected:
    void SetUp() override
    {
        WorkstationTest::SetUp();
        // A skipped or failed base setup leaves no database to work on, so nothing below may run.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The amounts the cases write and expect are en_US's, whatever the machine's.
        initFormatSettings(QLocale(QStringLiteral("en_US")));
        service = CardService();
        // Scripted controls reply with queued answers in order and record each call and request
        // for the checks.
        service->setControlFactory(script.factory());
        // Server, lane and in-store number that each saved row echoes in its Lane ID and Merchant
        // ID columns.
        service->setServerList(QStringLiteral("10.0.0.1"));
        service->setLaneID(QStringLiteral("3"));
        service->setInStoreNumber(QStringLiteral("MID7"));
        // The service keeps a pointer to this member, so the handle must live as long as the
        // fixture.
        m_data = data();
        service->SetTransTable(&m_data);
    }
    void TearDown() override
    {
        delete service;
        WorkstationTest::TearDown();
    }

    // The row's columns as text: amounts with two decimals, Booleans as 0/1.
    QStringList row(int number)
    {
        // The columns are selected quoted and in kColumns order, so a result index equals the
        // array index the tests use: 3 History, 4 Action, 9 Merchant ID, 10 Purchase Amount, 16
        // Token, 18 Response Message, 19 Response Good, 22 Reference TRID.
        QStringList quoted;
        for (const char* column : kColumns)
            quoted << QStringLiteral("\"%1\"").arg(QString::fromUtf8(column));
        DbQuery query(
            data(), QStringLiteral("SELECT %1 FROM \"CardTransaction\" WHERE \"Number\" = ?").arg(quoted.join(u", ")));
        query.bind(number).exec();
        QStringList values;
        // A missing row yields an empty list, which tests check before indexing into it.
        if (!query.next())
            return values;
        for (int i = 0; i < int(std::size(kColumns)); ++i) {
            const QString name = QString::fromUtf8(kColumns[i]);
            // Money prints without trailing zeros: 12.50 reads as "12.5" and 40.00 as "40".
            if (name.endsWith(u"Amount") || name == u"Original Authorized")
                values << query.money(i).toPlainString(u'.');
            else if (name == u"Response Good")
                values << QString::number(query.boolean(i));
            else if (name == u"Process Time")
                values << query.dateTime(i).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
            else
                values << query.text(i);
        }
        return values;
    }
    // Used to prove that a case added exactly one row or none.
    int rows() { return scalar(QStringLiteral("SELECT Count(*) FROM \"CardTransaction\"")).toInt(); }
    QString auditFile(const QString& name)
    {
        QFile file(QDir(GetAppDataFolder()).filePath(name));
        // A missing or unreadable file reads as empty, which the tests treat as no file.
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }
    // Fills a credit sale with a fixed cashier, invoice and card number, and returns t so a caller
    // can chain a change such as another action code.
    TCardTransaction& sale(TCardTransaction& t, int cents)
    {
        t.setActionCode(cacSale);
        t.setMerchantNumber(QStringLiteral("In-store"));
        t.setCashier(QStringLiteral("Ana"));
        t.setInvoiceNumber(QStringLiteral("1001"));
        t.SetCardNumber(QStringLiteral("4111111111111111"));
        t.setPurchaseAmount(Money::fromCents(cents));
        return t;
    }

    // The service stamps rows and history entries with this clock, so Process Time and the history
    // texts have fixed values below.
    FakeClock clock { db::naive(QDate(2025, 3, 3), QTime(9, 5)) };
    FakeMessages messages;
    ScriptedCardControls script;
    TvtCardServices* service = nullptr;

private:
    Database m_data;
};

// One approved and one declined sale: the order of the calls, every column of
// both rows, and both audit files next to a file an earlier run left.
TEST_P(CardTransactionTable, ApprovedAndDeclinedSalesWriteTheirRowsAndAuditFiles)
{
    // A file left at number 1 must survive untouched: the new transactions' audit files take the
    // next free numbers, 2 and 3.
    const QString earlier = QDir(GetAppDataFolder()).filePath(QStringLiteral("1-CT-Audit.txt"));
    {
        QFile file(earlier);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("an earlier run's file\r\n");
    }
    // With auditing on, each processed transaction writes one numbered audit file.
    service->setDoCardTransAudit(true);
    script.answer(kServerSet);
    // A CRLF-joined RStream answer carrying every field the row stores.
    script.answer(crlfLines({ "<RStream>", "<CmdStatus>Approved</CmdStatus>", "<TextResponse>AP</TextResponse>",
        "<AcctNo>4111111111111111</AcctNo>", "<CardType>VISA</CardType>", "<AuthCode>A1</AuthCode>",
        "<RefNo>77</RefNo>", "<AcqRefData>Q1</AcqRefData>", "<RecordNo>TOKEN123</RecordNo>",
        "<ProcessData>PD</ProcessData>", "<Authorize>12.50</Authorize>", "<AVSResult>Y</AVSResult>",
        "<CVVResult>M</CVVResult>", "</RStream>" }));
    TCardTransaction approved;
    ASSERT_TRUE(service->ProcessCardTransaction(sale(approved, 1250)));
    ASSERT_TRUE(approved.ResponseGood()) << approved.ResponseMessage().toStdString();
    QStringList names;
    for (const auto& call : script.calls)
        names << call.name;
    // Both timeouts are set and the server configured before the transaction itself is sent.
    EXPECT_EQ(names,
        QStringList({ QStringLiteral("SetResponseTimeout"), QStringLiteral("SetConnectTimeout"),
            QStringLiteral("ServerIPConfig"), QStringLiteral("ProcessTransaction") }));
    EXPECT_EQ(approved.Token(), QStringLiteral("TOKEN123"));
    // The card number is masked to its last four digits, the response message is status and text
    // joined by two spaces, the AVS and CVV codes become readable text, and Reference TRID is 0
    // because a sale refers to no earlier row.
    EXPECT_EQ(row(approved.TRID()),
        QStringList({ "XXXXXXXXXXXX1111", "VISA", "2503030905", "", "Credit Sale", "2025-03-03 09:05", "Ana", "3",
            "1001", "MID7", "12.5", "0", "12.5", "77", "A1", "Q1", "TOKEN123", "PD", "Approved  AP", "1",
            "Address and 5 digit ZIP code match", "CVV2/CVC2/CID match", "0" }));

    script.answer(kServerSet);
    // An answer not wrapped in RStream, with the number already masked and a processor origin; the
    // declined row keeps the 40.00 asked with nothing authorised, and its message gains an origin
    // line.
    script.answer(QStringLiteral("<R><ResponseOrigin>Processor</ResponseOrigin><DSIXReturnCode>000000"
                                 "</DSIXReturnCode><CmdStatus>Declined</CmdStatus>"
                                 "<TextResponse>DECLINE</TextResponse><AcctNo>XXXX0002</AcctNo></R>"));
    TCardTransaction declined;
    ASSERT_TRUE(service->ProcessCardTransaction(sale(declined, 4000)));
    EXPECT_FALSE(declined.ResponseGood());
    // Rows are numbered upward, so the declined sale's number follows the approved one.
    ASSERT_GT(declined.TRID(), approved.TRID());
    EXPECT_EQ(row(declined.TRID()),
        QStringList({ "XXXX0002", "", "2503030905", "", "Credit Sale", "2025-03-03 09:05", "Ana", "3", "1001", "MID7",
            "40", "0", "0", "", "", "", "", "", "DECLINE\r(Message Origin: Processor)", "0", "", "", "0" }));

    EXPECT_EQ(auditFile(QStringLiteral("1-CT-Audit.txt")), QStringLiteral("an earlier run's file\r\n"));
    const QString first = auditFile(QStringLiteral("2-CT-Audit.txt"));
    const QString second = auditFile(QStringLiteral("3-CT-Audit.txt"));
    // Each audit file holds the request section and then the response section; splitting at the
    // response header lets the checks tell the values before sending from those after the answer.
    const qsizetype answerAt = first.indexOf(QStringLiteral("\r\n \r\nREPONSE **************\r\n"));
    ASSERT_GT(answerAt, 0);
    EXPECT_TRUE(first.startsWith(QStringLiteral("REQUEST **************\r\nTRID= 0\r\nActionCodeName= Sale\r\n")));
    EXPECT_TRUE(first.left(answerAt).contains(QStringLiteral("\r\nResponseGood= FALSE\r\n")));
    EXPECT_TRUE(first.mid(answerAt).contains(QStringLiteral("\r\nResponseGood= TRUE\r\n")));
    EXPECT_TRUE(first.contains(QStringLiteral("\r\nCardNumber= XXXXXXXXXXXX1111\r\n")));
    // Token and track are still blank in the request section, before any answer arrives.
    EXPECT_TRUE(first.contains(QStringLiteral("\r\nToken= \r\nTrack2= \r\n")));
    EXPECT_TRUE(second.contains(QStringLiteral("\r\nResponseMessage= DECLINE\r(Message Origin: Processor)\r\n")));
    // Neither file may carry the full card number or the token.
    for (const QString& text : { first, second }) {
        EXPECT_FALSE(text.contains(QStringLiteral("4111111111111111")));
        EXPECT_FALSE(text.contains(QStringLiteral("TOKEN123")));
    }
    // A run without failures shows the user nothing.
    EXPECT_TRUE(messages.shown.isEmpty());
}

// Later transactions name the stored sale by its number.
TEST_P(CardTransactionTable, FollowUpsByNumberExtendOrRefertoTheStoredSale)
{
    script.answer(kServerSet);
    script.answer(QStringLiteral("<R><CmdStatus>Approved</CmdStatus><TextResponse>AP</TextResponse>"
                                 "<Authorize>10.00</Authorize><AuthCode>A1</AuthCode><RefNo>77</RefNo></R>"));
    TCardTransaction stored;
    sale(stored, 1200);
    // A 2.00 tip on the 12.00 sale; the processor authorises only 10.00, a partial approval.
    stored.setGratuityAmount(Money::fromCents(200));
    service->ProcessCardTransaction(stored);
    // The saved row's number becomes the TRID, which later transactions use to name this sale.
    const int number = stored.TRID();
    ASSERT_GT(number, 0);
    // A partial approval keeps what was authorised less the tip.
    EXPECT_EQ(row(number)[10], QStringLiteral("8"));

    // A refused void adds its failure to the row and changes nothing else there.
    const QStringList before = row(number);
    // A later time on the clock, so the history entry carries the void's time, 2:07 pm.
    clock.set(db::naive(QDate(2025, 3, 3), QTime(14, 7)));
    script.answer(kServerSet);
    script.answer(QStringLiteral("<R><CmdStatus>Declined</CmdStatus><TextResponse>NO</TextResponse></R>"));
    TCardTransaction failedVoid;
    failedVoid.setActionCode(cacVoidSale);
    failedVoid.setTRID(number);
    // The call returns true although the processor declined; the unknown number below is what
    // returns false.
    ASSERT_TRUE(service->ProcessCardTransaction(failedVoid));
    // The void is sent with the stored sale's reference number and its stored purchase of 8.00.
    EXPECT_TRUE(script.requests().last().contains(QStringLiteral("<RefNo>77</RefNo>")));
    EXPECT_TRUE(script.requests().last().contains(QStringLiteral("<Purchase>8.00</Purchase>")));
    QStringList expected = before;
    // History gains a FAILED entry with the action and the clock's time, and the message gains an
    // origin line with an empty origin.
    expected[3] = QStringLiteral("FAILED: Credit Void Sale (03-03-2025 2:07 pm);");
    expected[18] = QStringLiteral("NO\r(Message Origin: ) #");
    EXPECT_EQ(row(number), expected);

    // A return is a row of its own that refers to the sale.
    script.answer(kServerSet);
    script.answer(QStringLiteral("<R><CmdStatus>Approved</CmdStatus><TextResponse>AP</TextResponse></R>"));
    TCardTransaction refund;
    refund.setActionCode(cacReturn);
    refund.setTRID(number);
    // A return by number sends the stored purchase plus the stored tip: 8.00 + 2.00 = 10.00.
    ASSERT_TRUE(service->ProcessCardTransaction(refund));
    EXPECT_TRUE(script.requests().last().contains(QStringLiteral("<Purchase>10.00</Purchase>")))
        << "stored purchase and tip";
    ASSERT_GT(refund.TRID(), number);
    const QStringList refundRow = row(refund.TRID());
    EXPECT_EQ(refundRow[3], QStringLiteral("Return of Sale #%1").arg(number));
    EXPECT_EQ(refundRow[4], QStringLiteral("Credit Return"));
    EXPECT_EQ(refundRow[10], QStringLiteral("10"));
    // Reference TRID points back to the sale's row.
    EXPECT_EQ(refundRow[22], QString::number(number));
    // The declined void added no row; only the return did.
    EXPECT_EQ(rows(), 2);

    TCardTransaction unknown;
    unknown.setActionCode(cacVoidSale);
    unknown.setTRID(number + 100);
    // A number with no stored row makes the call itself fail, with a failed request result.
    EXPECT_FALSE(service->ProcessCardTransaction(unknown));
    EXPECT_EQ(unknown.ResponseMessage(), QStringLiteral("Invalid Transaction ID"));
    EXPECT_EQ(unknown.RequestResult(), QStringLiteral("Failed"));
}

// The processor approves a sale whose row then cannot be written: the card is
// charged, so the approval stands with its code and amounts, the dialog closes
// as after any answer, and the failure is told apart: to the caller, to the
// user and in the audit trail.
TEST_P(CardTransactionTable, AnApprovalWhoseRowCannotBeSavedStaysAnApproval)
{
    // Without the table, the row write fails after the processor has already approved.
    exec(QStringLiteral("DROP TABLE \"CardTransaction\""));
    script.answer(kServerSet);
    script.answer(QStringLiteral("<R><CmdStatus>Approved</CmdStatus><TextResponse>AP</TextResponse>"
                                 "<AuthCode>A1</AuthCode><Authorize>12.50</Authorize></R>"));
    // The driver checks that the processing dialog was shown and lets the call go on.
    ModalDriver driver;
    driver.then([](QWidget* dlg) { EXPECT_EQ(dlg->objectName(), QStringLiteral("formProcessCard")); });
    TCardTransaction t;
    ASSERT_TRUE(service->ProcessCardTransaction(sale(t, 1250)));
    EXPECT_TRUE(driver.done());
    // No modal dialog may stay open after the failure.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(t.ResponseGood());
    EXPECT_EQ(t.RequestResult(), QStringLiteral("Approved"));
    EXPECT_EQ(t.ResponseMessage(), QStringLiteral("Approved  AP"));
    EXPECT_EQ(t.AuthorizationCode(), QStringLiteral("A1"));
    EXPECT_EQ(t.AuthorizedAmount(), Money::fromCents(1250));
    // TRID stays 0 because no row was saved.
    EXPECT_EQ(t.TRID(), 0);

    // laterFailure holds the text that is shown to the user and also ends the audit description.
    const QString told = t.laterFailure();
    EXPECT_TRUE(told.startsWith(QStringLiteral("The card transaction is approved: Credit Sale of 12.50, invoice 1001, "
                                               "authorization code A1. But its record could not be saved: ")))
        << told.toStdString();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.first().first, MessageType::Warning);
    EXPECT_EQ(messages.shown.first().second, told);
    // The Audit row is found by table name, invoice number and cashier.
    const QString audit = scalar(QStringLiteral("SELECT \"Description\" FROM \"Audit\" WHERE \"Table\" = ? "
                                                "AND \"Item ID\" = ? AND \"User Code\" = ?"),
        { QStringLiteral("CardTransaction"), QStringLiteral("1001"), QStringLiteral("Ana") })
                              .toString();
    EXPECT_TRUE(audit.endsWith(told)) << audit.toStdString();
}

// The processor approves a sale for more than was asked: the card is
// charged, so the approval, its code and the amount answered stand and the
// row is saved as approved; the user and the audit trail are told both
// amounts.
TEST_P(CardTransactionTable, AnApprovalAboveTheAmountAskedStaysAnApproval)
{
    script.answer(kServerSet);
    // 125.00 authorised on a sale that asked for 12.50.
    script.answer(QStringLiteral("<R><CmdStatus>Approved</CmdStatus><TextResponse>AP</TextResponse>"
                                 "<AuthCode>A1</AuthCode><RefNo>77</RefNo><Authorize>125.00</Authorize></R>"));
    ModalDriver driver;
    driver.then([](QWidget* dlg) { EXPECT_EQ(dlg->objectName(), QStringLiteral("formProcessCard")); });
    TCardTransaction t;
    ASSERT_TRUE(service->ProcessCardTransaction(sale(t, 1250)));
    EXPECT_TRUE(driver.done());
    EXPECT_TRUE(t.ResponseGood());
    EXPECT_EQ(t.RequestResult(), QStringLiteral("Approved"));
    EXPECT_EQ(t.AuthorizationCode(), QStringLiteral("A1"));
    EXPECT_EQ(t.ReferenceNumber(), QStringLiteral("77"));
    EXPECT_EQ(t.AuthorizedAmount(), Money::fromCents(12500));
    // Despite the mismatch, the row is saved and marked approved.
    const QStringList saved = row(t.TRID());
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_EQ(saved[18], QStringLiteral("Approved  AP"));
    EXPECT_EQ(saved[19], QStringLiteral("1"));

    const QString told = t.laterFailure();
    // Unlike the unsaved case, the text drops the amount after the action and names both the
    // amount authorised and the amount asked.
    EXPECT_EQ(told,
        QStringLiteral("The card transaction is approved: Credit Sale, invoice 1001, authorization code A1. But the "
                       "processor authorized 125.00 where 12.50 was asked: check the amount with the processor.\n\n"
                       "Do not send it again: the processor holds the approval."));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.first().first, MessageType::Warning);
    EXPECT_EQ(messages.shown.first().second, told);
    const QString audit = scalar(QStringLiteral("SELECT \"Description\" FROM \"Audit\" WHERE \"Table\" = ? "
                                                "AND \"Item ID\" = ? AND \"User Code\" = ?"),
        { QStringLiteral("CardTransaction"), QStringLiteral("1001"), QStringLiteral("Ana") })
                              .toString();
    EXPECT_TRUE(audit.endsWith(told)) << audit.toStdString();
}

// A pre-authorisation keeps the processor's token in its row, and its capture
// by number is sent by that token.
TEST_P(CardTransactionTable, APreAuthIsCapturedByItsStoredToken)
{
    // A simulator replaces the scripted controls, so the pre-auth is answered with a generated
    // token.
    auto simulator = std::make_shared<CardSimulator>();
    service->setControlFactory(std::make_unique<SimulatedCardControlFactory>(simulator));
    service->SetProcessor(prWorldPay);
    TCardTransaction preAuth;
    sale(preAuth, 2500).setActionCode(cacPreAuth);
    ASSERT_TRUE(service->ProcessCardTransaction(preAuth));
    ASSERT_TRUE(preAuth.ResponseGood()) << preAuth.ResponseMessage().toStdString();
    const QString token = preAuth.Token();
    ASSERT_TRUE(token.startsWith(QStringLiteral("SIMTOKEN"))) << token.toStdString();
    // Column 16 is Token.
    EXPECT_EQ(row(preAuth.TRID())[16], token);

    TCardTransaction capture;
    // Captured by number: the reference, token, authorization code and acquirer data in the
    // request below come from the pre-auth's stored data.
    capture.setActionCode(cacPostAuth);
    capture.setTRID(preAuth.TRID());
    capture.setCustomerCode(QStringLiteral("C1"));
    ASSERT_TRUE(service->ProcessCardTransaction(capture));
    EXPECT_TRUE(capture.ResponseGood()) << capture.ResponseMessage().toStdString();
    const QString request = simulator->requests().last();
    EXPECT_TRUE(request.contains(QStringLiteral("<TranCode>PreAuthCaptureByRecordNo</TranCode>\r\n")))
        << request.toStdString();
    // The request's tail is compared exactly, CRLF after each tag, with both amounts taken from
    // the stored 25.00.
    EXPECT_TRUE(request.endsWith(QStringLiteral(
        "<PartialAuth>Allow</PartialAuth>\r\n<RefNo>%1</RefNo>\r\n<RecordNo>%2</RecordNo>\r\n"
        "<Frequency>OneTime</Frequency>\r\n<Amount>\r\n<Purchase>25.00</Purchase>\r\n<Authorize>25.00</Authorize>\r\n"
        "</Amount>\r\n<TranInfo>\r\n<AuthCode>%3</AuthCode>\r\n<AcqRefData>%4</AcqRefData>\r\n"
        "<CustomerCode>C1</CustomerCode>\r\n</TranInfo>\r\n</Transaction></TStream>\r\n")
                                     .arg(preAuth.ReferenceNumber(), token, preAuth.AuthorizationCode(),
                                         preAuth.AcqReferenceNumber())))
        << request.toStdString();
    // The capture's row is the pre-authorisation's, its token kept.
    EXPECT_EQ(capture.TRID(), preAuth.TRID());
    // The row's Action becomes the capture's, and its token stays the same.
    EXPECT_EQ(row(capture.TRID())[4], QStringLiteral("Credit PreAuth Capture"));
    EXPECT_EQ(row(capture.TRID())[16], capture.Token());
}

// A return whose first send the user stops to type the number is sent again;
// every try refers to the sale, never to the try before it.
TEST_P(CardTransactionTable, EveryTryOfAReturnRefersToTheSale)
{
    auto simulator = std::make_shared<CardSimulator>();
    service->setControlFactory(std::make_unique<SimulatedCardControlFactory>(simulator));
    service->setPDCDeviceName(CardSimulator::kSwipeReaderName);
    QString message;
    // The simulator's own reader is initialised so that the return can wait for a card.
    ASSERT_TRUE(service->InitializeDevices(message)) << message.toStdString();
    TCardTransaction stored;
    // Through the simulator the sale needs no scripted answers.
    ASSERT_TRUE(service->ProcessCardTransaction(sale(stored, 1200)));
    const int number = stored.TRID();
    ASSERT_GT(number, 0);

    // The request count before the return, used to recognise the second send.
    const qsizetype before = simulator->requests().size();
    WhenReady steps;
    // First step: once the return waits for a card, pressing the manual-entry button ends that
    // try.
    steps.then([&simulator] { return simulator->isWaitingForCard(); },
        [](QWidget* dlg) { modal::click(modal::child<QPushButton>(dlg, QStringLiteral("btnManualCard"))); });
    // Second step: after two more requests and a fresh wait, a swiped number finishes the new try.
    steps.then(
        [&simulator, before] { return simulator->requests().size() == before + 2 && simulator->isWaitingForCard(); },
        [&simulator](QWidget*) { simulator->swipeCard(QStringLiteral("4111111111111111")); });
    TCardTransaction refund;
    refund.setActionCode(cacReturn);
    refund.setTRID(number);
    ASSERT_TRUE(service->ProcessCardTransaction(refund));
    EXPECT_TRUE(steps.done());
    EXPECT_TRUE(refund.ResponseGood()) << refund.ResponseMessage().toStdString();
    // The new try is sent with AcctNo set to Prompt.
    EXPECT_TRUE(simulator->requests().last().contains(QStringLiteral("<AcctNo>Prompt</AcctNo>")));

    // Each try is a row of its own; both refer to the sale's number with the same History, the
    // first failed and the second good.
    DbQuery tries(data(),
        QStringLiteral("SELECT \"Reference TRID\", \"History\", \"Response Good\" FROM \"CardTransaction\" "
                       "WHERE \"Action\" = ? ORDER BY \"Number\""));
    tries.bind(QStringLiteral("Credit Return")).exec();
    QStringList seen;
    while (tries.next())
        seen << QStringLiteral("%1 %2 %3").arg(tries.integer(0)).arg(tries.text(1)).arg(tries.boolean(2));
    const QString history = QStringLiteral("Return of Sale #%1").arg(number);
    EXPECT_EQ(seen,
        QStringList({ QStringLiteral("%1 %2 0").arg(number).arg(history),
            QStringLiteral("%1 %2 1").arg(number).arg(history) }));
    EXPECT_EQ(row(refund.TRID())[22], QString::number(number));
}

// A card number the processor echoes in its texts is masked in the audit
// file like the card number field, and the file is its owner's alone.
TEST_P(CardTransactionTable, AuditFilesHoldNoCardNumberAndAreTheOwnersAlone)
{
    service->setDoCardTransAudit(true);
    script.answer(kServerSet);
    // The card number is echoed in the text response, account, acquirer data, process data and a
    // receipt line, while the transaction's own number is cleared below, so every copy comes from
    // the answer.
    script.answer(crlfLines({ "<RStream>", "<CmdStatus>Approved</CmdStatus>",
        "<TextResponse>AP 5555555555554444</TextResponse>", "<AcctNo>5555555555554444</AcctNo>",
        "<AcqRefData>K5555555555554444</AcqRefData>", "<ProcessData>|5555555555554444|</ProcessData>",
        "<RefNo>77</RefNo>", "<PrintData>", "<Line1>.CARD 5555555555554444</Line1>", "</PrintData>", "</RStream>" }));
    TCardTransaction t;
    sale(t, 1250).SetCardNumber(QString());
    ASSERT_TRUE(service->ProcessCardTransaction(t));
    ASSERT_TRUE(t.ResponseGood()) << t.ResponseMessage().toStdString();
    // Masking applies to the audit file only, not to the transaction's fields.
    EXPECT_EQ(t.ProcessData(), QStringLiteral("|5555555555554444|")) << "the transaction keeps what came";

    const QString path = QDir(GetAppDataFolder()).filePath(QStringLiteral("1-CT-Audit.txt"));
    const QString text = auditFile(QStringLiteral("1-CT-Audit.txt"));
    ASSERT_FALSE(text.isEmpty());
    EXPECT_FALSE(text.contains(QStringLiteral("5555555555554444")));
    // Each field line is matched between LF and CR, so the whole value is pinned.
    for (const char* line : { "CardNumber= XXXXXXXXXXXX4444", "ResponseMessage= Approved  AP XXXXXXXXXXXX4444",
             "AcqReferenceNumber= KXXXXXXXXXXXX4444", "ProcessData= |XXXXXXXXXXXX4444|",
             "CardReceipt= CARD XXXXXXXXXXXX4444\r", "ReferenceNumber= 77" })
        EXPECT_TRUE(text.contains(u'\n' + QString::fromLatin1(line) + u'\r')) << line;
    // Only the owner may read and write the file.
    EXPECT_EQ(QFile::permissions(path),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
}

// An audit folder that cannot be written costs the file, never the transaction.
TEST_P(CardTransactionTable, AnUnwritableAuditFolderNeverBreaksTheTransaction)
{
    UnwritableFolder folder;
    // Points the config location at a folder that cannot be written, so the audit file cannot be
    // created.
    EnvironmentOverride config("XDG_CONFIG_HOME", QFile::encodeName(folder.path()));
    service->setDoCardTransAudit(true);
    // Two transactions: each must still be approved and saved, while the failure is reported only
    // once.
    for (int i = 0; i < 2; ++i) {
        script.answer(kServerSet);
        script.answer(QStringLiteral("<R><CmdStatus>Approved</CmdStatus><TextResponse>AP</TextResponse></R>"));
        TCardTransaction t;
        ASSERT_TRUE(service->ProcessCardTransaction(sale(t, 500)));
        EXPECT_TRUE(t.ResponseGood());
        EXPECT_GT(t.TRID(), 0);
    }
    ASSERT_EQ(messages.shown.size(), 1) << "told once";
    EXPECT_TRUE(messages.shown.first().second.startsWith(QStringLiteral("Cannot write the card audit file")));
}

// Batch settlement through the simulator: a summary for each merchant number,
// a close carrying the totals where items are open, and one row that names
// the merchant settled last.
TEST_P(CardTransactionTable, BatchSettlesEveryMerchantIntoOneRow)
{
    auto simulator = std::make_shared<CardSimulator>();
    service->setControlFactory(std::make_unique<SimulatedCardControlFactory>(simulator));
    // Each sale must succeed through the simulator so that its merchant's batch has open items.
    const auto pay = [this](const char* merchant, int cents) {
        TCardTransaction t;
        sale(t, cents).setMerchantNumber(QString::fromLatin1(merchant));
        ASSERT_TRUE(service->ProcessCardTransaction(t));
        ASSERT_TRUE(t.ResponseGood()) << t.ResponseMessage().toStdString();
    };
    // M1 gets two items, 12.50 + 7.25 = 19.75, and M2 one item of 3.00; these are the counts and
    // totals the first case's closes carry.
    pay("M1", 1250);
    pay("M1", 725);
    pay("M2", 300);
    const int salesRows = rows();
    // The requests sent from here on, each as "TranCode MerchantID [ItemCount NetTotal]".
    const auto batchRequests = [&simulator](qsizetype from) {
        QStringList seen;
        const QStringList all = simulator->requests();
        for (qsizetype i = from; i < all.size(); ++i) {
            const QString& r = all[i];
            const auto tag
                = [&r](const char* name) { return TvtCardServices::tagValueIn(QString::fromLatin1(name), r); };
            QString line = tag("TranCode") + u' ' + tag("MerchantID");
            if (tag("TranCode") == u"BatchClose")
                line += u' ' + tag("BatchItemCount") + u' ' + tag("NetBatchTotal") + u' ' + tag("CreditPurchaseCount");
            seen << line;
        }
        return seen;
    };

    // rowMerchant is the Merchant ID expected in the single saved row, and historyEntries the
    // count of Batch Close entries in its History.
    struct Case {
        const char* merchants;
        QStringList sent;
        bool good;
        const char* rowMerchant; // null: no row
        int historyEntries;
    };
    // Merchants are dot-separated; the first case summarises and closes both, leaving a row that
    // names M2 with one history entry, and the empty list fails with no request and no row.
    const Case cases[] = {
        { "M1.M2", { "BatchSummary M1", "BatchClose M1 2 19.75 2", "BatchSummary M2", "BatchClose M2 1 3.00 1" }, true,
            "M2", 1 },
        // Both batches are closed now: summaries alone; two dots end the list.
        { "M1..M2", { "BatchSummary M1" }, true, "M1", 0 },
        { "", {}, false, nullptr, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.merchants);
        const qsizetype before = simulator->requests().size();
        const int rowsBefore = rows();
        TCardTransaction batch;
        batch.setActionCode(cacBatchSettle);
        batch.setMerchantNumber(QString::fromLatin1(c.merchants));
        ASSERT_TRUE(service->ProcessCardTransaction(batch));
        EXPECT_EQ(batchRequests(before), c.sent);
        EXPECT_EQ(batch.ResponseGood(), c.good) << batch.ResponseMessage().toStdString();
        // A null rowMerchant marks the failing case: no row may be added.
        if (!c.rowMerchant) {
            EXPECT_EQ(batch.RequestResult(), QStringLiteral("Failed"));
            EXPECT_EQ(rows(), rowsBefore);
            continue;
        }
        EXPECT_EQ(rows(), rowsBefore + 1);
        const QStringList saved = row(batch.TRID());
        ASSERT_EQ(saved.size(), qsizetype(std::size(kColumns)));
        EXPECT_EQ(saved[4], QStringLiteral("Batch Close"));
        EXPECT_EQ(saved[9], QString::fromLatin1(c.rowMerchant));
        EXPECT_EQ(saved[19], QStringLiteral("1"));
        // One history entry per merchant after the first.
        EXPECT_EQ(saved[3].count(QStringLiteral("Batch Close (")), c.historyEntries);
    }
    // The two successful cases added one batch row each; the failing one added none.
    EXPECT_EQ(rows(), salesRows + 2);
}

// Registers the TEST_P cases above with the macro's parameter set.
CVN_DB_TEST_SUITE(CardTransactionTable);

} // namespace
