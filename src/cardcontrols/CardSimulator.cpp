/*
 * Acts as the card-payment controls without a real device or processor. One CardSimulator holds
 * the devices, decline rules, stored server list, card tokens and per-merchant batches. The
 * simulated swipe and EMV controls forward each call to that one simulator. A request is parsed
 * into its kind and the first value of each leaf element, then sent to the admin or the
 * transaction answers, and each answer is built by Answer one element per line. A payment that
 * needs a card runs a nested event loop. The loop ends on swipeCard, a track typed at the keyboard
 * and caught by the event filter, cancelWaiting, or a timer; a swipe made while nothing waits is
 * queued for the next request.
 */
#include "cardcontrols/CardSimulator.h"

#include "cardcontrols/CardControlText.h"
#include "format/FormatSettings.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QKeyEvent>
#include <QTimer>
#include <QXmlStreamReader>

namespace
{

// The simulator's return codes; "000000" is a good outcome.
const QString kCodeGood = QStringLiteral("000000");
const QString kCodeUnknownHost = QStringLiteral("003004");
const QString kCodeCancelled = QStringLiteral("003009");
const QString kCodeTimedOut = QStringLiteral("003010");
const QString kCodeDeviceNotFound = QStringLiteral("003327");
const QString kCodeStripeNotRead = QStringLiteral("003360");
const QString kCodeUnsupported = QStringLiteral("004003");
const QString kCodeBadRequest = QStringLiteral("004017");
const QString kCodeBusy = QStringLiteral("004018");

// ResponseOrigin values: Client is used for what the simulator itself refuses; Processor is used
// for approvals, declines and batch answers.
const QString kClient = QStringLiteral("Client");
const QString kProcessor = QStringLiteral("Processor");

// Requests that take the card from the device unless they carry its number.
const QStringList kCardTranCodes = { QStringLiteral("Sale"), QStringLiteral("EMVSale"), QStringLiteral("PreAuth"),
    QStringLiteral("AuthOnly"), QStringLiteral("ZeroAuth"), QStringLiteral("Return"), QStringLiteral("EMVReturn"),
    QStringLiteral("NoNSFSale"), QStringLiteral("Issue"), QStringLiteral("Reload"), QStringLiteral("Balance") };

// An answer in the controls' form: each element on a line of its own.
class Answer
{
public:
    // Opens RStream and writes the CmdResponse block. Anything added later goes after CmdResponse
    // but still inside RStream, because only text() closes RStream. add() escapes the value;
    // line() writes text as given and is used for the tags of nested blocks.
    Answer(const QString& origin, const QString& code, const QString& status, const QString& text)
    {
        m_lines << QStringLiteral("<?xml version=\"1.0\"?>") << QStringLiteral("<RStream>")
                << QStringLiteral("<CmdResponse>");
        add(QStringLiteral("ResponseOrigin"), origin);
        add(QStringLiteral("DSIXReturnCode"), code);
        add(QStringLiteral("CmdStatus"), status);
        add(QStringLiteral("TextResponse"), text);
        m_lines << QStringLiteral("</CmdResponse>");
    }
    void add(const QString& tag, const QString& value)
    {
        m_lines << QStringLiteral("<%1>%2</%1>").arg(tag, XmlEscape(value));
    }
    void line(const QString& text) { m_lines << text; }
    QString text() const
    {
        // The closing tag is added to a copy, so text() can be called more than once. Lines are
        // joined by CR LF, and the text ends with one.
        return (m_lines + QStringList { QStringLiteral("</RStream>") }).join(u"\r\n") + QStringLiteral("\r\n");
    }

private:
    QStringList m_lines;
};

QString failure(const QString& origin, const QString& code, const QString& text)
{
    return Answer(origin, code, QStringLiteral("Error"), text).text();
}

QString success(const QString& text)
{
    return Answer(kClient, kCodeGood, QStringLiteral("Success"), text).text();
}

// The card number of a track 2: what stands before "=".
QString numberOfTrack(const QString& track)
{
    // A track with no "=" is taken whole as the number; an empty track gives an empty number.
    return track.section(u'=', 0, 0);
}

// Decided by the first digit only; an empty number gives "OTHER".
QString cardType(const QString& number)
{
    if (number.startsWith(u'4'))
        return QStringLiteral("VISA");
    if (number.startsWith(u'5'))
        return QStringLiteral("M/C");
    if (number.startsWith(u'3'))
        return QStringLiteral("AMEX");
    if (number.startsWith(u'6'))
        return QStringLiteral("DCVR");
    return QStringLiteral("OTHER");
}

QString masked(const QString& number)
{
    // Keeps only the last four characters: "123456" becomes "XX3456". A number of four characters
    // or fewer, including an empty one, is returned unmasked.
    return number.size() <= 4 ? number : QString(number.size() - 4, u'X') + number.right(4);
}

// True only for a non-empty AcctNo that is all digits, so a masked number such as "XXXX1234" is
// not taken as a keyed one.
bool isKeyedNumber(const QString& accountNumber)
{
    if (accountNumber.isEmpty())
        return false;
    for (QChar c : accountNumber) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

} // namespace

// A request as the XML reader saw it: its kind (Transaction or Admin) and
// the first value of each element.
struct CardSimulator::Request {
    // The name of the root's first child element; parse sets it when exactly one element, the
    // root, is open.
    QString kind;
    QHash<QString, QString> values;
    QString value(const char* tag) const { return values.value(QLatin1String(tag)); }
    bool has(const char* tag) const { return values.contains(QLatin1String(tag)); }

