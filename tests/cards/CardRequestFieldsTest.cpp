// The elements each action adds after the common ones, on the swipe and the
// EMV control and with each token type.

#include "cards/CardServices.h"
#include "support/CardServiceFixture.h"
#include "support/Fakes.h"

#include <functional>
#include <gtest/gtest.h>

namespace
{

// Which card control a case runs on. For Emv the test registers a pad so DecideUseEMVX picks the
// EMV control; for Swipe no device is set up, and the assertion at 79 then requires the swipe
// control.
enum class Control { Swipe, Emv };

// One case of the suite: the action, the control, the service's token type and gift processor, a
// filler that puts values into the transaction, and the tail the request must end with.
struct FieldsCase {
    const char* name;
    TCCActionCode action;
    Control control;
    TvtTokenType token;
    // Runs after the action code and merchant number are set, so it only adds values. Several
    // cases pass answered as it is, or start from it and then clear or override one value.
    std::function<void(TCardTransaction&)> fill;
    // The last common line, then every line the action adds.
    std::vector<const char*> lines;
    // Stays gpNone unless a case names a processor. With gpNone the gift balance case expects
    // nothing after the prepaid common line, while with gpWorldPay it expects invoice, reference
    // and amount elements.
    TvtGiftProcessor gift = gpNone;
};

// Lets gtest show a failing case by its name in place of a byte dump of the struct.
void PrintTo(const FieldsCase& c, std::ostream* os)
{
    *os << c.name;
}

// The last common line of a credit request on the swipe control, the close of the account block;
// each credit swipe case expects its own lines straight after it.
const char* const kSwipeCredit = "</Account>";
// The last common line of a prepaid request, shared by the stripe read and the gift actions.
const char* const kSwipePrePaid = "<IpPort>9100</IpPort>";
// The last common line on the EMV control, the memo ending in EMVX, after which EMV cases expect
// their action's lines.
const char* const kEmv = "<Memo> EMVX</Memo>";

// A transaction that a stored sale would leave: its answer values and amounts.
void answered(TCardTransaction& t)
{
    // The values a stored sale's answer leaves. Reference R9 differs from invoice 1001, so each
    // case shows which one its action sends as RefNo. A purchase of 10.00 with a 2.00 tip shows
    // whether an action sends the purchase alone or the sum, 12.00.
    t.setInvoiceNumber(QStringLiteral("1001"));
    t.setReferenceNumber(QStringLiteral("R9"));
    t.setAuthorizationCode(QStringLiteral("A1"));
    t.setAcqReferenceNumber(QStringLiteral("Q1"));
    t.setProcessData(QStringLiteral("PD"));
    t.setToken(QStringLiteral("TK"));
    t.setPurchaseAmount(Money::fromCents(1000));
    t.setGratuityAmount(Money::fromCents(200));
}

// The fixture supplies the service and the scripted answers; the parameter supplies the case.
class RequestFields : public CardServiceFixture, public ::testing::WithParamInterface<FieldsCase>
{
protected:
    // Registers an EMV pad through scripted answers, which are taken in order: first a list with
    // no devices, then one with a pad whose description matches the name set at 59 and whose id is
    // EMV1. ASSERT_TRUE here only leaves this helper; the assertion at 79 then stops a case whose
    // pad was not taken.
    void useEmvPad()
    {
        script.answer(QStringLiteral("<NumSecureDevices>0</NumSecureDevices>"));
        script.answer(
            crlfLines({ "<NumSecureDevices>1</NumSecureDevices>", "<SecureDevice1>", "<Description1>Pad</Description1>",
                "<Interface1>USB</Interface1>", "<SecureDeviceID1>EMV1</SecureDeviceID1>", "</SecureDevice1>" }));
        service->setEMVDeviceName(QStringLiteral("Pad"));
        QString message;
        ASSERT_TRUE(service->InitializeDevices(message));
    }

