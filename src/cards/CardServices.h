#pragma once

#include "cardcontrols/CardControls.h"
#include "cards/CardDeviceList.h"
#include "cards/CardTransaction.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <stdexcept>

// Raised by the card service for what it cannot go on with: a device
// list that announces what it lacks, a count that is not a whole number,
// and a second or direct construction.
class Database;
class TformProcessCard;
class QLibrary;

class CardServiceError : public std::runtime_error
{
public:
    explicit CardServiceError(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// Which control a request goes to.
enum class CardControlChoice {
    Swipe = 0,
    Emv = 1,
    // The EMV control when the current transaction uses it, else the swipe control.
    ByTransaction = 2,
};

// The kind of request the gift-card library is asked for, as it takes it.
using GiftRequestType = std::int32_t;

// The suite's card-payment engine: one per program, reached only through
// CardService(). It drives the swipe and EMV controls, keeps the card
// configuration, the request being built and the last answer, and the device
// and processor lists. Refusals and failed requests are reported in the
// transaction; errors of the controls reach the caller.
class TvtCardServices
{
public:
    // Succeeds only inside CardService(); anywhere else it raises
    // CardServiceError.
    TvtCardServices();
    virtual ~TvtCardServices();
    TvtCardServices(const TvtCardServices&) = delete;
    TvtCardServices& operator=(const TvtCardServices&) = delete;

    static TvtCardServices* CardService();

    // Where the controls come from; the workstation's settings unless set.
    // Frees the controls made by the factory it replaces.
    void setControlFactory(std::unique_ptr<CardControlFactory> factory);

    // Reads both device lists and selects PDCDeviceName and EMVDeviceName;
    // sets up a swipe device used without an EMV device. False only when the
    // controls cannot be made; sMessage tells the outcome.
    bool InitializeDevices(QString& sMessage);
    // Refills both lists, each headed by the "None" entry; without boShowAll
    // only the supported readers are listed. A device answer that lacks what
    // it announces raises CardServiceError (the entries read so far stay).
    bool GetDevicesLists(bool boShowAll);
    static bool IsSupportedDevice(const QString& sDescription);
    // Adds Mercury and Vital while the list is empty.
    void PrepareProcessorList();
    // Frees the controls; the next request makes them again.
    void FreeDSIClient();
    // Makes the controls that are missing; true when both exist.
    bool EnsureDSIClients();
    // The gateway of every request. Control errors pass to the caller.
    QString SendXmlRequest(const QString& sRequest, CardControlChoice choice);

    // The server's address (ServerList with the EMV control), or the failed
    // look-up's "CmdStatus: TextResponse (DSIXReturnCode)".
    QString GetServerIP();
    // Points the swipe control at the server for a transaction type; true
    // when the control took it. A look-up that fails is never kept as the
    // server list: the list stays empty and is looked up again next time.
    bool SetServerIP(const QString& sTransType);
    // Whether the stored servers answer a ping. A count that is not a whole
    // number raises CardServiceError.
    bool IsServerOnLine();
    // Forgets the server's version values; the next read asks again.
    void ClearServerInfo();

    // Appends "<tag>value</tag>" to the request, the value escaped once; an
    // empty value writes the empty element, or nothing with skipEmpty.
    void AddXmlElement(const QString& sTag, const QString& sValue, bool skipEmpty = false);
    // The text between the first element "<tag>" (exact case) and the first
    // "</tag>" after it; empty when either is missing. Comments and CDATA
    // sections are no elements: a tag inside one is passed over, and in a
    // value a comment reads as nothing and a CDATA section as its content.
    // Text faults elsewhere (a bare "&" or "<") do not stop the lookup. An
    // empty xml means the last answer.
    QString GetXmlTagValue(const QString& sTag, const QString& sXml = QString()) const;
    // The same lookup in the given text alone.
    static QString tagValueIn(const QString& sTag, const QString& sXml);
    // The receipt text of the last answer.
    QString GetReceiptPrintData() const;

    // Requests and answers of transactions.
    QString GetTranCode(const QString& sWord) const;
    // "yymmddhhnn" of the workstation's clock.
    static QString NewCustomerCode();
    // Builds, sends and reads one transaction request; the outcome is left in
    // the transaction. An action without a request of its own fails with
    // "Invalid Transaction Type" and sends nothing.
    void BuildAndSendTransaction(TCardTransaction& aTrans);
    // Reads the last answer into the transaction; true when approved. An
    // answer without a readable status fails with RequestResult "Failed". An
    // approval stays one whatever its amounts: an authorised amount below
    // nothing or above what was asked is told apart (noteAfterApproval).
    bool ParseTransactionResponse(TCardTransaction& aTrans);
    // Decides whether the transaction goes through the EMV control.
    void DecideUseEMVX(TCardTransaction& aTrans);

    // The EMV pad: reset around EMV transactions (true without an EMV
    // device) and the parameter download.
    bool EMVResetPad();
    bool EMVParamDownload();
    // The pad reset's element line, written also for an empty value.
    static void AddElementToList(const QString& sTag, const QString& sValue, QStringList& lines);

    // The per-transaction audit file, while DoCardTransAudit is on: the dump
    // before the request and after the answer, saved as "<n>-CT-Audit.txt" in
    // the application-data folder under a number no earlier file holds. A file
    // that cannot be written is passed over (the user is told once per run).
    void BeginCardTransAudit(const TCardTransaction& aTrans);
    void EndCardTransAudit(const TCardTransaction& aTrans);

    // The entry of every card transaction (CardServicesProcess.cpp): checks
    // and completes it, then runs it in the card dialog. True when it was
    // handed to the dialog; the outcome is in the transaction. Every failure
    // leaves ResponseGood False and RequestResult "Failed".
    bool ProcessCardTransaction(TCardTransaction& aCardTransaction);
    // Asks the swipe control to end its running request.
    void CancelRequest();
    // Sends the transaction's request (a refused void once more without its
    // process data) and saves the outcome.
    void ExecuteCardRequest(TCardTransaction& aTrans);
    // Writes the transaction's row of the card-transaction table, when there
    // is one. The row never holds the card number beyond its last four
    // digits; it keeps the processor's token, by which later requests name
    // the card (capture, tip adjust, void).
    void SaveTransaction(TCardTransaction& aTrans);
    // Settles the batch of every merchant number of the transaction (numbers
    // joined by "."), saving the transaction's row after each; the row names
    // the merchant just settled. No number at all fails the transaction.
    void BatchAllMerchants(TCardTransaction& t);
    // The summary and, when the processor holds items, the close for the
    // transaction's merchant number; the outcome is left in the transaction.
    void SendBatchRequest(TCardTransaction& t);
    // Reads a gift card's number with a stripe read: "M" when the user chose
    // to type it, empty on failure (the answer list then holds the reason).
    QString GetGiftNumberFromCard();
    // One gift request through the suite's gift-card library, loaded from
    // giftCardLibraryFolder() for this request alone; the outcome is left in
    // the transaction and saved. True when approved. A library that cannot be
    // loaded, or gives no answer, fails the transaction; a void return is refused.
    bool ProcessAdaptGiftCard(TCardTransaction& transaction);
    // The request kind the library takes for a gift action; -1 for any other.
    static GiftRequestType giftRequestType(TCCActionCode action);
    // The value of key in a flat JSON text: a quoted value with its escapes
    // read, or a bare value trimmed; empty when the key or its value is missing
    // or cut short.
    static QString GetJsonValue(const QString& key, const QString& json);
    // Where the gift-card library is loaded from: the program's folder unless set.
    QString giftCardLibraryFolder() const;
    void setGiftCardLibraryFolder(const QString& folder) { m_giftCardLibraryFolder = folder; }
    // Shows the dimmed screen and the card dialog for the transaction and
    // returns when both are gone.
    void ShowProcessForm(TCardTransaction& t);
    // The dialog timer's event: runs the request. An error raised on the way
    // fails the transaction with its message and leaves Cancel to close the
    // dialog; what fails after an approval leaves the approval standing and
    // is told apart (laterFailure, the user, the audit trail).
    void ProcessFormTimer();
    // The dialog while one is open.
    TformProcessCard* ProcessForm() const;

    // Configuration.
    QString InStoreNumber() const { return FInStoreNumber; }
    void setInStoreNumber(const QString& value) { FInStoreNumber = value; }
    QString MOTONumber() const { return FMOTONumber; }
    void setMOTONumber(const QString& value) { FMOTONumber = value; }
    QString InternetNumber() const { return FInternetNumber; }
    void setInternetNumber(const QString& value) { FInternetNumber = value; }
    QString GiftNumber() const { return FGiftNumber; }
    void setGiftNumber(const QString& value) { FGiftNumber = value; }
    QString LaneID() const { return FLaneID; }
    void setLaneID(const QString& value) { FLaneID = value; }
    QString ComPort() const { return FComPort; }
    void setComPort(const QString& value) { FComPort = value; }
    QString ServerList() const { return FServerList; }
    void setServerList(const QString& value) { FServerList = value; }
    QString GiftServerList() const { return FGiftServerList; }
    void setGiftServerList(const QString& value) { FGiftServerList = value; }
    TvtConnectionType ConnectionType() const { return FConnectionType; }
    void setConnectionType(TvtConnectionType value) { FConnectionType = value; }
    TvtTokenType TokenType() const { return FTokenType; }
    void setTokenType(TvtTokenType value) { FTokenType = value; }
    TvtCardServerType CardServerType() const { return FServerType; }
    // With the direct connection, also sets the processor's host lists.
    void SetCardServerType(TvtCardServerType value);
    TvtProcessor Processor() const { return FProcessor; }
    // Sets the connection and token type the processor uses.
    void SetProcessor(TvtProcessor value);
    TvtGiftProcessor GiftProcessor() const { return FGiftProcessor; }
    void setGiftProcessor(TvtGiftProcessor value) { FGiftProcessor = value; }
    QString PDCDeviceName() const { return FPDCDeviceName; }
    void setPDCDeviceName(const QString& value) { FPDCDeviceName = value; }
    QString EMVDeviceName() const { return FEMVDeviceName; }
    void setEMVDeviceName(const QString& value) { FEMVDeviceName = value; }
    int ShowDialogs() const { return FShowDialogs; }
    void setShowDialogs(int value) { FShowDialogs = value; }
    bool BigButtonMode() const { return FBigButtonMode; }
    void setBigButtonMode(bool value) { FBigButtonMode = value; }
    bool UseEMVXThisTrans() const { return FUseEMVXThisTrans; }
    // The program's name and version followed by " EMVX" or " PDCX".
    QString GetSoftwareVersion() const;
    QString SoftwareVersion() const { return GetSoftwareVersion(); }
    void setSoftwareVersion(const QString& value) { FSoftwareVersion = value; }
    bool CanDoTips() const { return FAllowTips; }
    void setCanDoTips(bool value) { FAllowTips = value; }
    QString TerminalID() const { return FTerminalID; }
    void setTerminalID(const QString& value) { FTerminalID = value; }
    bool TestMode() const { return FTestMode; }
    void setTestMode(bool value) { FTestMode = value; }
    int EMVDefaultResetCount() const { return FEMVDefaultResetCount; }
    void setEMVDefaultResetCount(int value) { FEMVDefaultResetCount = value; }
    bool DoCardTransAudit() const { return FDoCardTransAudit; }
    void setDoCardTransAudit(bool value) { FDoCardTransAudit = value; }
    bool AskOKAmount() const { return FAskOKAmount; }
    void setAskOKAmount(bool value) { FAskOKAmount = value; }
    // The data database holding the table "CardTransaction"; none by default.
    const Database* TransTable() const { return FTransTable; }
    void SetTransTable(const Database* value) { FTransTable = value; }

    // Lists and answers.
    const QStringList& XMLResponse() const { return FXMLResponse; }
    // The request last built, one line per entry.
    const QStringList& xmlRequest() const { return FXMLRequest; }
    TvtCardDeviceList& PDCDeviceList() { return FPDCDeviceList; }
    TvtCardDeviceList& EMVDeviceList() { return FEMVDeviceList; }
    TvtCardProcessorList& ProcessorList() { return FProcessorList; }
    // The server's version values, asked once.
    QString NETePayVersion();
    QString NETePayProcessor();
    QString NETePayName();
    QString NETePayType();

    // Computed.
    // TextResponse of the last answer.
    QString ResponseMessage() const { return GetXmlTagValue(QStringLiteral("TextResponse")); }
    bool GetCanDoBarTabs();
    bool CanDoBarTabs() { return GetCanDoBarTabs(); }
    // True unless the EMV device's identifier is exactly "NONE".
    bool GetHaveEMVDevice() const { return FEMVSecureDeviceID != kNoDevice; }
    bool HaveEMVDevice() const { return GetHaveEMVDevice(); }
    // The EMV device's identifier when the transaction uses the EMV control, else the swipe device's.
    QString GetSecureDeviceID() const;

    static const QString kNoDevice;

private:
    void RequestServerVersion();
    void readDevices(const QString& answer, TvtCardDeviceList& list, bool swipe, bool boShowAll);
    void setAnswer(const QString& answer);
    bool lookUpServerIP(QString& address);
    void addLine(const QString& line) { FXMLRequest << line; }
    // The request's lines, each followed by CR LF.
    QString requestText() const;

    // The elements of each action, after the common ones (CardServicesFields.cpp).
    using ActionFields = void (TvtCardServices::*)(TCardTransaction&);
    // The builder of an action; null for the actions without a request of their own.
    static ActionFields fieldsOf(TCCActionCode action);
    bool addActionFields(TCardTransaction& aTrans);
    void AddSaleFields(TCardTransaction& aTrans);
    void AddReturnFields(TCardTransaction& aTrans);
    void AddVoidSaleFields(TCardTransaction& aTrans);
    void AddVoidReturnFields(TCardTransaction& aTrans);
    void AddPreAuthCaptureFields(TCardTransaction& aTrans);
    void AddGratuityAdjustFields(TCardTransaction& aTrans);
    void AddPurchaseAdjustFields(TCardTransaction& aTrans);
    void AddAuthOnlyFields(TCardTransaction& aTrans);
    void AddZeroAuthFields(TCardTransaction& aTrans);
    void AddPrePaidStripeFields(TCardTransaction& aTrans);
    void addNoFields(TCardTransaction& aTrans);
    void AddGiftBalanceFields(TCardTransaction& aTrans);
    void AddGiftSaleFields(TCardTransaction& aTrans);
    void AddGiftActivationFields(TCardTransaction& aTrans);
    void AddGiftReturnFields(TCardTransaction& aTrans);
    void AddGiftReloadFields(TCardTransaction& aTrans);
    void AddGiftVoidActivationFields(TCardTransaction& aTrans);
    void AddGiftVoidSaleFields(TCardTransaction& aTrans);
    void AddGiftVoidReturnFields(TCardTransaction& aTrans);
    void AddGiftVoidReloadFields(TCardTransaction& aTrans);
    enum class GiftReference { Invoice, Reference };
    enum class GiftAuthCode { None, Sent };
    // The gift requests' amount, reference and (for voids) authorisation.
    void addGiftAmountFields(TCardTransaction& aTrans, GiftReference reference, GiftAuthCode authCode);
    // Whose load of the gift-card library a request stands on.
    enum class GiftLibraryLoad { Failed, Ours, Borrowed };
    // Loads the library and starts it; Failed (the transaction failed) when
    // it cannot be loaded. Stopping unloads it when the load was ours.
    GiftLibraryLoad StartGiftCardLibrary(QLibrary& library, TCardTransaction& t);
    void StopGiftCardLibrary(QLibrary& library, TCardTransaction& t, GiftLibraryLoad load);
    // The batch requests' lines up to OperatorID.
    void addBatchHead(const TCardTransaction& t);
    void addFrequency(const TCardTransaction& aTrans);
    // RecordNo: the token held, else a request for one.
    void addRecordRequest(const TCardTransaction& aTrans);
    void addDuplicate(const TCardTransaction& aTrans);
    // A customer code made now when the transaction has none; it stays there.
    void addCustomerCode(TCardTransaction& aTrans, bool skipEmpty);
    // Saves the row; when that fails after an approval, the approval stands
    // and the failure is kept apart (keepApproval). Before one, it raises.
    void saveOutcome(TCardTransaction& t);
    // The processor approved t, then something failed (what, the error): the
    // approval, its code and amounts stay; the failure goes to t's
    // laterFailure and the audit trail, and the user is told when the
    // request ends.
    void keepApproval(TCardTransaction& t, const QString& what, const std::exception& error);
    // Something the user has to know of an approved transaction: kept in t's
    // laterFailure, shown when the request ends, and written to the audit
    // trail.
    void noteAfterApproval(TCardTransaction& t, const QString& text);

    std::unique_ptr<CardControlFactory> m_factory;

    QString FInStoreNumber;
    QString FMOTONumber;
    QString FInternetNumber;
    QString FGiftNumber;
    QString FLaneID;
    QString FComPort;
    QString FServerList;
    QString FGiftServerList;
    int FXMLFileCount = 0;
    TvtConnectionType FConnectionType = cpNone;
    TvtTokenType FTokenType = ttNone;
    TvtCardServerType FServerType = stLive;
    QStringList FXMLRequest;
    QStringList FXMLResponse;
    QString FPadType;
    QString FPDCSecureDeviceID;
    QString FPDCDeviceName;
    QString FEMVSecureDeviceID;
    QString FEMVDeviceName;
    std::unique_ptr<SwipeCardControl> FdsiPDCX;
    std::unique_ptr<EmvCardControl> FdsiEMVX;
    int FShowDialogs = 1;
    TvtCardDeviceList FPDCDeviceList;
    TvtCardDeviceList FEMVDeviceList;
    TvtCardProcessorList FProcessorList;
    QString FLastTransType;
    QString FNETePayVersion;
    QString FNETePayProcessor;
    QString FNETePayName;
    QString FNETePayType;
    QString FSaveGiftNumber;
    bool FBigButtonMode = false;
    bool FUseEMVXThisTrans = false;
    QString FSoftwareVersion;
    bool FAllowTips = false;
    QString FTerminalID;
    TvtProcessor FProcessor = prNone;
    TvtGiftProcessor FGiftProcessor = gpNone;
    bool FTestMode = false;
    int FEMVDefaultResetCount = -1;
    bool FDoCardTransAudit = false;
    std::unique_ptr<QStringList> FCardTransAudit;
    const Database* FTransTable = nullptr;
    QPointer<TformProcessCard> FProcessForm;
    // The audit files could not be written once this run: not told again.
    bool m_auditFailureShown = false;
    bool FAskOKAmount = true;
    QString m_giftCardLibraryFolder;
};

// The one card service, created on first use.
TvtCardServices* CardService();
