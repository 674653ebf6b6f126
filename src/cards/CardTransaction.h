#pragma once

#include "format/Money.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// The enumerations the whole card layer shares, stored as one byte each.

enum TCCActionCode : std::uint8_t {
    cacNone,
    cacSale,
    cacReturn,
    cacVoidSale,
    cacPreAuth,
    cacPostAuth,
    cacVoidReturn,
    cacGratuityAdjust,
    cacPurchaseAdjust,
    cacAuthOnly,
    cacZeroAuth,
    cacBarTabStart,
    cacBarTabEnd,
    cacBatchInquiry,
    cacBatchSettle,
    cacGiftBalance,
    cacGiftSale,
    cacGiftActivation,
    cacGiftReturn,
    cacGiftReload,
    cacGiftVoidActivation,
    cacGiftVoidReturn,
    cacGiftVoidReload,
    cacGiftVoidSale,
    cacGetPrepaidStripe,
    cacGetSignature,
};

enum TvtProcessor : std::uint8_t { prNone, prWorldPay, prRemitra, prOther };
enum TvtGiftProcessor : std::uint8_t { gpNone, gpWorldPay, gpRemitra };
enum TvtConnectionType : std::uint8_t { cpNone, cpMercuryDirect, cpNETePay };
enum TvtCardServerType : std::uint8_t { stLive, stTest, stTestStandIn };
enum TvtTokenType : std::uint8_t { ttNone, ttMercury, ttDatacap };
enum TvtMIDType : std::uint8_t { mitUnknown, mitInStore, mitPhoneOrder, mitInternet, mitGiftCard };
enum TvtFrequencyType : std::uint8_t { frtOneTime, frtRecurring };

// cacGiftBalance .. cacGiftVoidSale.
bool isGiftAction(TCCActionCode code);

// The token type the card service runs with; ttNone while there is no
// service. HaveToken reads it, since a transaction holds no reference to the
// service.
TvtTokenType currentCardTokenType();

// One card request and its answer: the caller fills the request fields and
// the action code, the card service sends it and writes the response fields.
// The texts are the workstation's 8-bit texts except LastFourCheck.
class TCardTransaction
{
public:
    TCardTransaction();
    virtual ~TCardTransaction();
    TCardTransaction(const TCardTransaction&) = delete;
    TCardTransaction& operator=(const TCardTransaction&) = delete;

    // Copies every field, the log's lines included.
    void Assign(const TCardTransaction& aTrans);
    // Empties the transaction for reuse; PromptForGratuity and EMVResetCount
    // keep their values, and MIDType becomes mitInStore.
    void Clear();

    // True when the raw result is not one character, or is one of D G I M X Y 0.
    bool IsAVSResponseGood() const;
    // True when the raw result is not one character, or is "M".
    bool IsCVVResponseGood() const;

    QString GetTransactionType() const;
    QString GetActionCodeName() const;
    QString GetActionCodeDescription() const;
    bool GetHaveToken() const;
    bool GetHaveCardNumber() const;
    QString GetAVSResponse() const;
    QString GetCVVResponse() const;
    // A count still unset (-1) becomes 2 on reading.
    int GetEMVResetCount();
    // "OneTime", "Recurring".
    QString GetFrequencyName() const;

    // Read-only computed properties.
    QString TransactionType() const { return GetTransactionType(); }
    QString ActionCodeName() const { return GetActionCodeName(); }
    QString ActionCodeDescription() const { return GetActionCodeDescription(); }
    bool HaveToken() const { return GetHaveToken(); }
    bool HaveCardNumber() const { return GetHaveCardNumber(); }

