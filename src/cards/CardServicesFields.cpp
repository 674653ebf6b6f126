// The elements each action adds to a transaction request, after the common
// ones: one builder per action, picked from one table.

#include "cards/CardServices.h"

#include "format/NumberFormat.h"

namespace
{

const QString kAmountPattern = QStringLiteral("#0.00");
const QString kTaxPattern = QStringLiteral("#####0.00");
const QString kZeroAmount = QStringLiteral("0.00");
const QString kRecordNumberRequested = QStringLiteral("RecordNumberRequested");

QString amount(Money value)
{
    return formatFloat(kAmountPattern, value);
}

} // namespace

TvtCardServices::ActionFields TvtCardServices::fieldsOf(TCCActionCode action)
{
    struct Entry {
        TCCActionCode action;
        ActionFields builder;
    };
    static const Entry kBuilders[] = {
        { cacSale, &TvtCardServices::AddSaleFields },
        { cacPreAuth, &TvtCardServices::AddSaleFields },
        { cacBarTabStart, &TvtCardServices::AddSaleFields },
        { cacReturn, &TvtCardServices::AddReturnFields },
        { cacVoidSale, &TvtCardServices::AddVoidSaleFields },
        { cacPostAuth, &TvtCardServices::AddPreAuthCaptureFields },
        { cacBarTabEnd, &TvtCardServices::AddPreAuthCaptureFields },
        { cacVoidReturn, &TvtCardServices::AddVoidReturnFields },
        { cacGratuityAdjust, &TvtCardServices::AddGratuityAdjustFields },
        { cacPurchaseAdjust, &TvtCardServices::AddPurchaseAdjustFields },
        { cacAuthOnly, &TvtCardServices::AddAuthOnlyFields },
        { cacZeroAuth, &TvtCardServices::AddZeroAuthFields },
        { cacGiftBalance, &TvtCardServices::AddGiftBalanceFields },
        { cacGiftSale, &TvtCardServices::AddGiftSaleFields },
        { cacGiftActivation, &TvtCardServices::AddGiftActivationFields },
        { cacGiftReturn, &TvtCardServices::AddGiftReturnFields },
        { cacGiftReload, &TvtCardServices::AddGiftReloadFields },
        { cacGiftVoidActivation, &TvtCardServices::AddGiftVoidActivationFields },
        { cacGiftVoidReturn, &TvtCardServices::AddGiftVoidReturnFields },
        { cacGiftVoidReload, &TvtCardServices::AddGiftVoidReloadFields },
        { cacGiftVoidSale, &TvtCardServices::AddGiftVoidSaleFields },
        { cacGetPrepaidStripe, &TvtCardServices::AddPrePaidStripeFields },
        // The signature request carries the common elements only.
        { cacGetSignature, &TvtCardServices::addNoFields },
    };
    for (const Entry& entry : kBuilders) {
        if (entry.action == action)
            return entry.builder;
    }
    return nullptr;
}

bool TvtCardServices::addActionFields(TCardTransaction& aTrans)
{
    const ActionFields builder = fieldsOf(aTrans.ActionCode());
    if (!builder)
        return false;
    (this->*builder)(aTrans);
    return true;
}

void TvtCardServices::addFrequency(const TCardTransaction& aTrans)
{
    AddXmlElement(QStringLiteral("Frequency"), aTrans.GetFrequencyName());
}

void TvtCardServices::addRecordRequest(const TCardTransaction& aTrans)
{
    AddXmlElement(QStringLiteral("RecordNo"), aTrans.Token().isEmpty() ? kRecordNumberRequested : aTrans.Token());
}

void TvtCardServices::addDuplicate(const TCardTransaction& aTrans)
{
    if (aTrans.ForceDuplicate())
        AddXmlElement(QStringLiteral("Duplicate"), QStringLiteral("Override"));
}

void TvtCardServices::addCustomerCode(TCardTransaction& aTrans, bool skipEmpty)
{
    if (aTrans.CustomerCode().isEmpty())
        aTrans.setCustomerCode(NewCustomerCode());
    AddXmlElement(QStringLiteral("CustomerCode"), aTrans.CustomerCode(), skipEmpty);
}

