/*
 * Holds one card request and its answer as plain fields, and derives display texts from them. The
 * action code indexes a table of processor names, descriptions and transaction types.
 * GetActionCodeName picks the token form of the name when GetHaveToken says a usable token is
 * present, and that depends on the process-wide token type from currentCardTokenType. Raw
 * single-character AVS and CVV results are explained through lookup tables and judged good or bad
 * separately. Assign and Clear both walk the field list, so a new field must be added to both.
 */
#include "cards/CardTransaction.h"

#include "cards/CardServicesText.h"

namespace
{

// One row per action code. name and tokenName can differ only in the "ByRecordNo" suffix, and
// tokenName is the one GetActionCodeName returns when GetHaveToken is true.
struct ActionTexts {
    const char16_t* name;
    const char16_t* tokenName; // the form sent with a usable token
    const char16_t* description;
    const char* transactionType;
};

// By TCCActionCode ordinal.
constexpr ActionTexts kActionTexts[] = {
    { u"", u"", u"", "" },
    { u"Sale", u"SaleByRecordNo", u"Credit Sale", "Credit" },
    { u"Return", u"ReturnByRecordNo", u"Credit Return", "Credit" },
    { u"VoidSale", u"VoidSaleByRecordNo", u"Credit Void Sale", "Credit" },
    { u"PreAuth", u"PreAuthByRecordNo", u"Credit PreAuth", "Credit" },
    { u"PreAuthCapture", u"PreAuthCaptureByRecordNo", u"Credit PreAuth Capture", "Credit" },
    { u"VoidReturn", u"VoidReturnByRecordNo", u"Credit Void Return", "Credit" },
    { u"Adjust", u"AdjustByRecordNo", u"Credit Tip Adjust", "Credit" },
    { u"Adjust", u"AdjustByRecordNo", u"Credit Purchase Adjust", "Credit" },
    { u"AuthOnly", u"AuthOnly", u"Credit Auth Only", "Credit" },
    { u"ZeroAuth", u"ZeroAuth", u"Credit Zero Auth", "Credit" },
    { u"PreAuth", u"PreAuth", u"Bar Tab Start", "Credit" },
    { u"PreAuthCapture", u"PreAuthCaptureByRecordNo", u"Bar Tab End", "Credit" },
    { u"BatchSummary", u"BatchSummary", u"Batch Summary", "Batch" },
    { u"BatchClose", u"BatchClose", u"Batch Close", "Batch" },
    { u"Balance", u"Balance", u"Gift Card Balance", "PrePaid" },
    { u"NoNSFSale", u"NoNSFSale", u"Gift Card Sale", "PrePaid" },
    { u"Issue", u"Issue", u"Gift Card Issue", "PrePaid" },
    { u"Return", u"Return", u"Gift Card Return", "PrePaid" },
    { u"Reload", u"Reload", u"Gift Card Reload", "PrePaid" },
    { u"VoidIssue", u"VoidIssue", u"Gift Card Void Issue", "PrePaid" },
    { u"VoidReturn", u"VoidReturn", u"Gift Card Void Return", "PrePaid" },
    { u"VoidReload", u"VoidReload", u"Gift Card Void Reload", "PrePaid" },
    { u"VoidSale", u"VoidSale", u"Gift Card Void Sale", "PrePaid" },
    { u"GetPrePaidStripe", u"GetPrePaidStripe", u"Get Prepaid Stripe", "PrePaid" },
    { u"GetSignature", u"GetSignature", u"Get Signature", "Other" },
};
// Rows are matched to codes by position. Adding an enum value without a row fails here, but a row
// inserted out of order compiles and silently shifts every later code.
static_assert(std::size(kActionTexts) == cacGetSignature + 1);

const ActionTexts& textsOf(TCCActionCode code)
{
    // A byte value past cacGetSignature falls back to the cacNone row, so all three texts read
    // empty rather than reading beyond the array.
    return code <= cacGetSignature ? kActionTexts[code] : kActionTexts[cacNone];
}

struct Explanation {
    QChar result;
    const char* text;
};

// Matching in explained is an exact QChar comparison, so a lowercase "y" finds no row and reads
// empty. D and M share one text.
constexpr Explanation kAvsTexts[] = {
    { u'A', "Address matches, ZIP code does not" },
    { u'B', "Address matches, postal code does not" },
    { u'C', "No match on address or postal code" },
    { u'D', "Street Address and postal code matches" },
    { u'M', "Street Address and postal code matches" },
    { u'E', "AVS error" },
    { u'G', "Service not supported by non-US issuer" },
    { u'I', "Address not verified for international transaction" },
    { u'N', "No match on address or ZIP code" },
    { u'P', "Postal code matches, address does not" },
    { u'R', "Retry, system is unavailable or timed out" },
    { u'S', "Service not supported by issuer" },
    { u'U', "Address information is unavailable" },
    { u'W', "9 digit ZIP code matches, address does not" },
    { u'X', "Exact match" },
    { u'Y', "Address and 5 digit ZIP code match" },
    { u'Z', "5 digit ZIP code matches, address does not" },
    { u'0', "No response sent" },
};

constexpr Explanation kCvvTexts[] = {
    { u'M', "CVV2/CVC2/CID match" },
    { u'N', "CVV2/CVC2/CID mismatch" },
    { u'P', "Not processed" },
    { u'S', "Issuer says CVV data should be present, merchant says no" },
    { u'U', "Issuer is not certified for CVV" },
};

// One character is looked up (an unknown one reads empty); any other length
// is returned as it stands.
template <std::size_t N> QString explained(const QString& raw, const Explanation (&table)[N])
{
    // For example, "Y" gives "Address and 5 digit ZIP code match", "YY" comes back as "YY", "Q"
    // gives an empty string, and an empty result stays empty.
    if (raw.size() != 1)
        return raw;
    for (const Explanation& e : table) {
        if (e.result == raw[0])
            return QString::fromLatin1(e.text);
    }
    return QString();
}

} // namespace