    int TRID() const { return FTRID; }
    void setTRID(int value) { FTRID = value; }
    QString CardNumber() const { return FCardNumber; }
    void SetCardNumber(const QString& value) { FCardNumber = value; }
    QString ExpirationDate() const { return FExpDate; }
    // Keeps only the digits.
    void SetExpirationDate(const QString& value);
    bool ForceDuplicate() const { return FForceDuplicate; }
    void setForceDuplicate(bool value) { FForceDuplicate = value; }
    QString InvoiceNumber() const { return FInvoiceNumber; }
    void setInvoiceNumber(const QString& value) { FInvoiceNumber = value; }
    QString CardName() const { return FCardName; }
    void setCardName(const QString& value) { FCardName = value; }
    QString Track2() const { return FTrack2; }
    void setTrack2(const QString& value) { FTrack2 = value; }
    TCCActionCode ActionCode() const { return FActionCode; }
    void setActionCode(TCCActionCode value) { FActionCode = value; }
    QString Cashier() const { return FCashier; }
    void setCashier(const QString& value) { FCashier = value; }
    QString Issuer() const { return FCardIssuer; }
    void setIssuer(const QString& value) { FCardIssuer = value; }
    bool CardSwiped() const { return FCardSwiped; }
    // True also marks the card present; False leaves CardPresent alone.
    void SetCardSwiped(bool value);
    bool CardPresent() const { return FCardPresent; }
    void setCardPresent(bool value) { FCardPresent = value; }
    Money TaxAmount() const { return FTaxAmount; }
    void setTaxAmount(Money value) { FTaxAmount = value; }
    bool TaxExempt() const { return FTaxExempt; }
    void setTaxExempt(bool value) { FTaxExempt = value; }
    Money PurchaseAmount() const { return FPurchaseAmount; }
    void setPurchaseAmount(Money value) { FPurchaseAmount = value; }
    Money OriginalAuthorizedAmount() const { return FOriginalAuthorizedAmount; }
    void setOriginalAuthorizedAmount(Money value) { FOriginalAuthorizedAmount = value; }
    Money BalanceAmount() const { return FBalanceAmount; }
    void setBalanceAmount(Money value) { FBalanceAmount = value; }
    QString CardStreet() const { return FCardStreet; }
    void setCardStreet(const QString& value) { FCardStreet = value; }
    QString CardPostalCode() const { return FCardPostalCode; }
    void setCardPostalCode(const QString& value) { FCardPostalCode = value; }
    QString CardCVV() const { return FCardCVV; }
    void setCardCVV(const QString& value) { FCardCVV = value; }
    QString AuthorizationCode() const { return FAuthCode; }
    void setAuthorizationCode(const QString& value) { FAuthCode = value; }
    QString CustomerCode() const { return FCustomerCode; }
    void setCustomerCode(const QString& value) { FCustomerCode = value; }
    QString ResponseXML() const { return FResponseXML; }
    void setResponseXML(const QString& value) { FResponseXML = value; }
    QString CardReceipt() const { return FPrintData; }
    void setCardReceipt(const QString& value) { FPrintData = value; }
    bool ResponseGood() const { return FResponseGood; }
    void setResponseGood(bool value) { FResponseGood = value; }
    QString ResponseMessage() const { return FResponseMessage; }
    void setResponseMessage(const QString& value) { FResponseMessage = value; }
    QString RequestResult() const { return FRequestResult; }
    void setRequestResult(const QString& value) { FRequestResult = value; }
    // Read explained; written raw.
    QString AVSResponse() const { return GetAVSResponse(); }
    void setAVSResponse(const QString& value) { FAVSResponse = value; }
    QString CVVResponse() const { return GetCVVResponse(); }
    void setCVVResponse(const QString& value) { FCVVResponse = value; }
    QString AcqReferenceNumber() const { return FAcqReferenceNumber; }
    void setAcqReferenceNumber(const QString& value) { FAcqReferenceNumber = value; }
    QString ReferenceNumber() const { return FReferenceNumber; }
    void setReferenceNumber(const QString& value) { FReferenceNumber = value; }
    // The transaction's own list; nothing in the card layer adds to it.
    QStringList& Log() { return FLog; }
    const QStringList& Log() const { return FLog; }
    Money GratuityAmount() const { return FGratuityAmount; }
    void setGratuityAmount(Money value) { FGratuityAmount = value; }
    QString MerchantNumber() const { return FMerchantNumber; }
    void setMerchantNumber(const QString& value) { FMerchantNumber = value; }
    TvtMIDType MIDType() const { return FMIDType; }
    void setMIDType(TvtMIDType value) { FMIDType = value; }
    int Points() const { return FPoints; }
    void setPoints(int value) { FPoints = value; }
    int Units() const { return FUnits; }
    void setUnits(int value) { FUnits = value; }
    int PromoID() const { return FPromoID; }
    void setPromoID(int value) { FPromoID = value; }
    Money Price() const { return FPrice; }
    void setPrice(Money value) { FPrice = value; }
    int PointsBalance() const { return FPointsBalance; }
    void setPointsBalance(int value) { FPointsBalance = value; }
    TvtFrequencyType Frequency() const { return FFrequency; }
    void setFrequency(TvtFrequencyType value) { FFrequency = value; }
    QString Token() const { return FToken; }
    void setToken(const QString& value) { FToken = value; }
    QString ProcessData() const { return FProcessData; }
    void setProcessData(const QString& value) { FProcessData = value; }
    Money AuthorizedAmount() const { return FAuthorizedAmount; }
    void setAuthorizedAmount(Money value) { FAuthorizedAmount = value; }
    bool PromptForNumber() const { return FPromptForNumber; }
    void setPromptForNumber(bool value) { FPromptForNumber = value; }
    QString LastFourCheck() const { return FLastFourCheck; }
    void setLastFourCheck(const QString& value) { FLastFourCheck = value; }
    bool PromptForGratuity() const { return FPromptForGratuity; }
    void setPromptForGratuity(bool value) { FPromptForGratuity = value; }
    int EMVResetCount() { return GetEMVResetCount(); }
    void setEMVResetCount(int value) { FEMVResetCount = value; }
    // What failed after the processor approved the transaction (its row not
    // saved, the pad not reset); the approval stands. Empty when nothing did.
    QString laterFailure() const { return m_laterFailure; }
    void setLaterFailure(const QString& value) { m_laterFailure = value; }

private:
    int FTRID = 0;
    QString FCardNumber;
    QString FExpDate;
    bool FForceDuplicate = false;
    QString FInvoiceNumber;
    QString FCardName;
    QString FTrack2;
    TCCActionCode FActionCode = cacNone;
    QString FCashier;
    QString FCardIssuer;
    bool FCardSwiped = false;
    bool FCardPresent = false;
    Money FTaxAmount;
    bool FTaxExempt = false;
    Money FPurchaseAmount;
    Money FOriginalAuthorizedAmount;
    Money FBalanceAmount;
    QString FCardStreet;
    QString FCardPostalCode;
    QString FCardCVV;
    QString FAuthCode;
    QString FCustomerCode;
    QString FResponseXML;
    QString FPrintData;
    bool FResponseGood = false;
    QString FResponseMessage;
    QString FRequestResult;
    QString FAVSResponse;
    QString FCVVResponse;
    QString FAcqReferenceNumber;
    QString FReferenceNumber;
    QStringList FLog;
    Money FGratuityAmount;
    QString FMerchantNumber;
    TvtMIDType FMIDType = mitUnknown;
    int FPoints = 0;
    int FUnits = 0;
    int FPromoID = 0;
    Money FPrice;
    int FPointsBalance = 0;
    QString FServerResponse;
    QString FServerGetFilePath;
    std::int64_t FRecFileSize = 0;
    std::int64_t FCountSoFar = 0;
    TvtFrequencyType FFrequency = frtOneTime;
    QString FToken;
    QString FProcessData;
    Money FAuthorizedAmount;
    bool FPromptForNumber = false;
    QString FLastFourCheck;
    bool FPromptForGratuity = false;
    int FEMVResetCount = -1;
    QString m_laterFailure;
};

// "TRUE" or "FALSE", as the transaction dump writes Booleans.
QString BoolToText(bool value);

// Appends the dump of the transaction to lines: headed "REQUEST
// **************" when lines is empty, else by a blank line and "REPONSE
// **************". The card number shows only its last four digits, and the
// track data and the token are left out, so an audit file never holds what
// would charge the card again.
void DumpTransaction(const TCardTransaction& aTrans, QStringList& lines);

// The card number with every character but the last four shown as "X"; a
// number of four characters or fewer is masked whole.
QString maskedCardNumber(const QString& number);