    // Each start tag sets leaf and clears the collected text. Each end tag clears leaf, so a
    // parent's end tag, which follows its child's, records nothing. Values are keyed by tag name
    // alone, whatever the nesting, and the first one seen wins. Fails on malformed XML or when the
    // root has no child. It fills out without clearing it, so the caller passes a fresh Request.
    static bool parse(const QString& text, Request& out)
    {
        QXmlStreamReader reader(text);
        QStringList open;
        QString characters;
        bool leaf = false;
        while (!reader.atEnd()) {
            switch (reader.readNext()) {
            case QXmlStreamReader::StartElement:
                if (open.size() == 1 && out.kind.isEmpty())
                    out.kind = reader.name().toString();
                open << reader.name().toString();
                characters.clear();
                leaf = true;
                break;
            case QXmlStreamReader::Characters:
                characters += reader.text();
                break;
            case QXmlStreamReader::EndElement:
                if (leaf && !out.values.contains(open.last()))
                    out.values.insert(open.last(), characters);
                open.removeLast();
                leaf = false;
                break;
            default:
                break;
            }
        }
        return !reader.hasError() && !out.kind.isEmpty();
    }
};

const QString CardSimulator::kSwipeReaderName = QStringLiteral("Simulated Swipe Reader");
const QString CardSimulator::kEmvPadName = QStringLiteral("Simulated EMV Pad");

// Starts with one swipe reader that has one pad type, one EMV pad with none, and "localhost" as
// the only named host.
CardSimulator::CardSimulator()
    : m_swipeDevices { { kSwipeReaderName, QStringLiteral("USB"), QStringLiteral("SIM_SWIPE"),
        { QStringLiteral("SIMULATED") } } },
      m_emvDevices { { kEmvPadName, QStringLiteral("USB"), QStringLiteral("SIM_EMV"), {} } },
      m_provider(QStringLiteral("Simulated Processor"))
{
    m_hosts.insert(QStringLiteral("localhost"), QStringLiteral("127.0.0.1"));
}

// Ends a wait that is still running by quitting its loop with a cancelled outcome.
CardSimulator::~CardSimulator()
{
    cancelWaiting();
}

// Rules are checked in the order they were added; the first one that matches declines.
void CardSimulator::declineCard(const QString& cardNumber, const QString& text)
{
    m_rules << Rule { cardNumber, false, Money(), text };
}

void CardSimulator::declineAmountsAbove(Money limit, const QString& text)
{
    m_rules << Rule { QString(), true, limit, text };
}

// Removes the track's ";" start and "?" end sentinels. While a wait runs, the track goes straight
// to it; otherwise it is queued, and the next waits take queued tracks first, in order.
void CardSimulator::swipeCard(const QString& track2)
{
    QString track = track2;
    if (track.startsWith(u';'))
        track.remove(0, 1);
    if (track.endsWith(u'?'))
        track.chop(1);
    if (m_loop) {
        m_waitEnd = WaitEnd::Card;
        m_waitTrack = track;
        m_loop->quit();
    } else {
        m_pendingTracks << track;
    }
}

// Does nothing when no wait is running, so a cancel made before a request is not remembered.
void CardSimulator::cancelWaiting()
{
    if (m_loop) {
        m_waitEnd = WaitEnd::Cancelled;
        m_loop->quit();
    }
}

// Numbers the devices from 1, giving tags such as "Description1" and "SecureDevice1PadType1". Only
// swipe devices list their pad types.
QString CardSimulator::devicesInfo(bool emv) const
{
    const QList<Device>& devices = emv ? m_emvDevices : m_swipeDevices;
    Answer answer(kClient, kCodeGood, QStringLiteral("Success"), QStringLiteral("Devices listed"));
    answer.add(QStringLiteral("NumSecureDevices"), QString::number(devices.size()));
    int k = 0;
    for (const Device& device : devices) {
        const QString n = QString::number(++k);
        answer.line(QStringLiteral("<SecureDevice%1>").arg(n));
        answer.add(QStringLiteral("Description") + n, device.description);
        answer.add(QStringLiteral("Interface") + n, device.deviceInterface);
        answer.add(QStringLiteral("SecureDeviceID") + n, device.secureDeviceID);
        if (!emv) {
            answer.add(QStringLiteral("NumPadTypes") + n, QString::number(device.padTypes.size()));
            for (int p = 0; p < device.padTypes.size(); ++p)
                answer.add(QStringLiteral("SecureDevice%1PadType%2").arg(n).arg(p + 1), device.padTypes[p]);
        }
        answer.line(QStringLiteral("</SecureDevice%1>").arg(n));
    }
    return answer.text();
}

QString CardSimulator::addressOf(const QString& hostName) const
{
    QString address;
    // A literal IPv4 address is returned as given. Any other name is looked up in lower case, so
    // "LocalHost" resolves; an IPv6 literal goes to the lookup and fails unless it is listed.
    if (QHostAddress(hostName).protocol() == QAbstractSocket::IPv4Protocol)
        address = hostName;
    else
        address = m_hosts.value(hostName.toLower());
    if (address.isEmpty())
        return failure(kClient, kCodeUnknownHost, QStringLiteral("Host name could not be resolved"));
    Answer answer(kClient, kCodeGood, QStringLiteral("Success"), QStringLiteral("Address resolved"));
    answer.add(QStringLiteral("IpAddress"), address);
    return answer.text();
}

QString CardSimulator::configureServers(const QString& hostList)
{
    // Stored without any check; only pingServers reads it.
    m_serverList = hostList;
    return success(QStringLiteral("Server list stored"));
}

QString CardSimulator::pingServers() const
{
    const int servers = m_serverList.isEmpty() ? 0 : int(m_serverList.split(u';', Qt::SkipEmptyParts).size());
    return success(QStringLiteral("%1 Server(s) Online").arg(servers));
}

QString CardSimulator::answer(const QString& request, bool emv, int responseTimeout)
{
    // Every request is recorded before it is parsed, including invalid ones.
    m_requests << request;
    Request parsed;
    if (!Request::parse(request, parsed))
        return failure(kClient, kCodeBadRequest, QStringLiteral("Invalid XML request"));
    if (parsed.kind == u"Admin")
        return answerAdmin(parsed, emv);
    if (parsed.kind == u"Transaction")
        return answerTransaction(parsed, emv, responseTimeout);
    return failure(kClient, kCodeBadRequest, QStringLiteral("Invalid XML request"));
}

// Returns a pointer into the device list, which holds only while that list is unchanged.
const CardSimulator::Device* CardSimulator::findDevice(const QString& secureDeviceID, bool emv) const
{
    for (const Device& device : emv ? m_emvDevices : m_swipeDevices) {
        if (device.secureDeviceID == secureDeviceID)
            return &device;
    }
    return nullptr;
}

// SecureDeviceInit looks among the swipe devices on either control. EMVParamDownload succeeds only
// on the EMV control with a known pad.
QString CardSimulator::answerAdmin(const Request& request, bool emv)
{
    const QString tranCode = request.value("TranCode");
    if (tranCode == u"SecureDeviceInit") {
        if (!findDevice(request.value("SecureDevice"), false))
            return failure(kClient, kCodeDeviceNotFound, QStringLiteral("Device not found"));
        return success(QStringLiteral("Device initialized"));
    }
    if (tranCode == u"ServerVersion") {
        Answer answer(kClient, kCodeGood, QStringLiteral("Success"), QStringLiteral("Server version"));
        answer.add(QStringLiteral("ProductVersion"), QStringLiteral("1.0"));
        answer.add(QStringLiteral("Provider"), m_provider);
        answer.add(QStringLiteral("ProductName"), QStringLiteral("Card Simulator"));
        answer.add(QStringLiteral("ProductClass"), QStringLiteral("Simulator"));
        return answer.text();
    }
    if (tranCode == u"EMVParamDownload") {
        if (!emv || !findDevice(request.value("SecureDevice"), true))
            return failure(kClient, kCodeDeviceNotFound, QStringLiteral("Device not found"));
        return success(QStringLiteral("Parameters downloaded"));
    }
    if (tranCode == u"BatchSummary" || tranCode == u"BatchClose")
        return answerBatch(request);
    return failure(kClient, kCodeUnsupported, QStringLiteral("Invalid TranCode"));
}

QString CardSimulator::answerBatch(const Request& request)
{
    const QString merchant = request.value("MerchantID");
    if (merchant.isEmpty())
        return failure(kClient, kCodeBadRequest, QStringLiteral("Invalid MerchantID"));
    Batch& batch = m_batches[merchant];
    const auto amount = processorAmount;
    const Money net = batch.purchaseAmount[0] + batch.purchaseAmount[1] - batch.returnAmount[0] - batch.returnAmount[1];
    if (request.value("TranCode") == u"BatchClose") {
        // The close settles what the summary reported, nothing else.
        if (request.value("BatchNo") != QString::number(batch.number)
            || request.value("BatchItemCount") != QString::number(batch.items())
            || request.value("NetBatchTotal") != amount(net))
            return failure(kProcessor, kCodeBadRequest, QStringLiteral("Batch totals do not match"));
        const int closed = batch.number;
        batch = Batch();
        batch.number = closed + 1;
        Answer answer(kProcessor, kCodeGood, QStringLiteral("Success"), QStringLiteral("Batch closed"));
        answer.add(QStringLiteral("BatchNo"), QString::number(closed));
        return answer.text();
    }
    Answer answer(kProcessor, kCodeGood, QStringLiteral("Success"), QStringLiteral("Batch summary"));
    answer.add(QStringLiteral("MerchantID"), merchant);
    answer.add(QStringLiteral("BatchNo"), QString::number(batch.number));
    // An empty batch reports no item count: there is nothing to close.
    if (batch.items() > 0) {
        answer.add(QStringLiteral("BatchItemCount"), QString::number(batch.items()));
        answer.add(QStringLiteral("NetBatchTotal"), amount(net));
        const char* const kinds[] = { "Credit", "Debit" };
        for (int k = 0; k < 2; ++k) {
            const QString kind = QLatin1String(kinds[k]);
            answer.add(kind + QStringLiteral("PurchaseCount"), QString::number(batch.purchaseCount[k]));
            answer.add(kind + QStringLiteral("PurchaseAmount"), amount(batch.purchaseAmount[k]));
            answer.add(kind + QStringLiteral("ReturnCount"), QString::number(batch.returnCount[k]));
            answer.add(kind + QStringLiteral("ReturnAmount"), amount(batch.returnAmount[k]));
        }
    }
    return answer.text();
}

// Index 0 collects credit and every type other than Debit; index 1 collects Debit. A zero purchase
// adds nothing. Return codes count as returns; every other code that gets past the skips counts as
// a purchase.
void CardSimulator::addToBatch(const Request& request, Money purchase)
{
    const QString tranType = request.value("TranType");
    const int kind = tranType == u"Debit" ? 1 : 0;
    // Gift cards settle with their own service; only card payments join a batch.
    if (tranType == u"PrePaid" || purchase == Money())
        return;
    const QString tranCode = request.value("TranCode");
    // Voids and authorisations move no money into the batch.
    if (tranCode.contains(QStringLiteral("Void")) || tranCode == u"PreAuth" || tranCode == u"AuthOnly")
        return;
    Batch& batch = m_batches[request.value("MerchantID")];
    if (tranCode == u"Return" || tranCode == u"EMVReturn" || tranCode == u"ReturnByRecordNo") {
        ++batch.returnCount[kind];
        batch.returnAmount[kind] = batch.returnAmount[kind] + purchase;
    } else {
        ++batch.purchaseCount[kind];
        batch.purchaseAmount[kind] = batch.purchaseAmount[kind] + purchase;
    }
}

// Routes EMVPadReset to the pad and a swipe-side GetPrePaidStripe to the stripe read. An EMV
// GetPrePaidStripe and every other non-empty code except GetSignature go to answerPayment.
QString CardSimulator::answerTransaction(const Request& request, bool emv, int responseTimeout)
{
    const QString tranCode = request.value("TranCode");
    if (tranCode == u"EMVPadReset") {
        if (!emv || !findDevice(request.value("SecureDevice"), true))
            return failure(kClient, kCodeDeviceNotFound, QStringLiteral("Device not found"));
        return success(QStringLiteral("Reset"));
    }
    if (tranCode == u"GetPrePaidStripe" && !emv)
        return answerStripeRead(request);
    if (tranCode == u"GetSignature" || tranCode.isEmpty())
        return failure(kClient, kCodeUnsupported, QStringLiteral("Invalid TranCode"));
    return answerPayment(request, emv, responseTimeout);
}

// "NONE" reads without naming a device. A missing timeout reads as 0, which waitForCard raises to
// one unit. Only the bounds that are given apply: with MinLen 16, a 12-digit number is refused;
// without MaxLen, the number's own length is the upper bound.
QString CardSimulator::answerStripeRead(const Request& request)
{
    const QString device = request.value("SecureDevice");
    if (device != u"NONE" && !findDevice(device, false))
        return failure(kClient, kCodeDeviceNotFound, QStringLiteral("Device not found"));
    QString track;
    const WaitEnd end = waitForCard(request.value("PrePaidStripeTimeout").toInt(), track);
    if (end != WaitEnd::Card)
        return waitFailure(end);
    const qsizetype length = numberOfTrack(track).size();
    const int minLen = request.has("MinLen") ? request.value("MinLen").toInt() : 0;
    const int maxLen = request.has("MaxLen") ? request.value("MaxLen").toInt() : int(length);
    if (track.isEmpty() || length < minLen || length > maxLen)
        return failure(kClient, kCodeStripeNotRead, QStringLiteral("Card read error"));
    Answer answer(kClient, kCodeGood, QStringLiteral("Success"), QStringLiteral("Swipe read"));
    answer.line(QStringLiteral("<TranResponse>"));
    answer.add(QStringLiteral("TranCode"), QStringLiteral("GetPrePaidStripe"));
    answer.add(QStringLiteral("PrePaidTrack2"), track);
    answer.line(QStringLiteral("</TranResponse>"));
    return answer.text();
}

// The EMV control needs a known pad, while the swipe control also accepts "NONE".
QString CardSimulator::answerPayment(const Request& request, bool emv, int responseTimeout)
{
    const QString tranCode = request.value("TranCode");
    const QString device = request.value("SecureDevice");
    if (emv ? !findDevice(device, true) : (device != u"NONE" && !findDevice(device, false)))
        return failure(kClient, kCodeDeviceNotFound, QStringLiteral("Device not found"));

    // The card number comes from the first of these that applies: keyed digits in AcctNo, a stored
    // token in RecordNo, or, for codes in kCardTranCodes, a card read. An unknown token, or a code
    // that is in none of these cases, leaves the number empty.
    const QString recordNo = request.value("RecordNo");
    QString number;
    if (isKeyedNumber(request.value("AcctNo"))) {
        number = request.value("AcctNo");
    } else if (!recordNo.isEmpty() && recordNo != u"RecordNumberRequested") {
        number = m_tokens.value(recordNo);
    } else if (kCardTranCodes.contains(tranCode)) {
        QString track;
        const WaitEnd end = waitForCard(responseTimeout, track);
        if (end != WaitEnd::Card)
            return waitFailure(end);
        number = numberOfTrack(track);
        if (number.isEmpty())
            return failure(kClient, kCodeStripeNotRead, QStringLiteral("Card read error"));
    }

    // Amounts are read with the workstation's decimal separator but written with ".". A missing
    // Purchase stays at Money(); an unreadable Gratuity is not refused.
    const QChar separator = formatSettings().decimalSeparator;
    Money purchase;
    if (request.has("Purchase") && !Money::tryParse(request.value("Purchase"), purchase, separator))
        return failure(kClient, kCodeBadRequest, QStringLiteral("Invalid amount"));
    Money gratuity;
    Money::tryParse(request.value("Gratuity"), gratuity, separator);

    // A decline adds nothing to the batch, stores no token and uses no sequence number. The amount
    // rule looks at Purchase only, not the gratuity. A card rule never matches an empty number.
    for (const Rule& rule : m_rules) {
        const bool matches = rule.byAmount ? purchase > rule.limit : (!number.isEmpty() && number == rule.cardNumber);
        if (matches) {
            Answer answer(kProcessor, kCodeGood, QStringLiteral("Declined"), rule.text);
            answer.line(QStringLiteral("<TranResponse>"));
            answer.add(QStringLiteral("AcctNo"), masked(number));
            answer.add(QStringLiteral("TranCode"), tranCode);
            answer.line(QStringLiteral("</TranResponse>"));
            return answer.text();
        }
    }

    addToBatch(request, purchase);
    // The sequence counts approvals only. The token maps back to the card number, so a later
    // request that carries this RecordNo finds the card; an approval with no number stores no
    // token.
    const QString sequence = QString::number(++m_sequence);
    const QString token = QStringLiteral("SIMTOKEN%1").arg(sequence);
    if (!number.isEmpty())
        m_tokens.insert(token, number);
    const QString amount = processorAmount(purchase);
    Answer answer(kProcessor, kCodeGood, QStringLiteral("Approved"), QStringLiteral("AP"));
    answer.line(QStringLiteral("<TranResponse>"));
    answer.add(QStringLiteral("MerchantID"), request.value("MerchantID"));
    answer.add(QStringLiteral("AcctNo"), masked(number));
    answer.add(QStringLiteral("CardType"), cardType(number));
    answer.add(QStringLiteral("TranCode"), tranCode);
    // Padded to at least three digits: approval 7 gives "SIM007" and approval 1234 gives
    // "SIM1234".
    answer.add(QStringLiteral("AuthCode"), QStringLiteral("SIM%1").arg(sequence.rightJustified(3, u'0')));
    answer.add(QStringLiteral("InvoiceNo"), request.value("InvoiceNo"));
    answer.add(QStringLiteral("OperatorID"), request.value("OperatorID"));
    answer.add(QStringLiteral("RefNo"), sequence);
    answer.line(QStringLiteral("<Amount>"));
    answer.add(QStringLiteral("Purchase"), amount);
    // Authorize is the purchase plus the gratuity, and is written even when the request has no
    // Gratuity; the Gratuity element itself is written only when the request has one.
    answer.add(QStringLiteral("Authorize"), processorAmount(purchase + gratuity));
    if (request.has("Gratuity"))
        answer.add(QStringLiteral("Gratuity"), processorAmount(gratuity));
    answer.line(QStringLiteral("</Amount>"));
    answer.add(QStringLiteral("AcqRefData"), QStringLiteral("SIMACQ%1").arg(sequence));
    answer.add(QStringLiteral("RecordNo"), token);
    answer.add(QStringLiteral("ProcessData"), QStringLiteral("SIMDATA%1").arg(sequence));
    answer.line(QStringLiteral("</TranResponse>"));
    answer.line(QStringLiteral("<PrintData>"));
    const QStringList print = { QStringLiteral("SIMULATED CARD SERVICE"),
        QStringLiteral("CARD: %1 %2").arg(cardType(number), masked(number)), QStringLiteral("AMOUNT: ") + amount,
        QStringLiteral("========================"), QStringLiteral("TOTAL: ") + amount };
    // Numbered Line1 to Line5, and each line is given a leading ".".
    for (int i = 0; i < print.size(); ++i)
        answer.add(QStringLiteral("Line%1").arg(i + 1), u'.' + print[i]);
    answer.line(QStringLiteral("</PrintData>"));
    return answer.text();
}

// A queued swipe answers at once, without a loop. While a loop already runs, a request made from
// inside it gets Busy instead of a second loop. The timer runs m_timeoutUnit per second, for at
// least one second's worth.
CardSimulator::WaitEnd CardSimulator::waitForCard(int timeoutSeconds, QString& track)
{
    if (!m_pendingTracks.isEmpty()) {
        track = m_pendingTracks.takeFirst();
        return WaitEnd::Card;
    }
    // One card reader: a request while another waits is refused, not nested.
    if (m_loop)
        return WaitEnd::Busy;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [this, &loop] {
        m_waitEnd = WaitEnd::TimedOut;
        loop.quit();
    });
    timer.start(m_timeoutUnit * std::max(timeoutSeconds, 1));
    m_loop = &loop;
    // Set before exec, so a quit that gives no other reason reports a time-out.
    m_waitEnd = WaitEnd::TimedOut;
    m_typing = Typing::None;
    m_typed.clear();
    // The filter is installed on the application only for the wait, so keystrokes from any window
    // can carry a typed track.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
    loop.exec();
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    // Cleared after exec returns, so swipeCard and cancelWaiting know no wait is running from then
    // on.
    m_loop = nullptr;
    track = m_waitTrack;
    m_waitTrack.clear();
    return m_waitEnd;
}