bool isGiftAction(TCCActionCode code)
{
    // Relies on the gift codes sitting contiguously in the enum. cacGetPrepaidStripe lies just
    // past the range and so is not a gift action.
    return code >= cacGiftBalance && code <= cacGiftVoidSale;
}

TCardTransaction::TCardTransaction() = default;

TCardTransaction::~TCardTransaction() = default;

// The self-check skips needless copying. Unlike Clear, this copies PromptForGratuity,
// EMVResetCount, RecFileSize and CountSoFar too; copy construction and assignment are deleted, so
// this is the only copy path.
void TCardTransaction::Assign(const TCardTransaction& aTrans)
{
    if (&aTrans == this)
        return;
    FTRID = aTrans.FTRID;
    FCardNumber = aTrans.FCardNumber;
    FExpDate = aTrans.FExpDate;
    FForceDuplicate = aTrans.FForceDuplicate;
    FInvoiceNumber = aTrans.FInvoiceNumber;
    FCardName = aTrans.FCardName;
    FTrack2 = aTrans.FTrack2;
    FActionCode = aTrans.FActionCode;
    FCashier = aTrans.FCashier;
    FCardIssuer = aTrans.FCardIssuer;
    FCardSwiped = aTrans.FCardSwiped;
    FCardPresent = aTrans.FCardPresent;
    FTaxAmount = aTrans.FTaxAmount;
    FTaxExempt = aTrans.FTaxExempt;
    FPurchaseAmount = aTrans.FPurchaseAmount;
    FOriginalAuthorizedAmount = aTrans.FOriginalAuthorizedAmount;
    FBalanceAmount = aTrans.FBalanceAmount;
    FCardStreet = aTrans.FCardStreet;
    FCardPostalCode = aTrans.FCardPostalCode;
    FCardCVV = aTrans.FCardCVV;
    FAuthCode = aTrans.FAuthCode;
    FCustomerCode = aTrans.FCustomerCode;
    FResponseXML = aTrans.FResponseXML;
    FPrintData = aTrans.FPrintData;
    FResponseGood = aTrans.FResponseGood;
    FResponseMessage = aTrans.FResponseMessage;
    FRequestResult = aTrans.FRequestResult;
    FAVSResponse = aTrans.FAVSResponse;
    FCVVResponse = aTrans.FCVVResponse;
    FAcqReferenceNumber = aTrans.FAcqReferenceNumber;
    FReferenceNumber = aTrans.FReferenceNumber;
    FLog = aTrans.FLog;
    FGratuityAmount = aTrans.FGratuityAmount;
    FMerchantNumber = aTrans.FMerchantNumber;
    FMIDType = aTrans.FMIDType;
    FPoints = aTrans.FPoints;
    FUnits = aTrans.FUnits;
    FPromoID = aTrans.FPromoID;
    FPrice = aTrans.FPrice;
    FPointsBalance = aTrans.FPointsBalance;
    FServerResponse = aTrans.FServerResponse;
    FServerGetFilePath = aTrans.FServerGetFilePath;
    FRecFileSize = aTrans.FRecFileSize;
    FCountSoFar = aTrans.FCountSoFar;
    FFrequency = aTrans.FFrequency;
    FToken = aTrans.FToken;
    FProcessData = aTrans.FProcessData;
    FAuthorizedAmount = aTrans.FAuthorizedAmount;
    FPromptForNumber = aTrans.FPromptForNumber;
    FLastFourCheck = aTrans.FLastFourCheck;
    FPromptForGratuity = aTrans.FPromptForGratuity;
    FEMVResetCount = aTrans.FEMVResetCount;
    m_laterFailure = aTrans.m_laterFailure;
}

