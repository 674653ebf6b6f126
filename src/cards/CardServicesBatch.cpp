// Batch settlement: a summary for each merchant number and, when the
// processor holds items, the close carrying the summary's totals.

#include "cards/CardServices.h"
#include "cards/CardServicesInternal.h"

namespace
{

const QString kSequenceNo = QStringLiteral("0010010010");

// The summary's values the close sends back, in the order it sends them.
const char* const kBatchTotals[] = { "BatchNo", "BatchItemCount", "NetBatchTotal", "CreditPurchaseCount",
    "CreditPurchaseAmount", "CreditReturnCount", "CreditReturnAmount", "DebitPurchaseCount", "DebitPurchaseAmount",
    "DebitReturnCount", "DebitReturnAmount" };

// The text of rest before its first "."; rest loses it and the ".".
QString takeMerchantNumber(QString& rest)
{
    const qsizetype dot = rest.indexOf(u'.');
    if (dot < 0) {
        const QString number = rest;
        rest.clear();
        return number;
    }
    const QString number = rest.left(dot);
    rest.remove(0, dot + 1);
    return number;
}

} // namespace

void TvtCardServices::BatchAllMerchants(TCardTransaction& t)
{
    QString rest = t.MerchantNumber() + u'.';
    QString number = takeMerchantNumber(rest);
    if (number.isEmpty()) {
        fail(t, QStringLiteral("Merchant Number has not been set up"));
        return;
    }
    // Each row names the merchant just settled, so the number is taken only
    // after the save.
    while (!number.isEmpty()) {
        t.setMerchantNumber(number);
        SendBatchRequest(t);
        saveOutcome(t);
        number = takeMerchantNumber(rest);
    }
}

void TvtCardServices::addBatchHead(const TCardTransaction& t)
{
    FXMLRequest.clear();
    addLine(kAdminOpen);
    if (FUseEMVXThisTrans) {
        AddXmlElement(QStringLiteral("HostOrIP"), FServerList);
        AddXmlElement(QStringLiteral("SequenceNo"), kSequenceNo);
        AddXmlElement(QStringLiteral("TranType"), QStringLiteral("Administrative"));
    }
    AddXmlElement(QStringLiteral("MerchantID"), t.MerchantNumber());
    AddXmlElement(QStringLiteral("TerminalID"), FTerminalID, true);
    AddXmlElement(QStringLiteral("Memo"), GetSoftwareVersion());
    AddXmlElement(QStringLiteral("OperatorID"), t.Cashier(), true);
}

void TvtCardServices::SendBatchRequest(TCardTransaction& t)
{
    if (!EnsureDSIClients()) {
        fail(t, kCannotInitializeCardControls);
        return;
    }
    SetServerIP(t.TransactionType());
    const QString device = FUseEMVXThisTrans ? FEMVSecureDeviceID : kNoDevice;
    const auto send = [&] {
        addLine(kAdminClose);
        FXMLResponse.clear();
        setAnswer(SendXmlRequest(requestText(), CardControlChoice::ByTransaction));
        t.setResponseGood(ParseTransactionResponse(t));
    };

    addBatchHead(t);
    AddXmlElement(QStringLiteral("TranCode"), QStringLiteral("BatchSummary"));
    AddXmlElement(QStringLiteral("SecureDevice"), device);
    AddXmlElement(QStringLiteral("ComPort"), FComPort);
    send();
    if (!t.ResponseGood())
        return;

    QStringList totals;
    for (const char* tag : kBatchTotals)
        totals << GetXmlTagValue(QLatin1String(tag));
    // Nothing to settle for this merchant.
    if (totals[1].isEmpty())
        return;
    addBatchHead(t);
    AddXmlElement(QStringLiteral("TranCode"), QStringLiteral("BatchClose"));
    AddXmlElement(QStringLiteral("SecureDevice"), device);
    AddXmlElement(QStringLiteral("ComPort"), FComPort);
    for (qsizetype i = 0; i < totals.size(); ++i)
        AddXmlElement(QLatin1String(kBatchTotals[i]), totals[i]);
    send();
}