// Only Cancelled and Busy have their own answers. Card and TimedOut both give the time-out
// failure, since callers pass only outcomes other than Card.
QString CardSimulator::waitFailure(WaitEnd end) const
{
    switch (end) {
    case WaitEnd::Cancelled:
        return failure(kClient, kCodeCancelled, QStringLiteral("Cancelled"));
    case WaitEnd::Busy:
        return failure(kClient, kCodeBusy, QStringLiteral("Device busy"));
    case WaitEnd::TimedOut:
    case WaitEnd::Card:
        break;
    }
    return failure(kClient, kCodeTimedOut, QStringLiteral("Timeout waiting for card"));
}

// Acts only on key presses that give one character while a wait runs. ";" starts a track 2 and "%"
// starts a track 1. A track 1 is swallowed up to its "?", which lets a following ";" start the
// track 2. The track 2 characters are collected, and its "?" hands them to swipeCard: ";1234=5?"
// gives the number "1234". Keys outside a track pass on.
bool CardSimulator::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !m_loop)
        return QObject::eventFilter(watched, event);
    const QString text = static_cast<QKeyEvent*>(event)->text();
    if (text.size() != 1)
        return QObject::eventFilter(watched, event);
    const QChar c = text[0];
    switch (m_typing) {
    case Typing::None:
        if (c == u';' || c == u'%') {
            m_typing = c == u';' ? Typing::Track2 : Typing::Track1;
            m_typed.clear();
            return true;
        }
        return QObject::eventFilter(watched, event);
    case Typing::Track1:
        if (c == u'?')
            m_typing = Typing::None;
        return true;
    case Typing::Track2:
        if (c == u'?') {
            m_typing = Typing::None;
            swipeCard(m_typed);
        } else {
            m_typed += c;
        }
        return true;
    }
    return QObject::eventFilter(watched, event);
}