void TvtCardServices::AddSaleFields(TCardTransaction& aTrans)
{
    AddXmlElement(QStringLiteral("RefNo"), aTrans.InvoiceNumber());
    AddXmlElement(QStringLiteral("PartialAuth"), QStringLiteral("Allow"));
    addDuplicate(aTrans);
    if (FTokenType == ttMercury) {
        addFrequency(aTrans);
        addRecordRequest(aTrans);
    }
    addLine(QStringLiteral("<Amount>"));
    AddXmlElement(QStringLiteral("Purchase"), amount(aTrans.PurchaseAmount()));
    if (FUseEMVXThisTrans) {
        if (aTrans.PromptForGratuity())
            AddXmlElement(QStringLiteral("Gratuity"), QStringLiteral("Prompt"));
        else if (aTrans.GratuityAmount() != Money())
            AddXmlElement(QStringLiteral("Gratuity"), amount(aTrans.GratuityAmount()));
    } else if (aTrans.ActionCode() == cacPreAuth || aTrans.ActionCode() == cacBarTabStart) {
        AddXmlElement(QStringLiteral("Authorize"), amount(aTrans.PurchaseAmount()));
    }
    if (aTrans.TaxAmount() != Money())
        AddXmlElement(QStringLiteral("Tax"), formatFloat(kTaxPattern, aTrans.TaxAmount()));
    addLine(QStringLiteral("</Amount>"));
    addLine(QStringLiteral("<TranInfo>"));
    addCustomerCode(aTrans, false);
    addLine(QStringLiteral("</TranInfo>"));
    if (FUseEMVXThisTrans)
        return;
    if (!aTrans.CardPostalCode().isEmpty() || !aTrans.CardStreet().isEmpty()) {
        addLine(QStringLiteral("<AVS>"));
        // Escaped once, by AddXmlElement, like every other value.
        AddXmlElement(QStringLiteral("Address"), aTrans.CardStreet(), true);
        AddXmlElement(QStringLiteral("Zip"), aTrans.CardPostalCode(), true);
        addLine(QStringLiteral("</AVS>"));
    }
    AddXmlElement(QStringLiteral("CVVData"), aTrans.CardCVV(), true);
}

void TvtCardServices::AddVoidSaleFields(TCardTransaction& aTrans)
{
    const bool emv = FUseEMVXThisTrans;
    const QString word = aTrans.ActionCodeName();
    if (emv)
        AddXmlElement(QStringLiteral("TranType"), aTrans.TransactionType());
    if (FTokenType == ttMercury && aTrans.ReferenceNumber().isEmpty())
        AddXmlElement(QStringLiteral("RefNo"), aTrans.InvoiceNumber());
    else
        AddXmlElement(QStringLiteral("RefNo"), aTrans.ReferenceNumber(), true);
    const bool haveAnswerData = !aTrans.AcqReferenceNumber().isEmpty() || !aTrans.ProcessData().isEmpty()
        || !aTrans.AuthorizationCode().isEmpty();
    if ((FTokenType == ttMercury || (FTokenType == ttNone && word == u"VoidSale")) && haveAnswerData) {
        if (!emv)
            addLine(QStringLiteral("<TranInfo>"));
        AddXmlElement(QStringLiteral("AuthCode"), aTrans.AuthorizationCode(), true);
        AddXmlElement(QStringLiteral("AcqRefData"), aTrans.AcqReferenceNumber(), true);
        if (FTokenType == ttMercury || emv)
            AddXmlElement(QStringLiteral("ProcessData"), aTrans.ProcessData(), true);
        if (!emv)
            addLine(QStringLiteral("</TranInfo>"));
    }
    if (emv) {
        if (word == u"VoidSaleByRecordNo") {
            if (FTokenType == ttDatacap) {
                AddXmlElement(QStringLiteral("PartialAuth"), QStringLiteral("Allow"));
                AddXmlElement(QStringLiteral("RecordNo"), aTrans.Token(), true);
                AddXmlElement(QStringLiteral("AuthCode"), aTrans.AuthorizationCode(), true);
                AddXmlElement(QStringLiteral("AcqRefData"), aTrans.AcqReferenceNumber(), true);
            }
            addFrequency(aTrans);
            addRecordRequest(aTrans);
        }
        addLine(QStringLiteral("<Amount>"));
        AddXmlElement(QStringLiteral("Purchase"), amount(aTrans.PurchaseAmount()));
        if (aTrans.GratuityAmount() != Money())
            AddXmlElement(QStringLiteral("Gratuity"), amount(aTrans.GratuityAmount()));
        addLine(QStringLiteral("</Amount>"));
        return;
    }
    if (FTokenType == ttMercury && aTrans.MIDType() != mitInternet) {
        addFrequency(aTrans);
        addRecordRequest(aTrans);
    } else if (FTokenType == ttDatacap && word == u"VoidSaleByRecordNo") {
        addFrequency(aTrans);
        AddXmlElement(QStringLiteral("RecordNo"), aTrans.Token(), true);
    }
    addLine(QStringLiteral("<Amount>"));
    AddXmlElement(QStringLiteral("Purchase"),
        amount(FTokenType == ttMercury ? aTrans.PurchaseAmount() + aTrans.GratuityAmount() : aTrans.PurchaseAmount()));
    addLine(QStringLiteral("</Amount>"));
}