// Leaves FPromptForGratuity, FEMVResetCount, FRecFileSize and FCountSoFar as they were. FMIDType
// becomes mitInStore, not the mitUnknown a new transaction starts with.
void TCardTransaction::Clear()
{
    FActionCode = cacNone;
    FTRID = 0;
    FTaxAmount = FPurchaseAmount = FOriginalAuthorizedAmount = FBalanceAmount = Money();
    FGratuityAmount = FPrice = FAuthorizedAmount = Money();
    FPoints = FUnits = FPromoID = FPointsBalance = 0;
    // Clears each text through a pointer list; a new QString field must be added here or it
    // survives reuse.
    for (QString* text :
        { &FCardNumber, &FExpDate, &FInvoiceNumber, &FCardName, &FTrack2, &FCashier, &FCardIssuer, &FCardStreet,
            &FCardPostalCode, &FCardCVV, &FAuthCode, &FCustomerCode, &FResponseXML, &FPrintData, &FResponseMessage,
            &FRequestResult, &FAVSResponse, &FCVVResponse, &FAcqReferenceNumber, &FReferenceNumber, &FMerchantNumber,
            &FServerResponse, &FServerGetFilePath, &FToken, &FProcessData, &FLastFourCheck, &m_laterFailure })
        text->clear();
    FForceDuplicate = FCardSwiped = FCardPresent = FTaxExempt = FResponseGood = FPromptForNumber = false;
    FFrequency = frtOneTime;
    FMIDType = mitInStore;
    FLog.clear();
}

bool TCardTransaction::IsAVSResponseGood() const
{
    // An empty or multi-character result counts as good. "Y" is good and "A" is not.
    if (FAVSResponse.size() != 1)
        return true;
    return QStringLiteral("DGIMXY0").contains(FAVSResponse[0]);
}

bool TCardTransaction::IsCVVResponseGood() const
{
    // Same rule as AVS: an empty result is good, "M" is good, and "N" or a lowercase "m" is not.
    return FCVVResponse.size() != 1 || FCVVResponse == u"M";
}

QString TCardTransaction::GetTransactionType() const
{
    return QString::fromLatin1(textsOf(FActionCode).transactionType);
}

QString TCardTransaction::GetActionCodeName() const
{
    const ActionTexts& texts = textsOf(FActionCode);
    // For example, a Sale with a Mercury token yields "SaleByRecordNo"; without one it yields
    // "Sale".
    return QString::fromUtf16(GetHaveToken() ? texts.tokenName : texts.name);
}

QString TCardTransaction::GetActionCodeDescription() const
{
    return QString::fromUtf16(textsOf(FActionCode).description);
}

bool TCardTransaction::GetHaveToken() const
{
    // Mercury accepts a token for any action. Datacap accepts one only for void sale and gratuity
    // adjust, so a Datacap Return holding a token still sends "Return".
    switch (currentCardTokenType()) {
    case ttMercury:
        return !FToken.isEmpty();
    case ttDatacap:
        return !FToken.isEmpty() && (FActionCode == cacVoidSale || FActionCode == cacGratuityAdjust);
    case ttNone:
        break;
    }
    // Also reached for any byte value outside the enum.
    return false;
}

bool TCardTransaction::GetHaveCardNumber() const
{
    // A number already masked, such as "XXXXXXXXXXXX1111" from maskCardNumbers, counts as having
    // no card number. The test ignores case.
    return !FCardNumber.isEmpty() && !FCardNumber.contains(u'X', Qt::CaseInsensitive);
}

QString TCardTransaction::GetAVSResponse() const
{
    return explained(FAVSResponse, kAvsTexts);
}

QString TCardTransaction::GetCVVResponse() const
{
    return explained(FCVVResponse, kCvvTexts);
}

int TCardTransaction::GetEMVResetCount()
{
    // -1 marks "never set". It is replaced by 2 and stored on first read, which is why this getter
    // and EMVResetCount are not const.
    if (FEMVResetCount == -1)
        FEMVResetCount = 2;
    return FEMVResetCount;
}

QString TCardTransaction::GetFrequencyName() const
{
    switch (FFrequency) {
    case frtOneTime:
        return QStringLiteral("OneTime");
    case frtRecurring:
        return QStringLiteral("Recurring");
    }
    // Reached only for a byte value outside the enum; it reads empty.
    return QString();
}

void TCardTransaction::SetExpirationDate(const QString& value)
{
    // A maxLen of 0 filters the whole text, so a value typed with a slash or spaces keeps only its
    // digits.
    FExpDate = KeepDigits(value, 0);
}

void TCardTransaction::SetCardSwiped(bool value)
{
    FCardSwiped = value;
    // Swiping implies the card is present. Passing false leaves FCardPresent as it was, so a
    // cleared swipe does not unmark presence.
    if (value)
        FCardPresent = true;
}