SimulatedSwipeControl::SimulatedSwipeControl(std::shared_ptr<CardSimulator> simulator)
    : m_simulator(std::move(simulator))
{
}

QString SimulatedSwipeControl::GetDevicesInfo()
{
    return m_simulator->devicesInfo(false);
}

// The process-control argument is ignored here and in the other swipe calls.
QString SimulatedSwipeControl::GetIPAddressFromHostName(const QString& hostName, short)
{
    return m_simulator->addressOf(hostName);
}

QString SimulatedSwipeControl::ServerIPConfig(const QString& hostList, short)
{
    return m_simulator->configureServers(hostList);
}

// Counts the stored list; the address given here is not used.
QString SimulatedSwipeControl::PingStoredServerList(const QString&, short)
{
    return m_simulator->pingServers();
}

// The password and trace data are not used; the wait for a card uses this control's
// m_responseTimeout.
QString SimulatedSwipeControl::ProcessTransaction(const QString& xmlCommand, short, const QString&, const QString&)
{
    return m_simulator->answer(xmlCommand, false, m_responseTimeout);
}

// Ends the simulator's current wait with a cancelled answer; with no wait running, nothing
// happens.
void SimulatedSwipeControl::CancelRequest()
{
    m_simulator->cancelWaiting();
}

SimulatedEmvControl::SimulatedEmvControl(std::shared_ptr<CardSimulator> simulator) : m_simulator(std::move(simulator))
{
}

QString SimulatedEmvControl::GetDevicesInfo()
{
    return m_simulator->devicesInfo(true);
}

QString SimulatedEmvControl::ProcessTransaction(const QString& xmlCommand)
{
    // The pad's own time-out: the controls' default response time-out.
    return m_simulator->answer(xmlCommand, true, 60);
}

// Every control this factory makes shares the one simulator, so tokens, batches, rules and queued
// swipes are common to the swipe and EMV controls.
SimulatedCardControlFactory::SimulatedCardControlFactory(std::shared_ptr<CardSimulator> simulator)
    : m_simulator(std::move(simulator))
{
}

std::unique_ptr<SwipeCardControl> SimulatedCardControlFactory::createSwipeControl()
{
    return std::make_unique<SimulatedSwipeControl>(m_simulator);
}

std::unique_ptr<EmvCardControl> SimulatedCardControlFactory::createEmvControl()
{
    return std::make_unique<SimulatedEmvControl>(m_simulator);
}