void TvtCardServices::AddReturnFields(TCardTransaction& aTrans)
{
    addDuplicate(aTrans);
    AddXmlElement(QStringLiteral("RefNo"), aTrans.InvoiceNumber());
    Money purchase = aTrans.PurchaseAmount();
    if (FUseEMVXThisTrans) {
        if (FTokenType == ttMercury) {
            addFrequency(aTrans);
            // The EMV return asks for a new record even when one is held.
            AddXmlElement(QStringLiteral("RecordNo"), kRecordNumberRequested);
        }
    } else {
        if (FTokenType == ttMercury && aTrans.MIDType() != mitInternet) {
            addFrequency(aTrans);
            addRecordRequest(aTrans);
        }
        if (FTokenType == ttMercury)
            purchase = purchase + aTrans.GratuityAmount();
    }
    addLine(QStringLiteral("<Amount>"));
    AddXmlElement(QStringLiteral("Purchase"), amount(purchase));
    addLine(QStringLiteral("</Amount>"));
}

void TvtCardServices::AddVoidReturnFields(TCardTransaction& aTrans)
{
    AddXmlElement(QStringLiteral("RefNo"), aTrans.ReferenceNumber());
    AddXmlElement(QStringLiteral("AuthCode"), aTrans.AuthorizationCode());
    if (FUseEMVXThisTrans) {
        if (aTrans.ActionCodeName() == u"VoidReturnByRecordNo") {
            if (FTokenType == ttMercury)
                AddXmlElement(QStringLiteral("TranType"), aTrans.TransactionType());
            AddXmlElement(QStringLiteral("PartialAuth"), QStringLiteral("Allow"));
            addFrequency(aTrans);
            AddXmlElement(QStringLiteral("RecordNo"), aTrans.Token());
        }
    } else if (FTokenType == ttMercury) {
        addFrequency(aTrans);
        addRecordRequest(aTrans);
    }
    if (!aTrans.AcqReferenceNumber().isEmpty() && !aTrans.ProcessData().isEmpty()) {
        addLine(QStringLiteral("<TranInfo>"));
        AddXmlElement(QStringLiteral("AcqRefData"), aTrans.AcqReferenceNumber());
        AddXmlElement(QStringLiteral("ProcessData"), aTrans.ProcessData());
        addLine(QStringLiteral("</TranInfo>"));
    }
    addLine(QStringLiteral("<Amount>"));
    AddXmlElement(QStringLiteral("Purchase"), amount(aTrans.PurchaseAmount()));
    addLine(QStringLiteral("</Amount>"));
}

void TvtCardServices::AddPreAuthCaptureFields(TCardTransaction& aTrans)
{
    addDuplicate(aTrans);
    AddXmlElement(QStringLiteral("PartialAuth"), QStringLiteral("Allow"));
    AddXmlElement(QStringLiteral("RefNo"), aTrans.ReferenceNumber());
    if (FTokenType == ttMercury) {
        AddXmlElement(QStringLiteral("RecordNo"), aTrans.Token());
        addFrequency(aTrans);
    }
    addLine(QStringLiteral("<Amount>"));
    AddXmlElement(QStringLiteral("Purchase"), amount(aTrans.PurchaseAmount()));
    AddXmlElement(QStringLiteral("Authorize"), amount(aTrans.PurchaseAmount()));
    if (aTrans.GratuityAmount() != Money())
        AddXmlElement(QStringLiteral("Gratuity"), amount(aTrans.GratuityAmount()));
    if (aTrans.TaxAmount() != Money())
        AddXmlElement(QStringLiteral("Tax"), formatFloat(kTaxPattern, aTrans.TaxAmount()));
    addLine(QStringLiteral("</Amount>"));
    addLine(QStringLiteral("<TranInfo>"));
    AddXmlElement(QStringLiteral("AuthCode"), aTrans.AuthorizationCode());
    AddXmlElement(QStringLiteral("AcqRefData"), aTrans.AcqReferenceNumber());
    addCustomerCode(aTrans, true);
    addLine(QStringLiteral("</TranInfo>"));
}