    // When a case sets no customer code, the request's code follows this fixed time. SaleBySwipe
    // expects 2102030905: the clock's year, month, day, hour and minute, two digits each.
    FakeClock clock { db::naive(QDate(2021, 2, 3), QTime(9, 5)) };
};

TEST_P(RequestFields, ActionAddsItsLinesAfterTheCommonOnes)
{
    const FieldsCase& c = GetParam();
    if (c.control == Control::Emv)
        useEmvPad();
    // Token type and gift processor choose which elements the action writes, so they are set
    // before the request is built.
    service->setTokenType(c.token);
    service->setGiftProcessor(c.gift);
    TCardTransaction t;
    t.setActionCode(c.action);
    t.setMerchantNumber(QStringLiteral("M1"));
    c.fill(t);
    // The control is chosen from the registered devices before building; the assertion makes sure
    // the tail is compared against the control the case was written for.
    service->DecideUseEMVX(t);
    ASSERT_EQ(service->UseEMVXThisTrans(), c.control == Control::Emv);
    service->BuildAndSendTransaction(t);

    QStringList expected;
    for (const char* line : c.lines)
        expected << QString::fromUtf8(line);
    // Every request ends with this closing line, so nothing may follow the action's lines.
    expected << QStringLiteral("</Transaction></TStream>");
    const QStringList request = service->xmlRequest();
    // Keeps the start index given to mid from going negative when the request is shorter than the
    // expectation.
    ASSERT_GE(request.size(), expected.size());
    // Only the tail is compared. Starting it with the last common line pins that the action's
    // lines follow at once and in this order. The whole request is printed on failure.
    EXPECT_EQ(request.mid(request.size() - expected.size()), expected) << request.join(u'\n').toStdString();
    // An action the builder does not handle fails with this message without being sent, so this
    // confirms each case's action is one the builder knows.
    EXPECT_NE(t.ResponseMessage(), QStringLiteral("Invalid Transaction Type"));
}

// Each test takes its case's name through the lambda at the end.
INSTANTIATE_TEST_SUITE_P(Actions, RequestFields,
    ::testing::Values(
        FieldsCase { "SaleBySwipe", cacSale, Control::Swipe, ttNone,
            [](TCardTransaction& t) {
                t.setInvoiceNumber(QStringLiteral("1001"));
                // 1250 cents is written as 12.50. No customer code is set, so the code from the
                // clock appears.
                t.setPurchaseAmount(Money::fromCents(1250));
            },
            { kSwipeCredit, "<RefNo>1001</RefNo>", "<PartialAuth>Allow</PartialAuth>", "<Amount>",
                "<Purchase>12.50</Purchase>", "</Amount>", "<TranInfo>", "<CustomerCode>2102030905</CustomerCode>",
                "</TranInfo>" } },
        FieldsCase { "SaleByEmvWithTokenTipAndTax", cacSale, Control::Emv, ttMercury,
            [](TCardTransaction& t) {
                t.setInvoiceNumber(QStringLiteral("1001"));
                // With ttMercury a held token goes out as RecordNo with Frequency OneTime, and the
                // tip and tax join the purchase under Amount.
                t.setToken(QStringLiteral("TK"));
                t.setPurchaseAmount(Money::fromCents(1250));
                t.setGratuityAmount(Money::fromCents(200));
                t.setTaxAmount(Money::fromCents(108));
                t.setCustomerCode(QStringLiteral("C7"));
            },
            { kEmv, "<RefNo>1001</RefNo>", "<PartialAuth>Allow</PartialAuth>", "<Frequency>OneTime</Frequency>",
                "<RecordNo>TK</RecordNo>", "<Amount>", "<Purchase>12.50</Purchase>", "<Gratuity>2.00</Gratuity>",
                "<Tax>1.08</Tax>", "</Amount>", "<TranInfo>", "<CustomerCode>C7</CustomerCode>", "</TranInfo>" } },
        FieldsCase { "PreAuthWithDuplicateAndAddress", cacPreAuth, Control::Swipe, ttNone,
            [](TCardTransaction& t) {
                t.setInvoiceNumber(QStringLiteral("1001"));
                t.setPurchaseAmount(Money::fromCents(1250));
                // A forced duplicate adds Duplicate Override, and the street's ampersand is
                // written as &amp; inside AVS. A pre-auth also writes Authorize equal to the
                // purchase.
                t.setForceDuplicate(true);
                t.setCustomerCode(QStringLiteral("C1"));
                t.setCardStreet(QStringLiteral("1 A & B"));
                t.setCardCVV(QStringLiteral("123"));
            },
            { kSwipeCredit, "<RefNo>1001</RefNo>", "<PartialAuth>Allow</PartialAuth>", "<Duplicate>Override</Duplicate>",
                "<Amount>", "<Purchase>12.50</Purchase>", "<Authorize>12.50</Authorize>", "</Amount>", "<TranInfo>",
                "<CustomerCode>C1</CustomerCode>", "</TranInfo>", "<AVS>", "<Address>1 A &amp; B</Address>", "</AVS>",
                "<CVVData>123</CVVData>" } },
        FieldsCase { "BarTabStartAsksForARecord", cacBarTabStart, Control::Swipe, ttMercury,
            [](TCardTransaction& t) {
                // No token is held, so with ttMercury the bar tab start asks for one with
                // RecordNumberRequested.
                t.setInvoiceNumber(QStringLiteral("1001"));
                t.setPurchaseAmount(Money::fromCents(1250));
                t.setCustomerCode(QStringLiteral("C1"));
            },
            { kSwipeCredit, "<RefNo>1001</RefNo>", "<PartialAuth>Allow</PartialAuth>", "<Frequency>OneTime</Frequency>",
                "<RecordNo>RecordNumberRequested</RecordNo>", "<Amount>", "<Purchase>12.50</Purchase>",
                "<Authorize>12.50</Authorize>", "</Amount>", "<TranInfo>", "<CustomerCode>C1</CustomerCode>",
                "</TranInfo>" } },
        FieldsCase { "BarTabEndCapturesByRecord", cacBarTabEnd, Control::Swipe, ttMercury,
            [](TCardTransaction& t) {
                answered(t);
                // The bar tab end sends the reference R9, and its own tip of 1.50 in place of the
                // stored 2.00.
                t.setGratuityAmount(Money::fromCents(150));
                t.setCustomerCode(QStringLiteral("C1"));
            },
            { kSwipeCredit, "<PartialAuth>Allow</PartialAuth>", "<RefNo>R9</RefNo>", "<RecordNo>TK</RecordNo>",
                "<Frequency>OneTime</Frequency>", "<Amount>", "<Purchase>10.00</Purchase>",
                "<Authorize>10.00</Authorize>", "<Gratuity>1.50</Gratuity>", "</Amount>", "<TranInfo>",
                "<AuthCode>A1</AuthCode>", "<AcqRefData>Q1</AcqRefData>", "<CustomerCode>C1</CustomerCode>",
                "</TranInfo>" } },
        FieldsCase { "VoidSaleWithoutTokens", cacVoidSale, Control::Swipe, ttNone, answered,
            { kSwipeCredit, "<RefNo>R9</RefNo>", "<TranInfo>", "<AuthCode>A1</AuthCode>", "<AcqRefData>Q1</AcqRefData>",
                "</TranInfo>", "<Amount>", "<Purchase>10.00</Purchase>", "</Amount>" } },
        FieldsCase { "VoidSaleByMercuryTokenAddsTheTip", cacVoidSale, Control::Swipe, ttMercury,
            [](TCardTransaction& t) {
                answered(t);
                // With no reference the void falls back to invoice 1001 as RefNo. Under ttMercury
                // its purchase is the stored 10.00 plus the 2.00 tip, so 12.00.
                t.setReferenceNumber(QString());
            },
            { kSwipeCredit, "<RefNo>1001</RefNo>", "<TranInfo>", "<AuthCode>A1</AuthCode>",
                "<AcqRefData>Q1</AcqRefData>", "<ProcessData>PD</ProcessData>", "</TranInfo>",
                "<Frequency>OneTime</Frequency>", "<RecordNo>TK</RecordNo>", "<Amount>", "<Purchase>12.00</Purchase>",
                "</Amount>" } },
        FieldsCase { "VoidSaleByDatacapToken", cacVoidSale, Control::Swipe, ttDatacap,
            [](TCardTransaction& t) {
                answered(t);
                // Under ttDatacap with no reference, this swipe void sends no RefNo or TranInfo,
                // only the record and the 10.00 purchase.
                t.setReferenceNumber(QString());
            },
            { kSwipeCredit, "<Frequency>OneTime</Frequency>", "<RecordNo>TK</RecordNo>", "<Amount>",
                "<Purchase>10.00</Purchase>", "</Amount>" } },
        FieldsCase { "VoidSaleByDatacapTokenOnEmvSendsTheTokenTwice", cacVoidSale, Control::Emv, ttDatacap, answered,
            { kEmv, "<TranType>Credit</TranType>", "<RefNo>R9</RefNo>", "<PartialAuth>Allow</PartialAuth>",
                "<RecordNo>TK</RecordNo>", "<AuthCode>A1</AuthCode>", "<AcqRefData>Q1</AcqRefData>",
                "<Frequency>OneTime</Frequency>", "<RecordNo>TK</RecordNo>", "<Amount>", "<Purchase>10.00</Purchase>",
                "<Gratuity>2.00</Gratuity>", "</Amount>" } },
        FieldsCase { "ReturnOnlineCarriesNoRecord", cacReturn, Control::Swipe, ttMercury,
            [](TCardTransaction& t) {
                answered(t);
                // An internet merchant's return carries no record even under ttMercury, and its
                // purchase is 10.00 plus the 2.00 tip.
                t.setMIDType(mitInternet);
            },
            { kSwipeCredit, "<RefNo>1001</RefNo>", "<Amount>", "<Purchase>12.00</Purchase>", "</Amount>" } },
        FieldsCase { "ReturnOnEmvAsksForANewRecord", cacReturn, Control::Emv, ttMercury, answered,
            { kEmv, "<RefNo>1001</RefNo>", "<Frequency>OneTime</Frequency>",
                "<RecordNo>RecordNumberRequested</RecordNo>", "<Amount>", "<Purchase>10.00</Purchase>",
                "</Amount>" } },
        FieldsCase { "VoidReturnByMercuryToken", cacVoidReturn, Control::Swipe, ttMercury, answered,
            { kSwipeCredit, "<RefNo>R9</RefNo>", "<AuthCode>A1</AuthCode>", "<Frequency>OneTime</Frequency>",
                "<RecordNo>TK</RecordNo>", "<TranInfo>", "<AcqRefData>Q1</AcqRefData>",
                "<ProcessData>PD</ProcessData>", "</TranInfo>", "<Amount>", "<Purchase>10.00</Purchase>",
                "</Amount>" } },
        FieldsCase { "VoidReturnByRecordOnEmv", cacVoidReturn, Control::Emv, ttMercury,
            [](TCardTransaction& t) {
                answered(t);
                // With the process data cleared, this EMV case expects no ProcessData, AcqRefData
                // or TranInfo lines.
                t.setProcessData(QString());
            },
            { kEmv, "<RefNo>R9</RefNo>", "<AuthCode>A1</AuthCode>", "<TranType>Credit</TranType>",
                "<PartialAuth>Allow</PartialAuth>", "<Frequency>OneTime</Frequency>", "<RecordNo>TK</RecordNo>",
                "<Amount>", "<Purchase>10.00</Purchase>", "</Amount>" } },
        FieldsCase { "PostAuthWithoutAnswerValues", cacPostAuth, Control::Swipe, ttNone,
            [](TCardTransaction& t) {
                // No answer values are set, so RefNo, AuthCode and AcqRefData go out as empty
                // elements.
                t.setForceDuplicate(true);
                t.setPurchaseAmount(Money::fromCents(1000));
                t.setCustomerCode(QStringLiteral("C1"));
            },
            { kSwipeCredit, "<Duplicate>Override</Duplicate>", "<PartialAuth>Allow</PartialAuth>", "<RefNo></RefNo>",
                "<Amount>", "<Purchase>10.00</Purchase>", "<Authorize>10.00</Authorize>", "</Amount>", "<TranInfo>",
                "<AuthCode></AuthCode>", "<AcqRefData></AcqRefData>", "<CustomerCode>C1</CustomerCode>",
                "</TranInfo>" } },
        FieldsCase { "GratuityAdjustByDatacapToken", cacGratuityAdjust, Control::Swipe, ttDatacap,
            [](TCardTransaction& t) {
                answered(t);
                // A zero tip is still written, as 0.00.
                t.setGratuityAmount(Money());
            },
            { kSwipeCredit, "<RefNo>R9</RefNo>", "<Amount>", "<Purchase>10.00</Purchase>", "<Gratuity>0.00</Gratuity>",
                "</Amount>", "<Frequency>OneTime</Frequency>", "<RecordNo>TK</RecordNo>", "<TranInfo>",
                "<AuthCode>A1</AuthCode>", "</TranInfo>" } },
        FieldsCase { "GratuityAdjustOnEmvWritesEmptyElements", cacGratuityAdjust, Control::Emv, ttNone,
            [](TCardTransaction& t) { t.setPurchaseAmount(Money::fromCents(1000)); },
            { kEmv, "<RefNo></RefNo>", "<Amount>", "<Purchase>10.00</Purchase>", "<Gratuity>0.00</Gratuity>",
                "</Amount>", "<TranType>Credit</TranType>", "<AuthCode></AuthCode>", "<PartialAuth>Allow</PartialAuth>",
                "<RecordNo></RecordNo>", "<Frequency>OneTime</Frequency>", "<AcqRefData></AcqRefData>",
                "<ProcessData></ProcessData>" } },
        FieldsCase { "PurchaseAdjustByMercuryToken", cacPurchaseAdjust, Control::Swipe, ttMercury,
            [](TCardTransaction& t) {
                answered(t);
                // The originally authorised 15.00 is written first under Amount, before the 10.00
                // purchase and the 2.00 tip.
                t.setOriginalAuthorizedAmount(Money::fromCents(1500));
            },
            { kSwipeCredit, "<RefNo>R9</RefNo>", "<Amount>", "<OriginalAuthorized>15.00</OriginalAuthorized>",
                "<Purchase>10.00</Purchase>", "<Gratuity>2.00</Gratuity>", "</Amount>", "<Frequency>OneTime</Frequency>",
                "<RecordNo>TK</RecordNo>", "<TranInfo>", "<AuthCode>A1</AuthCode>", "<AcqRefData>Q1</AcqRefData>",
                "</TranInfo>" } },
        FieldsCase { "AuthOnly", cacAuthOnly, Control::Swipe, ttNone, answered,
            { kSwipeCredit, "<RefNo>1001</RefNo>", "<Amount>", "<Purchase>10.00</Purchase>",
                "<Authorize>10.00</Authorize>", "</Amount>" } },
        FieldsCase { "ZeroAuthSendsNoAmount", cacZeroAuth, Control::Swipe, ttNone, answered,
            { kSwipeCredit, "<RefNo>1001</RefNo>", "<Amount>", "<Purchase>0.00</Purchase>", "</Amount>" } },
        FieldsCase { "StripeRead", cacGetPrepaidStripe, Control::Swipe, ttNone, [](TCardTransaction&) {},
            { kSwipePrePaid, "<MinLen>10</MinLen>", "<MaxLen>30</MaxLen>",
                "<PrePaidStripeTimeout>20</PrePaidStripeTimeout>" } },
        FieldsCase { "GiftBalanceChecksWithoutAnInvoice", cacGiftBalance, Control::Swipe, ttNone,
            [](TCardTransaction& t) { t.SetCardNumber(QStringLiteral("6000111122223333")); },
            { kSwipePrePaid, "<InvoiceNo>Balance Check</InvoiceNo>", "<RefNo>Balance Check</RefNo>", "<Amount>",
                "<Purchase>0.00</Purchase>", "</Amount>" },
            gpWorldPay },
        FieldsCase { "GiftBalanceWithoutAGiftProcessorAddsNothing", cacGiftBalance, Control::Swipe, ttNone,
            [](TCardTransaction&) {}, { kSwipePrePaid } },
        FieldsCase { "GiftVoidActivationRefersToTheInvoice", cacGiftVoidActivation, Control::Swipe, ttNone, answered,
            { kSwipePrePaid, "<RefNo>1001</RefNo>", "<Amount>", "<Purchase>10.00</Purchase>", "</Amount>", "<TranInfo>",
                "<AuthCode>A1</AuthCode>", "</TranInfo>" },
            gpWorldPay },
        FieldsCase { "GiftVoidSaleRefersToTheReference", cacGiftVoidSale, Control::Swipe, ttNone, answered,
            { kSwipePrePaid, "<RefNo>R9</RefNo>", "<Amount>", "<Purchase>10.00</Purchase>", "</Amount>", "<TranInfo>",
                "<AuthCode>A1</AuthCode>", "</TranInfo>" },
            gpWorldPay }),
    [](const ::testing::TestParamInfo<FieldsCase>& info) { return std::string(info.param.name); });

} // namespace
