#include "cards/CardServices.h"

#include "cards/CardServicesInternal.h"
#include "cards/CardServicesText.h"
#include "db/Clock.h"
#include "format/NumberFormat.h"

namespace
{

const QString kTransactionOpen = QStringLiteral("<?xml version=\"1.0\"?><TStream><Transaction>");
const QString kTransactionClose = QStringLiteral("</Transaction></TStream>");
const QString kUserTrace = QStringLiteral("Vantrel Card Service");
const QString kSequenceNo = QStringLiteral("0010010010");
const QString kPrePaid = QStringLiteral("PrePaid");
const QString kUnreadableAnswer = QStringLiteral("The card device's answer could not be read.");
// Told apart from the approval, which stands: the processor holds it.
const QString kUnexpectedAuthorization
    = QStringLiteral("The card transaction is approved: %1, invoice %2, authorization code %3. But the processor "
                     "authorized %4 where %5 was asked: check the amount with the processor.\n\n"
                     "Do not send it again: the processor holds the approval.");
// Far above any answer of the controls; a longer one is not read at all.
constexpr qsizetype kMaxAnswerLength = 1 << 20;

QString joinedLines(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

} // namespace

QString TvtCardServices::requestText() const
{
    return joinedLines(FXMLRequest);
}

QString TvtCardServices::GetTranCode(const QString& sWord) const
{
    if (!FUseEMVXThisTrans)
        return sWord;
    if (sWord == u"Sale")
        return QStringLiteral("EMVSale");
    if (sWord == u"VoidSale")
        return QStringLiteral("EMVVoidSale");
    if (sWord == u"Return" || sWord == u"ReturnByRecordNo")
        return QStringLiteral("EMVReturn");
    if (sWord == u"VoidReturn")
        return QStringLiteral("EMVVoidReturn");
    return sWord;
}

QString TvtCardServices::NewCustomerCode()
{
    return appClock().now().toString(QStringLiteral("yyMMddHHmm"));
}

void TvtCardServices::DecideUseEMVX(TCardTransaction& aTrans)
{
    FUseEMVXThisTrans = false;
    if (!GetHaveEMVDevice())
        return;
    const QString type = aTrans.TransactionType();
    FUseEMVXThisTrans = (type == u"Credit" || type == u"Batch") && aTrans.ActionCode() != cacBarTabStart
        && aTrans.ActionCode() != cacBarTabEnd;
    if (FEMVDefaultResetCount >= 0)
        aTrans.setEMVResetCount(FEMVDefaultResetCount);
}

void TvtCardServices::BuildAndSendTransaction(TCardTransaction& aTrans)
{
    BeginCardTransAudit(aTrans);
    const bool swipe = !FUseEMVXThisTrans;
    const QString type = aTrans.TransactionType();
    FXMLRequest.clear();
    addLine(kTransactionOpen);
    if (!swipe) {
        AddXmlElement(QStringLiteral("HostOrIP"), FServerList);
        AddXmlElement(QStringLiteral("SequenceNo"), kSequenceNo);
        AddXmlElement(QStringLiteral("CollectData"), QStringLiteral("CardholderName"));
        if (FServerType == stTest)
            AddXmlElement(QStringLiteral("UserTrace"), kUserTrace);
    }
    AddXmlElement(QStringLiteral("MerchantID"), aTrans.MerchantNumber());
    AddXmlElement(QStringLiteral("TerminalID"), FTerminalID, true);
    AddXmlElement(QStringLiteral("OperatorID"), aTrans.Cashier(), true);
    if (!FAskOKAmount)
        AddXmlElement(QStringLiteral("OKAmount"), QStringLiteral("Disallow"));
    const QString tranCode = GetTranCode(aTrans.ActionCodeName());
    AddXmlElement(QStringLiteral("TranCode"), tranCode);
    AddXmlElement(QStringLiteral("InvoiceNo"), aTrans.InvoiceNumber());
    AddXmlElement(QStringLiteral("SecureDevice"),
        swipe && (aTrans.HaveToken() || aTrans.HaveCardNumber()) ? kNoDevice : GetSecureDeviceID());
    AddXmlElement(QStringLiteral("ComPort"), FComPort);
    // Without a secure device the device has to ask for the number.
    if (GetSecureDeviceID().toUpper() == kNoDevice)
        aTrans.setPromptForNumber(true);
    AddXmlElement(QStringLiteral("LaneID"), FLaneID, true);
    // Escaped once, by AddXmlElement, like every other value.
    AddXmlElement(QStringLiteral("Memo"), GetSoftwareVersion());
    if (swipe) {
        AddXmlElement(QStringLiteral("TranType"), type);
        addLine(QStringLiteral("<Account>"));
        AddXmlElement(QStringLiteral("AcctNo"),
            aTrans.HaveCardNumber()        ? aTrans.CardNumber()
                : aTrans.PromptForNumber() ? QStringLiteral("Prompt")
                                           : QStringLiteral("SecureDevice"));
        addLine(QStringLiteral("</Account>"));
        if (type == kPrePaid)
            AddXmlElement(QStringLiteral("IpPort"), QStringLiteral("9100"));
        else
            AddXmlElement(QStringLiteral("LastFourCheck"), aTrans.LastFourCheck(), true);
    } else if (aTrans.PromptForNumber()) {
        addLine(QStringLiteral("<Account>"));
        AddXmlElement(QStringLiteral("AcctNo"), QStringLiteral("Prompt"));
        addLine(QStringLiteral("</Account>"));
    }
    const bool built = addActionFields(aTrans);
    addLine(kTransactionClose);

    if (!built) {
        fail(aTrans, QStringLiteral("Invalid Transaction Type"));
        return;
    }
    FXMLResponse.clear();
    const bool emvCode = tranCode.startsWith(QStringLiteral("EMV"));
    if (emvCode && !EMVResetPad()) {
        fail(aTrans, QStringLiteral("Remove card from device"));
        return;
    }
    setAnswer(SendXmlRequest(requestText(), CardControlChoice::ByTransaction));
    // The answer is read before the pad is reset: a reset that fails cannot
    // hide what the processor answered.
    aTrans.setResponseGood(ParseTransactionResponse(aTrans));
    EndCardTransAudit(aTrans);
    if (!emvCode)
        return;
    try {
        EMVResetPad();
    } catch (const std::exception& error) {
        if (!aTrans.ResponseGood())
            throw;
        keepApproval(aTrans, QStringLiteral("the card device could not be reset after it"), error);
    }
}

bool TvtCardServices::ParseTransactionResponse(TCardTransaction& aTrans)
{
    const QString answer = FXMLResponse.join(QStringLiteral("\r\n"));
    aTrans.setResponseXML(narrowedToCodePage(QString(answer).remove(u'\t')));
    const auto tag
        = [this, &answer](const char* name) { return narrowedToCodePage(tagValueIn(QLatin1String(name), answer)); };
    // Amounts are read before any narrowing: a region's separator (Arabic's)
    // may be no character of the code page.
    const auto amountTag = [&answer](const char* name) { return tagValueIn(QLatin1String(name), answer); };
    // Read by its elements, whatever text faults the rest carries (a device
    // puts a merchant's "&" in its print data as it stands); an answer without
    // a status of its own is no answer at all.
    const QString status = answer.size() > kMaxAnswerLength ? QString() : tag("CmdStatus");
    if (status.isEmpty()) {
        fail(aTrans, kUnreadableAnswer);
        aTrans.setCardReceipt(QString());
        return false;
    }
    aTrans.setRequestResult(status);
    aTrans.setAVSResponse(tag("AVSResult"));
    aTrans.setCVVResponse(tag("CVVResult"));

    const TCCActionCode action = aTrans.ActionCode();
    if (action == cacGetPrepaidStripe) {
        const QString track = tag("PrePaidTrack2");
        aTrans.SetCardNumber(track);
        const qsizetype equals = track.indexOf(u'=');
        if (equals >= 1)
            aTrans.SetCardNumber(track.left(equals));
        else if (!tag("AcctNo").isEmpty())
            aTrans.SetCardNumber(tag("AcctNo"));
        FSaveGiftNumber = aTrans.CardNumber();
    } else if (isGiftAction(action)) {
        if (aTrans.CardNumber().isEmpty())
            aTrans.SetCardNumber(FSaveGiftNumber.isEmpty() ? tag("AcctNo") : FSaveGiftNumber);
    } else {
        aTrans.SetCardNumber(tag("AcctNo"));
    }
    aTrans.setAuthorizationCode(tag("AuthCode"));
    aTrans.setAcqReferenceNumber(tag("AcqRefData"));
    aTrans.setToken(tag("RecordNo"));
    aTrans.setIssuer(tag("CardType"));

    const bool prePaid = aTrans.TransactionType() == kPrePaid;
    Money amount;
    if (prePaid && answerAmount(amountTag("Purchase"), amount))
        aTrans.setPurchaseAmount(amount);

    // Exactly one of the two words, in any case: "NotApproved" or
    // "Approved.Success" is no approval.
    const bool approved
        = status.compare(u"Approved", Qt::CaseInsensitive) == 0 || status.compare(u"Success", Qt::CaseInsensitive) == 0;
    const QString textResponse = tag("TextResponse");
    if (approved) {
        aTrans.setResponseMessage(status + QStringLiteral("  ") + textResponse);
        aTrans.setReferenceNumber(tag("RefNo"));
        aTrans.setProcessData(tag("ProcessData"));
        if (prePaid || textResponse.toUpper() == u"PARTIAL AP" || action == cacSale) {
            const bool tipPrompted = aTrans.PromptForGratuity() && action == cacSale;
            Money tip = aTrans.GratuityAmount();
            const bool tipAnswered = tipPrompted && answerAmount(amountTag("Gratuity"), tip);
            if (tipAnswered)
                aTrans.setGratuityAmount(tip);
            // An amount that does not read leaves the one held; one that
            // reads stands as answered, and is told apart when it is below
            // nothing or above what was asked (a tip keyed on the device and
            // not told may lie above it).
            Money authorized;
            if (answerAmount(amountTag("Authorize"), authorized)) {
                aTrans.setAuthorizedAmount(authorized);
                const Money asked = aTrans.PurchaseAmount() + tip;
                if (authorized < Money() || (authorized > asked && !(tipPrompted && !tipAnswered))) {
                    noteAfterApproval(aTrans,
                        kUnexpectedAuthorization.arg(aTrans.ActionCodeDescription(), aTrans.InvoiceNumber(),
                            aTrans.AuthorizationCode(), formatFloat(QStringLiteral("#0.00"), authorized),
                            formatFloat(QStringLiteral("#0.00"), asked)));
                }
            }
            if (answerAmount(amountTag("Balance"), amount))
                aTrans.setBalanceAmount(amount);
        }
    } else {
        const QString code = tag("DSIXReturnCode");
        const QString text
            = code == u"003360" ? QStringLiteral("Card stripe not read, please swipe the card again.") : textResponse;
        const QString suffix = code == u"000000" ? QString() : QStringLiteral(" #") + code;
        aTrans.setResponseMessage(
            text + u'\r' + QStringLiteral("(Message Origin: ") + tag("ResponseOrigin") + u')' + suffix);
    }
    aTrans.setCardReceipt(narrowedToCodePage(GetReceiptPrintData()));
    return approved;
}

void TvtCardServices::AddElementToList(const QString& sTag, const QString& sValue, QStringList& lines)
{
    lines << u'<' + sTag + u'>' + xmlValueEscapedOnce(sValue) + QStringLiteral("</") + sTag + u'>';
}

bool TvtCardServices::EMVResetPad()
{
    if (!GetHaveEMVDevice())
        return true;
    if (!EnsureDSIClients())
        return false;
    QStringList request;
    request << kTransactionOpen;
    AddElementToList(QStringLiteral("HostOrIP"), FServerList, request);
    AddElementToList(
        QStringLiteral("MerchantID"), FInStoreNumber.isEmpty() ? QStringLiteral("none") : FInStoreNumber, request);
    if (!FTerminalID.isEmpty())
        AddElementToList(QStringLiteral("TerminalID"), FTerminalID, request);
    if (FServerType == stTest)
        AddElementToList(QStringLiteral("UserTrace"), kUserTrace, request);
    AddElementToList(QStringLiteral("TranCode"), QStringLiteral("EMVPadReset"), request);
    AddElementToList(QStringLiteral("SecureDevice"), FEMVSecureDeviceID, request);
    AddElementToList(QStringLiteral("ComPort"), FComPort, request);
    AddElementToList(QStringLiteral("SequenceNo"), kSequenceNo, request);
    request << kTransactionClose;
    const QString answer = SendXmlRequest(joinedLines(request), CardControlChoice::Emv);
    return tagValueIn(QStringLiteral("CmdStatus"), answer) == u"Success";
}

bool TvtCardServices::EMVParamDownload()
{
    if (!GetHaveEMVDevice() || !EnsureDSIClients())
        return false;
    FXMLRequest.clear();
    addLine(kAdminOpen);
    AddXmlElement(QStringLiteral("HostOrIP"), FServerList);
    AddXmlElement(QStringLiteral("MerchantID"), FInStoreNumber.isEmpty() ? QStringLiteral("none") : FInStoreNumber);
    AddXmlElement(QStringLiteral("TerminalID"), FTerminalID, true);
    if (FServerType == stTest)
        AddXmlElement(QStringLiteral("UserTrace"), kUserTrace);
    AddXmlElement(QStringLiteral("TranCode"), QStringLiteral("EMVParamDownload"));
    AddXmlElement(QStringLiteral("SecureDevice"), FEMVSecureDeviceID);
    AddXmlElement(QStringLiteral("ComPort"), FComPort);
    AddXmlElement(QStringLiteral("SequenceNo"), kSequenceNo);
    addLine(kAdminClose);
    FXMLResponse.clear();
    setAnswer(SendXmlRequest(requestText(), CardControlChoice::Emv));
    return GetXmlTagValue(QStringLiteral("CmdStatus")) == u"Success";
}
