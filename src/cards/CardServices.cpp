/*
 * Implements the single card-service object, which drives the swipe and EMV card controls with XML
 * requests and reads their answers line by line. CardService() makes the one instance on first
 * use, lowering a guard so only that path can run the constructor; a static object deletes it when
 * the program ends. A request is built line by line with AddXmlElement and sent through
 * SendXmlRequest or a direct control call. setAnswer splits the answer into FXMLResponse, and
 * GetXmlTagValue and tagValueIn read elements from it while passing over comments, CDATA and other
 * markup. The controls come from a factory and are made on demand by EnsureDSIClients; they are
 * dropped whenever the factory is replaced.
 */
#include "cards/CardServices.h"

#include "cards/CardServicesInternal.h"
#include "cards/CardServicesText.h"
#include "db/Clock.h"

#include <QDateTime>

namespace
{

// Set only inside CardService(). The destructor clears it when it points to the object being
// deleted.
TvtCardServices* g_instance = nullptr;
// True except while CardService() constructs the instance.
bool g_creationGuard = true;

// Frees the instance when the program ends.
struct Finalization {
    // Runs during static destruction. The instance's destructor then frees both controls and
    // resets g_instance.
    ~Finalization() { delete g_instance; }
} g_finalization;

// Answers are compared against these exactly, case included, so a status of "SUCCESS" does not
// count as success.
const QString kSuccess = QStringLiteral("Success");
const QString kCmdStatus = QStringLiteral("CmdStatus");
const QString kTextResponse = QStringLiteral("TextResponse");
const QString kReturnCode = QStringLiteral("DSIXReturnCode");
const QString kUserTrace = QStringLiteral("Vantrel Card Service");
const QString kSequenceNo = QStringLiteral("0010010010");
// The one-character password and trace text every swipe-control call carries.
const QString kControlPassword = QStringLiteral("1");

// The direct connection's hosts: a primary and a backup per list.
const QString kLiveCreditHosts = QStringLiteral("credit1.cardhost.invalid;credit2.cardhost.invalid");
const QString kLiveGiftHosts = QStringLiteral("gift1.cardhost.invalid;gift2.cardhost.invalid");
const QString kTestCreditHosts = QStringLiteral("credit1.test.cardhost.invalid;credit2.test.cardhost.invalid");
const QString kTestGiftHosts = QStringLiteral("gift1.test.cardhost.invalid;gift2.test.cardhost.invalid");
const QString kTestStandInHost = QStringLiteral("standin.test.cardhost.invalid");

// IsSupportedDevice compares against these without regard to case. readDevices keeps only these
// devices unless every device is asked for.
const QStringList kSupportedDevices
    = { QStringLiteral("IDTech MSR Encrypted"), QStringLiteral("Verifone Vx805 PIN pad running XPI with Contactless"),
          QStringLiteral("Verifone Vx805 Pinpad running XPI with Mercury E2E Encryption"),
          QStringLiteral("Verifone Vx805 XPI - Mercury"), QStringLiteral("Verifone Vx805 XPI - TSYS") };

// Delphi's StrToInt message, which the screens have always shown.
int wholeNumber(const QString& text)
{
    bool ok = false;
    // Blanks around the number are allowed, so " 12 " gives 12. An empty text or "12a" throws
    // CardServiceError quoting the text as given.
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw CardServiceError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

QString tipBlock()
{
    // Lines end in a lone CR, like the rest of the receipt text built here. GetReceiptPrintData
    // puts this block in place of the TOTAL line when tips are allowed.
    return QStringLiteral("\r\r\rTIP: ___________________________\r\r\rTOTAL: _________________________\r");
}

QString receiptDateTime()
{
    const QDateTime now = appClock().now();
    const QTime time = now.time();
    // Hours 0 and 12 both show as 12, so hour 0 prints "12 am", hour 12 prints "12 pm" and hour 13
    // prints "1 pm".
    const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    // Month, day and minute are padded to two digits and the year to four; the hour is not padded.
    // For example, month 3, day 7 at 21:05 gives "03-07-…" followed by "9:05 pm".
    return QStringLiteral("%1-%2-%3 %4:%5 %6")
        .arg(now.date().month(), 2, 10, QChar(u'0'))
        .arg(now.date().day(), 2, 10, QChar(u'0'))
        .arg(now.date().year(), 4, 10, QChar(u'0'))
        .arg(hour12)
        .arg(time.minute(), 2, 10, QChar(u'0'))
        .arg(time.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}

// Markup that holds no elements. An answer is read by its elements alone,
// so a comment or a CDATA section quoting one is passed over.
enum class Markup { None, Comment, CData, Instruction, Declaration };
// contentStart and contentEnd bound the text between the opening and the closing. tagValueIn uses
// them to take a CDATA section's content.
struct MarkupSpan {
    Markup kind = Markup::None;
    // Where the text after it starts: `at` for no such markup, -1 when it is
    // never closed.
    qsizetype end = 0;
    qsizetype contentStart = 0;
    qsizetype contentEnd = 0;
};

MarkupSpan markupAt(QStringView xml, qsizetype at)
{
    struct Kind {
        Markup kind;
        QStringView open;
        QStringView close;
    };
    // The longer openings first: "<!--" and "<![CDATA[" begin with "<!".
    static constexpr Kind kKinds[] = {
        { Markup::Comment, u"<!--", u"-->" },
        { Markup::CData, u"<![CDATA[", u"]]>" },
        { Markup::Instruction, u"<?", u"?>" },
        { Markup::Declaration, u"<!", u">" },
    };
    // The openings are tried in table order, and the first one that matches at `at` decides the
    // kind.
    const QStringView rest = xml.mid(at);
    for (const Kind& k : kKinds) {
        if (!rest.startsWith(k.open))
            continue;
        const qsizetype contentStart = at + k.open.size();
        const qsizetype close = xml.indexOf(k.close, contentStart);
        // An unclosed comment or CDATA hides everything after it, so end -1 tells callers to stop
        // searching. An unclosed instruction or declaration is treated as ordinary text instead.
        const bool hidesTheRest = k.kind == Markup::Comment || k.kind == Markup::CData;
        if (close < 0 && hidesTheRest)
            return { k.kind, -1, contentStart, contentStart };
        // A stray "<!" or "<?" in a device's text is text.
        if (close < 0)
            break;
        // For example, "<!--x-->" at 0 gives end 8, just past "-->", with content 4 to 5, which is
        // the "x".
        return { k.kind, close + k.close.size(), contentStart, close };
    }
    // An end equal to `at` tells the caller that nothing here was skipped.
    return { Markup::None, at, at, at };
}

} // namespace

// The placeholder secure-device ID. InitializeDevices also compares upper-cased pad types and IDs
// against it.
const QString TvtCardServices::kNoDevice = QStringLiteral("NONE");

// Keeps the QString message alongside the narrow copy that std::runtime_error holds, so what() and
// the QString text agree.
CardServiceError::CardServiceError(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

TvtTokenType currentCardTokenType()
{
    // Never creates the instance: before CardService() has run, the token type is ttNone.
    return g_instance ? g_instance->TokenType() : ttNone;
}

TvtCardServices* CardService()
{
    if (g_instance)
        return g_instance;
    // The guard is lowered only while the constructor runs and is raised again whether it returns
    // or throws. A construction from anywhere else therefore finds the guard up and is refused.
    g_creationGuard = false;
    try {
        g_instance = new TvtCardServices();
    } catch (...) {
        g_creationGuard = true;
        throw;
    }
    g_creationGuard = true;
    return g_instance;
}

TvtCardServices* TvtCardServices::CardService()
{
    return ::CardService();
}

TvtCardServices::TvtCardServices()
{
    // Together the two checks allow a construction only from CardService(), and only while no
    // instance exists.
    if (g_instance)
        throw CardServiceError(QStringLiteral("TvtCardServices class is already initialized."));
    if (g_creationGuard)
        throw CardServiceError(QStringLiteral("Call the CardService function to reference this class."));
    FPDCSecureDeviceID = kNoDevice;
    FEMVSecureDeviceID = kNoDevice;
    PrepareProcessorList();
    // setControlFactory replaces this factory later, and EnsureDSIClients builds the controls from
    // whichever factory is current.
    m_factory = workstationCardControlFactory();
}

TvtCardServices::~TvtCardServices()
{
    // g_instance is cleared only when it points to this object.
    FreeDSIClient();
    if (g_instance == this)
        g_instance = nullptr;
}

void TvtCardServices::setControlFactory(std::unique_ptr<CardControlFactory> factory)
{
    // Controls made by the old factory are dropped first, so the next EnsureDSIClients builds new
    // ones from the new factory. Passing null restores the workstation factory.
    FreeDSIClient();
    m_factory = factory ? std::move(factory) : workstationCardControlFactory();
}

void TvtCardServices::PrepareProcessorList()
{
    // Fills the list only once; a list that already has entries is kept as it is.
    if (FProcessorList.Count() > 0)
        return;
    // FindItemByName matches these names inside the server's provider name. The last two flags
    // mean tips allowed and bar tabs allowed, which GetCanDoBarTabs reads.
    FProcessorList.AddProcessor(QStringLiteral("Mercury"), QStringLiteral("Host"), true, true);
    FProcessorList.AddProcessor(QStringLiteral("Vital"), QStringLiteral("Terminal"), true, false);
}

void TvtCardServices::FreeDSIClient()
{
    FdsiPDCX.reset();
    FdsiEMVX.reset();
}

bool TvtCardServices::EnsureDSIClients()
{
    // Each control is made only if it is missing, and the timeouts are set only when the swipe
    // control is created. A failed swipe control still lets the EMV control be tried, while a
    // failed EMV control returns false at once.
    bool result = true;
    if (!FdsiPDCX) {
        try {
            FdsiPDCX = m_factory->createSwipeControl();
            FdsiPDCX->SetResponseTimeout(60);
            FdsiPDCX->SetConnectTimeout(10);
        } catch (const std::exception&) {
            result = false;
        }
    }
    if (!FdsiEMVX) {
        try {
            FdsiEMVX = m_factory->createEmvControl();
        } catch (const std::exception&) {
            return false;
        }
    }
    return result && FdsiPDCX && FdsiEMVX;
}

QString TvtCardServices::SendXmlRequest(const QString& sRequest, CardControlChoice choice)
{
    if (!EnsureDSIClients())
        throw CardControlError(kCannotInitializeCardControls);
    // The per-transaction EMV flag overrides a Swipe choice. The swipe call passes FShowDialogs as
    // its process control and the one-character text as both the password and the trace data.
    if (FUseEMVXThisTrans || choice == CardControlChoice::Emv)
        return FdsiEMVX->ProcessTransaction(sRequest);
    return FdsiPDCX->ProcessTransaction(sRequest, short(FShowDialogs), kControlPassword, kControlPassword);
}

void TvtCardServices::setAnswer(const QString& answer)
{
    // Each line as the controls end it: CR LF, or a lone LF or CR.
    QString text = answer;
    // For example, "a\r\nb\rc\n" becomes "a\nb\nc\n". One trailing newline is then chopped,
    // leaving the lines a, b and c. An empty answer gives no lines rather than one empty line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    if (text.endsWith(u'\n'))
        text.chop(1);
    FXMLResponse = text.isEmpty() ? QStringList() : text.split(u'\n');
}

bool TvtCardServices::IsSupportedDevice(const QString& sDescription)
{
    return kSupportedDevices.contains(sDescription, Qt::CaseInsensitive);
}

bool TvtCardServices::GetDevicesLists(bool boShowAll)
{
    if (!EnsureDSIClients())
        return false;
    FXMLResponse.clear();
    // The answer must be split into FXMLResponse before readDevices runs, because readDevices
    // walks those lines. The joined text is used only to find the device count.
    setAnswer(FdsiPDCX->GetDevicesInfo());
    readDevices(FXMLResponse.join(QStringLiteral("\r\n")), FPDCDeviceList, true, boShowAll);
    FXMLResponse.clear();
    setAnswer(FdsiEMVX->GetDevicesInfo());
    readDevices(FXMLResponse.join(QStringLiteral("\r\n")), FEMVDeviceList, false, boShowAll);
    return true;
}

void TvtCardServices::readDevices(const QString& answer, TvtCardDeviceList& list, bool swipe, bool boShowAll)
{
    list.Clear();
    // The list is cleared before the count is read, so a missing or non-numeric count throws and
    // leaves the list empty.
    const int count = wholeNumber(tagValueIn(QStringLiteral("NumSecureDevices"), answer));
    // The placeholder entry goes first, so index 0 means no device and real devices start at index
    // 1.
    list.AddDevice(QStringLiteral("None"), QString(), kNoDevice, kNoDevice, QString());
    const QStringList& lines = FXMLResponse;
    // Every step moves forward through the answer and stops at its end, so
    // no count an answer announces makes the reading run on.
    qsizetype at = 0;
    // Steps to the line after the current one and returns it. It throws, naming the device, if the
    // answer ends first.
    const auto nextLine = [&lines, &at](int k) -> const QString& {
        if (++at >= lines.size())
            throw CardServiceError(QStringLiteral("The card device list ends inside device %1.").arg(k));
        return lines[at];
    };
    for (int k = 1; k <= count; ++k) {
        const QString n = QString::number(k);
        const QString blockStart = QStringLiteral("<SecureDevice%1>").arg(n);
        // Searches forward for a line that is exactly "<SecureDeviceN>", with no blanks around it.
        // For a swipe device the next lines must hold Description, Interface, SecureDeviceID,
        // NumPadTypes and PadType1 in that order, plus PadType2 when NumPadTypes is 2.
        while (at < lines.size() && lines[at] != blockStart)
            ++at;
        if (at >= lines.size())
            throw CardServiceError(QStringLiteral("The card device list lacks device %1.").arg(k));
        const QString description = tagValueIn(QStringLiteral("Description") + n, nextLine(k));
        const QString deviceInterface = tagValueIn(QStringLiteral("Interface") + n, nextLine(k));
        const QString id = tagValueIn(QStringLiteral("SecureDeviceID") + n, nextLine(k));
        QString padType1;
        QString padType2;
        if (swipe) {
            const int padTypes = wholeNumber(tagValueIn(QStringLiteral("NumPadTypes") + n, nextLine(k)));
            padType1 = tagValueIn(QStringLiteral("SecureDevice%1PadType1").arg(n), nextLine(k));
            if (padTypes == 2)
                padType2 = tagValueIn(QStringLiteral("SecureDevice%1PadType2").arg(n), nextLine(k));
        } else {
            ++at; // the EMV list's next search starts after the identifier
        }
        // Devices the filter drops have still been read past, so the search for the next device
        // starts after them.
        if (boShowAll || IsSupportedDevice(description))
            list.AddDevice(description, deviceInterface, id, padType1, padType2);
    }
}

bool TvtCardServices::InitializeDevices(QString& sMessage)
{
    sMessage.clear();
    // Reads both lists with boShowAll set, so a configured device name is found even when it is
    // not a supported device.
    if (!GetDevicesLists(true))
        return false;
    if (const TvtCardDevice* device = FPDCDeviceList.FindItemByName(FPDCDeviceName)) {
        FPadType = device->PadType1();
        FPDCSecureDeviceID = device->SecureDeviceID();
        sMessage = QStringLiteral("PDCX is initialized");
    } else {
        FPadType = QStringLiteral("None");
        FPDCSecureDeviceID = kNoDevice;
    }
    // An unmatched name sets pad type "None", which upper-cases to kNoDevice. Choosing the
    // placeholder entry by name gives the same result, so both cases report no PDCX device.
    if (FPadType.toUpper() == kNoDevice && FPDCSecureDeviceID.toUpper() == kNoDevice)
        sMessage = QStringLiteral("No PDCX device in use");
    const QString joint = QStringLiteral(" and ");
    if (const TvtCardDevice* device = FEMVDeviceList.FindItemByName(FEMVDeviceName)) {
        FEMVSecureDeviceID = device->SecureDeviceID();
        // Messages are joined with " and ", for example "PDCX is initialized and EMVX is
        // initialized".
        sMessage += (sMessage.isEmpty() ? QString() : joint) + QStringLiteral("EMVX is initialized");
    } else {
        FEMVSecureDeviceID = kNoDevice;
        sMessage += (sMessage.isEmpty() ? QString() : joint) + QStringLiteral("No EMVX device in use");
    }
    // The swipe device is set up only when no EMV device is found, a real swipe device is chosen
    // and both controls exist. The outcome of that setup then replaces the message built above.
    if (FEMVSecureDeviceID == kNoDevice && FPDCSecureDeviceID != kNoDevice && EnsureDSIClients()) {
        FXMLRequest.clear();
        FXMLResponse.clear();
        addLine(kAdminOpen);
        AddXmlElement(QStringLiteral("TranType"), QStringLiteral("Setup"));
        AddXmlElement(QStringLiteral("TranCode"), QStringLiteral("SecureDeviceInit"));
        AddXmlElement(QStringLiteral("PadType"), FPadType);
        AddXmlElement(QStringLiteral("SecureDevice"), FPDCSecureDeviceID);
        AddXmlElement(QStringLiteral("ComPort"), FComPort);
        addLine(kAdminClose);
        setAnswer(SendXmlRequest(requestText(), CardControlChoice::Swipe));
        const QString status = GetXmlTagValue(kCmdStatus);
        const QString code = GetXmlTagValue(kReturnCode);
        // On success the message becomes just the status. Any other status reports the text
        // response and return code, and one return code gets its own lead text.
        if (status == kSuccess)
            sMessage = status;
        else if (code == u"003327")
            sMessage = QStringLiteral("Error: MSR Device is not initialized. ") + GetXmlTagValue(kTextResponse)
                + QStringLiteral(" (") + code + u')';
        else
            sMessage = QStringLiteral("Error: ") + GetXmlTagValue(kTextResponse) + QStringLiteral(" (") + code + u')';
    }
    return true;
}

bool TvtCardServices::lookUpServerIP(QString& address)
{
    // An EMV transaction makes no look-up and hands back the server list itself as the address.
    if (FUseEMVXThisTrans) {
        address = FServerList;
        return true;
    }
    if (!EnsureDSIClients())
        throw CardControlError(kCannotInitializeCardControls);
    FXMLResponse.clear();
    setAnswer(FdsiPDCX->GetIPAddressFromHostName(FServerList, short(FShowDialogs)));
    const QString status = GetXmlTagValue(kCmdStatus);
    if (status == kSuccess) {
        address = GetXmlTagValue(QStringLiteral("IpAddress"));
        return true;
    }
    // On failure the address holds the status, the text response and the return code in the form
    // "status: text (code)", and the method returns false.
    address = status + QStringLiteral(": ") + GetXmlTagValue(kTextResponse) + QStringLiteral(" (")
        + GetXmlTagValue(kReturnCode) + u')';
    return false;
}

QString TvtCardServices::GetServerIP()
{
    // The look-up's result flag is dropped, so after a failure the returned text is the error
    // description rather than an address.
    QString address;
    lookUpServerIP(address);
    return address;
}

bool TvtCardServices::SetServerIP(const QString& sTransType)
{
    // Nothing needs configuring for an EMV transaction, and that counts as success.
    if (FUseEMVXThisTrans)
        return true;
    if (!EnsureDSIClients())
        throw CardControlError(kCannotInitializeCardControls);
    // Other connections look up the address once, keep it in FServerList, and configure it on
    // every call. The direct connection reconfigures only when the transaction type changes, and
    // uses the gift list for "PrePaid". When the type is unchanged nothing is sent, and the status
    // is read from the answer still held.
    if (FConnectionType != cpMercuryDirect) {
        if (FServerList.isEmpty()) {
            QString address;
            if (!lookUpServerIP(address))
                return false; // the failed look-up's answer stays as the last answer
            FServerList = address;
        }
        setAnswer(FdsiPDCX->ServerIPConfig(FServerList, short(FShowDialogs)));
    } else if (sTransType != FLastTransType) {
        const QString hosts = sTransType == u"PrePaid" ? FGiftServerList : FServerList;
        setAnswer(FdsiPDCX->ServerIPConfig(hosts, short(FShowDialogs)));
        FLastTransType = sTransType;
    }
    return GetXmlTagValue(kCmdStatus) == kSuccess;
}

bool TvtCardServices::IsServerOnLine()
{
    SetServerIP(QStringLiteral("Credit"));
    FXMLResponse.clear();
    setAnswer(FdsiPDCX->PingStoredServerList(QString(), short(FShowDialogs)));
    if (GetXmlTagValue(kCmdStatus) != kSuccess)
        return false;
    const QString text = GetXmlTagValue(kTextResponse);
    // The text must begin with a number followed by a blank. For example, "2 servers" gives 2 and
    // means online. A text with no blank, or one that starts with a blank, gives false, and a
    // non-numeric first word throws CardServiceError.
    const qsizetype blank = text.indexOf(u' ');
    if (blank < 1)
        return false;
    return wholeNumber(text.left(blank)) > 0;
}

void TvtCardServices::ClearServerInfo()
{
    // Empty values make each accessor below send a new server-version request the next time it is
    // read.
    FNETePayVersion.clear();
    FNETePayProcessor.clear();
    FNETePayName.clear();
    FNETePayType.clear();
}

void TvtCardServices::RequestServerVersion()
{
    if (!EnsureDSIClients())
        return;
    FXMLRequest.clear();
    addLine(kAdminOpen);
    // The EMV form sends the host list, a sequence number and the EMV device, and adds a trace
    // text on the test server. The swipe form configures the server first and sends the
    // placeholder device.
    const bool emv = GetHaveEMVDevice();
    if (emv) {
        AddXmlElement(QStringLiteral("HostOrIP"), FServerList);
        AddXmlElement(
            QStringLiteral("MerchantID"), FInStoreNumber.isEmpty() ? QStringLiteral("dummyvalue") : FInStoreNumber);
        AddXmlElement(QStringLiteral("TerminalID"), FTerminalID, true);
        if (FServerType == stTest)
            AddXmlElement(QStringLiteral("UserTrace"), kUserTrace);
        AddXmlElement(QStringLiteral("TranCode"), QStringLiteral("ServerVersion"));
        AddXmlElement(QStringLiteral("SecureDevice"), FEMVSecureDeviceID);
        AddXmlElement(QStringLiteral("ComPort"), FComPort);
        AddXmlElement(QStringLiteral("SequenceNo"), kSequenceNo);
    } else {
        SetServerIP(QString());
        AddXmlElement(QStringLiteral("MerchantID"), FInStoreNumber.isEmpty() ? QStringLiteral("none") : FInStoreNumber);
        AddXmlElement(QStringLiteral("TerminalID"), FTerminalID, true);
        AddXmlElement(QStringLiteral("OperatorID"), QStringLiteral("Admin"));
        AddXmlElement(QStringLiteral("TranCode"), QStringLiteral("ServerVersion"));
        AddXmlElement(QStringLiteral("SecureDevice"), kNoDevice);
        AddXmlElement(QStringLiteral("ComPort"), FComPort);
    }
    addLine(kAdminClose);
    FXMLResponse.clear();
    setAnswer(SendXmlRequest(requestText(), emv ? CardControlChoice::Emv : CardControlChoice::Swipe));
    // The values are read even when the request failed. Missing elements leave them empty, so the
    // next accessor call asks the server again.
    FNETePayVersion = GetXmlTagValue(QStringLiteral("ProductVersion"));
    FNETePayProcessor = GetXmlTagValue(QStringLiteral("Provider"));
    FNETePayName = GetXmlTagValue(QStringLiteral("ProductName"));
    FNETePayType = GetXmlTagValue(QStringLiteral("ProductClass"));
}

QString TvtCardServices::NETePayVersion()
{
    // One request fills all four values, so after a successful answer the other accessors return
    // their stored values without sending anything.
    if (FNETePayVersion.isEmpty())
        RequestServerVersion();
    return FNETePayVersion;
}

QString TvtCardServices::NETePayProcessor()
{
    if (FNETePayProcessor.isEmpty())
        RequestServerVersion();
    return FNETePayProcessor;
}

QString TvtCardServices::NETePayName()
{
    if (FNETePayName.isEmpty())
        RequestServerVersion();
    return FNETePayName;
}

QString TvtCardServices::NETePayType()
{
    if (FNETePayType.isEmpty())
        RequestServerVersion();
    return FNETePayType;
}

bool TvtCardServices::GetCanDoBarTabs()
{
    // Reading the processor name may send a server-version request. When no known processor
    // matches the name, bar tabs are refused.
    const TvtCardProcessor* processor = FProcessorList.FindItemByName(NETePayProcessor());
    return processor && processor->AllowBarTabs();
}

QString TvtCardServices::GetSecureDeviceID() const
{
    return FUseEMVXThisTrans ? FEMVSecureDeviceID : FPDCSecureDeviceID;
}

QString TvtCardServices::GetSoftwareVersion() const
{
    return FSoftwareVersion + (FUseEMVXThisTrans ? QStringLiteral(" EMVX") : QStringLiteral(" PDCX"));
}

void TvtCardServices::SetProcessor(TvtProcessor value)
{
    FProcessor = value;
    // Each processor sets the connection type and token type. The server type is then reset to
    // live, which also reloads the host lists when the connection is direct.
    switch (value) {
    case prNone:
        FConnectionType = cpNone;
        FTokenType = ttNone;
        break;
    case prWorldPay:
        FConnectionType = cpNETePay;
        FTokenType = ttMercury;
        break;
    case prRemitra:
        FConnectionType = cpNETePay;
        FTokenType = ttDatacap;
        // Only this processor changes the EMV reset count; the other processors leave it as it
        // was.
        FEMVDefaultResetCount = 1;
        break;
    case prOther:
        FConnectionType = cpNETePay;
        FTokenType = ttDatacap;
        break;
    }
    SetCardServerType(stLive);
}

void TvtCardServices::SetCardServerType(TvtCardServerType value)
{
    FServerType = value;
    // Only the direct connection gets fixed host lists. Other connections keep whatever server
    // list they were given.
    if (FConnectionType != cpMercuryDirect)
        return;
    switch (value) {
    case stLive:
        FServerList = kLiveCreditHosts;
        FGiftServerList = kLiveGiftHosts;
        break;
    case stTest:
        FServerList = kTestCreditHosts;
        FGiftServerList = kTestGiftHosts;
        break;
    case stTestStandIn:
        FServerList = kTestStandInHost;
        FGiftServerList = kTestGiftHosts;
        break;
    }
}

void TvtCardServices::AddXmlElement(const QString& sTag, const QString& sValue, bool skipEmpty)
{
    // An empty value gives "<Tag></Tag>", or no element at all when skipEmpty is set. Any other
    // value is escaped once before it is wrapped.
    if (sValue.isEmpty()) {
        if (!skipEmpty)
            addLine(u'<' + sTag + QStringLiteral("></") + sTag + u'>');
        return;
    }
    addLine(u'<' + sTag + u'>' + xmlValueEscapedOnce(sValue) + QStringLiteral("</") + sTag + u'>');
}

// Returns the text of the first sTag element that is not inside a comment, CDATA section,
// declaration or instruction. For example, "<!--<A>x</A>--><A>1<![CDATA[<2>]]></A>" gives "1<2>".
// A missing element, an unclosed element or an unclosed comment gives an empty string.
QString TvtCardServices::tagValueIn(const QString& sTag, const QString& sXml)
{
    const QString open = u'<' + sTag + u'>';
    const QString close = QStringLiteral("</") + sTag + u'>';
    const QStringView xml(sXml);
    // Every step moves forward, so any text ends the search.
    qsizetype at = 0;
    while ((at = sXml.indexOf(u'<', at)) >= 0) {
        const MarkupSpan span = markupAt(xml, at);
        if (span.end < 0)
            return QString(); // an open comment hides the rest
        if (span.end > at) {
            at = span.end;
            continue;
        }
        // The whole opening, including ">", must match, so a search for A passes over "<AB>" and
        // over "<A x=\"1\">".
        if (!xml.mid(at).startsWith(open)) {
            ++at;
            continue;
        }
        // The value runs to the first closing tag outside a comment or CDATA;
        // a comment in it is no text, a CDATA section is its content.
        QString value;
        qsizetype from = at + open.size();
        for (qsizetype lt = sXml.indexOf(u'<', from); lt >= 0; lt = sXml.indexOf(u'<', from)) {
            if (xml.mid(lt).startsWith(close))
                return value += xml.mid(from, lt - from);
            const MarkupSpan inner = markupAt(xml, lt);
            if (inner.end < 0)
                return QString();
            if (inner.kind == Markup::Comment || inner.kind == Markup::CData) {
                value += xml.mid(from, lt - from);
                if (inner.kind == Markup::CData)
                    value += xml.mid(inner.contentStart, inner.contentEnd - inner.contentStart);
                from = inner.end;
            } else {
                // A "<" that opens nothing to skip is text, as a device may send it.
                value += xml.mid(from, lt + 1 - from);
                from = lt + 1;
            }
        }
        return QString(); // no closing tag
    }
    return QString();
}

QString TvtCardServices::GetXmlTagValue(const QString& sTag, const QString& sXml) const
{
    // An empty sXml means the last answer, joined back together with CR LF.
    return tagValueIn(sTag, sXml.isEmpty() ? FXMLResponse.join(QStringLiteral("\r\n")) : sXml);
}

QString TvtCardServices::GetReceiptPrintData() const
{
    QString text;
    bool inPrintData = false;
    // Only lines between a PrintData opening line and its closing line are used. Each line keeps
    // the text after its first dot up to "</Li", so "<Line1>.AMOUNT 5.00</Line1>" gives "AMOUNT
    // 5.00".
    for (const QString& answerLine : FXMLResponse) {
        if (!inPrintData) {
            if (answerLine.contains(QStringLiteral("<PrintData>")))
                inPrintData = true;
            continue;
        }
        if (answerLine.contains(QStringLiteral("</PrintData>"))) {
            inPrintData = false;
            continue;
        }
        const qsizetype dot = answerLine.indexOf(u'.');
        const qsizetype from = dot < 0 ? 0 : dot + 1;
        const qsizetype to = answerLine.indexOf(QStringLiteral("</Li"));
        QString line = (to < 0 || to < from) ? QString() : answerLine.mid(from, to - from);
        line += u'\r';
        // With tips allowed, lines containing "===" become empty lines, and a line that starts
        // with TOTAL is replaced by the tip and total block.
        if (FAllowTips) {
            if (line.contains(QStringLiteral("===")))
                line.clear();
            else if (line.left(5) == u"TOTAL")
                line = tipBlock();
        }
        text += line;
    }
    // A reversed EMV transaction that has no print data gets a receipt built from the answer's own
    // fields, each line ending in a CR.
    if (text.isEmpty() && FUseEMVXThisTrans && GetXmlTagValue(kTextResponse).toUpper() == u"REVERSED") {
        const auto value = [this](const char* tag) { return GetXmlTagValue(QLatin1String(tag)); };
        text = QStringLiteral("MERCHANT ID: ") + value("MerchantID") + QStringLiteral("\r\r")
            + QStringLiteral("TERMINAL ID: ") + value("TerminalID") + QStringLiteral("\r\r")
            + QStringLiteral("TRANS TYPE: ") + value("TranCode") + QStringLiteral(" (REVERSED)\r\r")
            + QStringLiteral("CARD: ") + value("CardType") + QStringLiteral("  ") + value("AcctNo") + u'\r'
            + QStringLiteral("DATE: ") + receiptDateTime() + QStringLiteral("\r\r") + QStringLiteral("INVOICE: ")
            + value("InvoiceNo") + u'\r' + QStringLiteral("AUTH CODE: ") + value("AuthCode") + u'\r'
            + QStringLiteral("REFERENCE: ") + value("RefNo") + u'\r' + QStringLiteral("CASHIER: ") + value("OperatorID")
            + QStringLiteral("\r\r") + QStringLiteral("AMOUNT: ") + value("Purchase") + u'\r'
            + QStringLiteral("AUTHORIZED: ") + value("Authorize") + QStringLiteral("\r\r") + value("CmdStatus") + u'\r';
    }
    return text;
}
