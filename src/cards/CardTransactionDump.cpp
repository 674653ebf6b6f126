#include "cards/CardTransaction.h"

#include "cards/CardServicesText.h"
#include "format/FormatSettings.h"

namespace
{

QString amountText(Money value)
{
    return value.toPlainString(formatSettings().decimalSeparator);
}

} // namespace

QString BoolToText(bool value)
{
    return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

QString maskedCardNumber(const QString& number)
{
    if (number.size() <= 4)
        return QString(number.size(), u'X');
    return QString(number.size() - 4, u'X') + number.right(4);
}

void DumpTransaction(const TCardTransaction& aTrans, QStringList& lines)
{
    if (lines.isEmpty()) {
        lines << QStringLiteral("REQUEST **************");
    } else {
        lines << QStringLiteral(" ") << QStringLiteral("REPONSE **************");
    }
    QString log;
    for (const QString& line : aTrans.Log())
        log += line + QStringLiteral("\r\n");

    // The processor's texts (messages, receipt, references) may echo the
    // card number: it is masked wherever it stands.
    const auto add
        = [&lines](const char* label, const QString& value) { lines << QLatin1String(label) + maskCardNumbers(value); };
    add("TRID= ", QString::number(aTrans.TRID()));
    add("ActionCodeName= ", aTrans.ActionCodeName());
    add("ActionCodeDescription= ", aTrans.ActionCodeDescription());
    add("AuthorizationCode= ", aTrans.AuthorizationCode());
    add("BalanceAmount= ", amountText(aTrans.BalanceAmount()));
    add("CardNumber= ", maskedCardNumber(aTrans.CardNumber()));
    add("CardName= ", aTrans.CardName());
    add("Cashier= ", aTrans.Cashier());
    add("CustomerCode= ", aTrans.CustomerCode());
    add("Frequency= ", QString::number(aTrans.Frequency()));
    add("ForceDuplication= ", BoolToText(aTrans.ForceDuplicate()));
    add("GratuityAmount= ", amountText(aTrans.GratuityAmount()));
    add("InvoiceNumber= ", aTrans.InvoiceNumber());
    add("Issuer= ", aTrans.Issuer());
    add("Log= ", log);
    add("MerchantNumber= ", aTrans.MerchantNumber());
    add("MIDType= ", QString::number(aTrans.MIDType()));
    add("PurchaseAmount= ", amountText(aTrans.PurchaseAmount()));
    add("OriginalAuthorizedAmount= ", amountText(aTrans.OriginalAuthorizedAmount()));
    add("AuthorizedAmount= ", amountText(aTrans.AuthorizedAmount()));
    add("ReferenceNumber= ", aTrans.ReferenceNumber());
    add("AcqReferenceNumber= ", aTrans.AcqReferenceNumber());
    add("ProcessData= ", aTrans.ProcessData());
    add("RequestResult= ", aTrans.RequestResult());
    add("ResponseMessage= ", aTrans.ResponseMessage());
    add("AVSResponse= ", aTrans.AVSResponse());
    add("CVVResponse= ", aTrans.CVVResponse());
    add("ResponseGood= ", BoolToText(aTrans.ResponseGood()));
    add("TaxAmount= ", amountText(aTrans.TaxAmount()));
    add("TaxExempt= ", BoolToText(aTrans.TaxExempt()));
    // The token charges the card again and the track is the card itself:
    // neither belongs in a file anyone can open.
    add("Token= ", QString());
    add("Track2= ", QString());
    add("TransactionType= ", aTrans.TransactionType());
    add("Points= ", QString::number(aTrans.Points()));
    add("Units= ", QString::number(aTrans.Units()));
    add("Price= ", amountText(aTrans.Price()));
    add("PromoID= ", QString::number(aTrans.PromoID()));
    add("PointsBalance= ", QString::number(aTrans.PointsBalance()));
    add("PromptForNumber= ", BoolToText(aTrans.PromptForNumber()));
    add("PromptForGratuity= ", BoolToText(aTrans.PromptForGratuity()));
    add("LastFourCheck= ", aTrans.LastFourCheck());
    add("CardReceipt= ", aTrans.CardReceipt());
}