void TvtCardServices::AddGratuityAdjustFields(TCardTransaction& aTrans)
{
    const bool emv = FUseEMVXThisTrans;
    const QString word = aTrans.ActionCodeName();
    if (!emv)
        addDuplicate(aTrans);
    AddXmlElement(QStringLiteral("RefNo"), aTrans.ReferenceNumber());
    addLine(QStringLiteral("<Amount>"));
    AddXmlElement(QStringLiteral("Purchase"), amount(aTrans.PurchaseAmount()));
    AddXmlElement(QStringLiteral("Gratuity"), amount(aTrans.GratuityAmount()));
    addLine(QStringLiteral("</Amount>"));
    if (emv) {
        AddXmlElement(QStringLiteral("TranType"), aTrans.TransactionType());
        AddXmlElement(QStringLiteral("AuthCode"), aTrans.AuthorizationCode());
        AddXmlElement(QStringLiteral("PartialAuth"), QStringLiteral("Allow"));
        AddXmlElement(QStringLiteral("RecordNo"), aTrans.Token());
        addFrequency(aTrans);
        AddXmlElement(QStringLiteral("AcqRefData"), aTrans.AcqReferenceNumber());
        AddXmlElement(QStringLiteral("ProcessData"), aTrans.ProcessData());
        return;
    }
    if (FTokenType == ttMercury) {
        addFrequency(aTrans);
        addRecordRequest(aTrans);
    } else if (FTokenType == ttDatacap) {
        addFrequency(aTrans);
        if (word == u"AdjustByRecordNo")
            AddXmlElement(QStringLiteral("RecordNo"), aTrans.Token(), true);
    }
    if (!aTrans.AuthorizationCode().isEmpty() || (!aTrans.AcqReferenceNumber().isEmpty() && word == u"Adjust")) {
        addLine(QStringLiteral("<TranInfo>"));
        AddXmlElement(QStringLiteral("AuthCode"), aTrans.AuthorizationCode(), true);
        if (word == u"Adjust")
            AddXmlElement(QStringLiteral("AcqRefData"), aTrans.AcqReferenceNumber(), true);
        addLine(QStringLiteral("</TranInfo>"));
    }
}

void TvtCardServices::AddPurchaseAdjustFields(TCardTransaction& aTrans)
{
    addDuplicate(aTrans);
    AddXmlElement(QStringLiteral("RefNo"), aTrans.ReferenceNumber());
    addLine(QStringLiteral("<Amount>"));
    AddXmlElement(QStringLiteral("OriginalAuthorized"), amount(aTrans.OriginalAuthorizedAmount()));
    AddXmlElement(QStringLiteral("Purchase"), amount(aTrans.PurchaseAmount()));
    AddXmlElement(QStringLiteral("Gratuity"), amount(aTrans.GratuityAmount()));
    addLine(QStringLiteral("</Amount>"));
    if (FTokenType == ttMercury) {
        addFrequency(aTrans);
        addRecordRequest(aTrans);
    } else if (aTrans.ActionCodeName() == u"AdjustByRecordNo") {
        AddXmlElement(QStringLiteral("RecordNo"), aTrans.Token(), true);
    }
    if (!aTrans.AcqReferenceNumber().isEmpty() && !aTrans.AuthorizationCode().isEmpty()) {
        addLine(QStringLiteral("<TranInfo>"));
        AddXmlElement(QStringLiteral("AuthCode"), aTrans.AuthorizationCode());
        AddXmlElement(QStringLiteral("AcqRefData"), aTrans.AcqReferenceNumber());
        addLine(QStringLiteral("</TranInfo>"));
    }
}

void TvtCardServices::AddAuthOnlyFields(TCardTransaction& aTrans)
{
    AddXmlElement(QStringLiteral("RefNo"), aTrans.InvoiceNumber());
    addLine(QStringLiteral("<Amount>"));
    AddXmlElement(QStringLiteral("Purchase"), amount(aTrans.PurchaseAmount()));
    AddXmlElement(QStringLiteral("Authorize"), amount(aTrans.PurchaseAmount()));
    addLine(QStringLiteral("</Amount>"));
}

void TvtCardServices::AddZeroAuthFields(TCardTransaction& aTrans)
{
    AddXmlElement(QStringLiteral("RefNo"), aTrans.InvoiceNumber());
    addLine(QStringLiteral("<Amount>"));
    AddXmlElement(QStringLiteral("Purchase"), kZeroAmount);
    addLine(QStringLiteral("</Amount>"));
}

void TvtCardServices::AddPrePaidStripeFields(TCardTransaction&)
{
    AddXmlElement(QStringLiteral("MinLen"), QStringLiteral("10"));
    AddXmlElement(QStringLiteral("MaxLen"), QStringLiteral("30"));
    AddXmlElement(QStringLiteral("PrePaidStripeTimeout"), QStringLiteral("20"));
}

void TvtCardServices::addNoFields(TCardTransaction&)
{
}

void TvtCardServices::AddGiftBalanceFields(TCardTransaction& aTrans)
{
    if (FGiftProcessor == gpNone)
        return;
    if (aTrans.InvoiceNumber().isEmpty())
        aTrans.setInvoiceNumber(QStringLiteral("Balance Check"));
    AddXmlElement(QStringLiteral("InvoiceNo"), aTrans.InvoiceNumber());
    AddXmlElement(QStringLiteral("RefNo"), aTrans.InvoiceNumber());
    addLine(QStringLiteral("<Amount>"));
    AddXmlElement(QStringLiteral("Purchase"), kZeroAmount);
    addLine(QStringLiteral("</Amount>"));
}

void TvtCardServices::addGiftAmountFields(TCardTransaction& aTrans, GiftReference reference, GiftAuthCode authCode)
{
    if (FGiftProcessor == gpNone)
        return;
    addDuplicate(aTrans);
    AddXmlElement(QStringLiteral("RefNo"),
        reference == GiftReference::Invoice ? aTrans.InvoiceNumber() : aTrans.ReferenceNumber());
    addLine(QStringLiteral("<Amount>"));
    AddXmlElement(QStringLiteral("Purchase"), amount(aTrans.PurchaseAmount()));
    addLine(QStringLiteral("</Amount>"));
    if (authCode == GiftAuthCode::Sent) {
        addLine(QStringLiteral("<TranInfo>"));
        AddXmlElement(QStringLiteral("AuthCode"), aTrans.AuthorizationCode());
        addLine(QStringLiteral("</TranInfo>"));
    }
}

void TvtCardServices::AddGiftSaleFields(TCardTransaction& aTrans)
{
    addGiftAmountFields(aTrans, GiftReference::Invoice, GiftAuthCode::None);
}

void TvtCardServices::AddGiftActivationFields(TCardTransaction& aTrans)
{
    addGiftAmountFields(aTrans, GiftReference::Invoice, GiftAuthCode::None);
}

void TvtCardServices::AddGiftReturnFields(TCardTransaction& aTrans)
{
    addGiftAmountFields(aTrans, GiftReference::Invoice, GiftAuthCode::None);
}

void TvtCardServices::AddGiftReloadFields(TCardTransaction& aTrans)
{
    addGiftAmountFields(aTrans, GiftReference::Invoice, GiftAuthCode::None);
}

void TvtCardServices::AddGiftVoidActivationFields(TCardTransaction& aTrans)
{
    addGiftAmountFields(aTrans, GiftReference::Invoice, GiftAuthCode::Sent);
}

void TvtCardServices::AddGiftVoidSaleFields(TCardTransaction& aTrans)
{
    addGiftAmountFields(aTrans, GiftReference::Reference, GiftAuthCode::Sent);
}

void TvtCardServices::AddGiftVoidReturnFields(TCardTransaction& aTrans)
{
    addGiftAmountFields(aTrans, GiftReference::Reference, GiftAuthCode::Sent);
}

void TvtCardServices::AddGiftVoidReloadFields(TCardTransaction& aTrans)
{
    addGiftAmountFields(aTrans, GiftReference::Reference, GiftAuthCode::Sent);
}
