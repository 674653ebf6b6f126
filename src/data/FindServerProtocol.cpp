// The discovery datagrams, the search timer and the "UnRegApp" call.

#include "data/FindServer.h"

#include "os/IniFile.h"
#include "widgets/MessageSink.h"
#include "format/Windows1252.h"

#include <QLineEdit>
#include <QListWidget>
#include <QNetworkDatagram>
#include <QProgressBar>
#include <QTimer>
#include <QUdpSocket>

QString DiscoveryLocalAddress;

namespace
{

// Answers start with this mark. It is eight characters long, so ListenSocketDataAvailable reads
// the setup flag from the character right after it, at index 8.
const QString kAnswerMark = QStringLiteral("dbsFound");
// The largest answer read from one datagram; bytes past this are not read.
constexpr qint64 kMaxAnswerBytes = 1024;

// The text strictly between two positions; empty when they are out of order.
QString between(const QString& text, qsizetype after, qsizetype before)
{
    // For example, between("a:b`", 1, 3) takes mid(2, 1) and returns "b"; equal positions also
    // give an empty string.
    return before > after ? text.mid(after + 1, before - after - 1) : QString();
}

// Takes only values from 0 to 65535 and leaves port as it was when the text is rejected.
bool parsePort(const QString& text, int& port)
{
    int value = 0;
    if (!parseIniInteger(text, value) || value < 0 || value > 65535)
        return false;
    port = value;
    return true;
}

} // namespace

QByteArray DiscoveryQuery(const QString& sAppCode)
{
    // With app code "ABC" the query is "Helloooo dbserver:ABC", with the code encoded as
    // Windows-1252; an empty code sends the bare greeting.
    QByteArray query = "Helloooo dbserver";
    if (!sAppCode.isEmpty())
        query += ':' + toWindows1252(sAppCode);
    return query;
}

QString DiscoveryAnswer(const QString& sName, int nMainPort, int nAdminPort, const QString& sVersion)
{
    // The first arg fills %1 and %2, and each later arg fills the lowest placeholder left. For
    // example, ("Main", 5432, 5433, "2.1") gives "dbsFound:Main`5432~5433#2.1".
    return QStringLiteral("%1:%2`%3~%4#%5").arg(kAnswerMark, sName).arg(nMainPort).arg(nAdminPort).arg(sVersion);
}

ServerEntryParts ParseServerEntryText(const QString& sEntry)
{
    ServerEntryParts parts;
    const qsizetype equals = sEntry.indexOf(u'=');
    parts.ip = equals < 0 ? QString() : sEntry.left(equals);
    const qsizetype colon = sEntry.indexOf(u':');
    const qsizetype grave = sEntry.indexOf(u'`');
    const qsizetype tilde = sEntry.indexOf(u'~');
    const qsizetype hash = sEntry.indexOf(u'#');
    // Without a colon, grave or tilde, only ip is filled in.
    if (colon < 0 || grave < 0 || tilde < 0)
        return parts;
    parts.name = between(sEntry, colon, grave);
    // Without '#', the admin port runs to the end of the entry and no version is set.
    const QString adminText = hash < 0 ? sEntry.mid(tilde + 1) : between(sEntry, tilde, hash);
    if (hash >= 0) {
        parts.version = sEntry.mid(hash + 1);
        parts.hasVersion = true;
    }
    // The entry counts as complete only when both ports parse; the name may be empty.
    parts.complete = parsePort(between(sEntry, grave, tilde), parts.mainPort) && parsePort(adminText, parts.adminPort);
    return parts;
}

QString ServerListItemText(const QString& sName, const QString& sIP)
{
    return QStringLiteral("\\\\") + sName + QStringLiteral("  - ") + sIP;
}

QString AdapterAddressFor(const QStringList& adapterLines, QString& sAdapterMAC)
{
    // A single adapter line clears the stored MAC through the reference, so later passes skip the
    // lookup.
    if (adapterLines.size() == 1) {
        sAdapterMAC.clear();
        return {};
    }
    QString result;
    if (adapterLines.size() < 2 || sAdapterMAC.isEmpty())
        return result;
    for (const QString& line : adapterLines) {
        if (!line.contains(sAdapterMAC))
            continue;
        const qsizetype tab = line.indexOf(u'\t');
        const qsizetype nextTab = line.indexOf(u'\t', tab + 1);
        QString addresses = line.mid(tab + 1, nextTab < 0 ? -1 : nextTab - tab - 1);
        const qsizetype slash = addresses.indexOf(u'/');
        // A slash at position 0 leaves the text whole.
        if (slash > 0)
            addresses.truncate(slash);
        result = addresses;
    }
    return result;
}

QString TformFindDatabaseServer::GetAdapterIP()
{
    QStringList lines;
    for (int i = 0; i < lbAdapters->count(); ++i)
        lines << lbAdapters->item(i)->text();
    return AdapterAddressFor(lines, FAdapterMAC);
}

void TformFindDatabaseServer::closeListenSocket()
{
    if (ListenSocket->state() != QAbstractSocket::UnconnectedState)
        ListenSocket->close();
}

void TformFindDatabaseServer::reportSendFailure()
{
    // Detect-only searches fail silently; the timer still ends them.
    if (FDetectOnly)
        return;
    appMessages().show(MessageType::Plain,
        QStringLiteral("The server discovery message could not be sent. This computer must be connect "
                       "to a network to run it in network mode.\r(")
            + FServerName + u':' + edComputerIP->text() + u')');
}

void TformFindDatabaseServer::SendDiscoveryBroadcast()
{
    // The timer is stopped and the results cleared first, so a timeout from an earlier pass cannot
    // act on a half-reset list. Closing the listen socket lets the bind below take the answer port
    // again.
    TimerClose->stop();
    FResponseCount = 0;
    FServerList.clear();
    FServerIndex = -1;
    lbServers->clear();
    closeListenSocket();

    QString local = GetAdapterIP();
    if (local.isEmpty())
        local = QStringLiteral("0.0.0.0");
    DiscoveryLocalAddress = local;

    // An answer port that cannot be had is reported as a query that could not
    // go out: the search timer runs on either way, so the dialog never waits
    // unseen for answers that cannot arrive.
    const bool listening = ListenSocket->bind(QHostAddress::AnyIPv4, m_network.answerPort);

    const QByteArray query = DiscoveryQuery(FAppCode);
    AddTrace(QStringLiteral("Send broadcast"));
    bool sent = false;
    if (listening) {
        // abort drops any earlier binding so the send socket can bind to the chosen adapter
        // address; port 0 lets the system pick the port.
        SendSocket->abort();
        if (SendSocket->bind(QHostAddress(local), 0))
            sent = SendSocket->writeDatagram(query, m_network.queryAddress, m_network.queryPort) == query.size();
    }
    if (!sent)
        reportSendFailure();
    AddTrace(QStringLiteral("Broadcast sent"));
    // This runs whether or not the query went out; TimerCloseTimer handles the timeout.
    TimerClose->start(m_network.searchWaitMs);
}

void TformFindDatabaseServer::SendSocketDataSent()
{
    SendSocket->close();
}

void TformFindDatabaseServer::ListenSocketDataAvailable()
{
    while (ListenSocket->hasPendingDatagrams()) {
        // Each datagram stops the timer and the start at the end of the loop restarts it, so the
        // wait counts from the last datagram. After a usable answer, the interval becomes
        // answerWaitMs.
        TimerClose->stop();
        const QNetworkDatagram datagram = ListenSocket->receiveDatagram(kMaxAnswerBytes);
        if (datagram.isValid()) {
            QByteArray bytes = datagram.data();
            // The answer text ends at its first NUL byte.
            const qsizetype zero = bytes.indexOf('\0');
            if (zero >= 0)
                bytes.truncate(zero);
            const QString text = fromWindows1252(bytes);
            const QString sender = QHostAddress(datagram.senderAddress().toIPv4Address()).toString();
            ++FResponseCount;
            AddTrace(QStringLiteral("Response %1: ").arg(FResponseCount) + text + QStringLiteral("<>") + sender);

            const QString entry = sender + u'=' + text;
            // An answer without usable ports is as good as none: it is counted
            // and traced above and leaves the search as it was.
            if (text.startsWith(kAnswerMark) && ParseServerEntryText(entry).complete) {
                TimerClose->setInterval(m_network.answerWaitMs);
                const bool setupOnly = text.size() > 8 && text[8] == u'X';
                // Setup-only answers are kept only in setup mode. A repeat of the same sender and
                // text is kept once.
                if ((FSetupMode || !setupOnly) && !FServerList.contains(entry)) {
                    FServerList << entry;
                    if (!FDefaultServer.isEmpty() && text.contains(FDefaultServer))
                        FServerIndex = FServerIndex < 0 ? int(FServerList.size() - 1) : -2;
                }
            }
        }
        TimerClose->start();
    }
}

void TformFindDatabaseServer::TimerCloseTimer()
{
    TimerClose->stop();
    // When nothing was found and no address was typed, each retry adds 10 to the meter. Starting
    // from 0, ten retries reach 100 and the next gives 110, which ends the search through
    // FinishSearch.
    if (FServerIndex == -1 && edComputerIP->text().isEmpty() && FServerList.isEmpty()) {
        closeListenSocket();
        if (FDetectOnly) {
            Close();
            return;
        }
        const int sum = meterRetry->value() + 10;
        if (sum > 100) {
            FinishSearch();
            return;
        }
        meterRetry->setValue(sum);
        ShowPage(1);
        SendDiscoveryBroadcast();
        return;
    }
    // The dialog closes when the list is empty (a typed address remains), when exactly one default
    // server matched, or when FinishSearch returns true.
    if (FServerList.isEmpty() || FServerIndex >= 0 || FinishSearch())
        Close();
}

void TformFindDatabaseServer::ParseServerEntry(
    int index, QString& sName, QString& sVersion, int& nMainPort, int& nAdminPort, QString& sIP)
{
    // An index out of range leaves sIP empty. An incomplete entry still gives its ip but leaves
    // the other outputs as they were.
    sIP.clear();
    if (index < 0 || index >= FServerList.size())
        return;
    const ServerEntryParts parts = ParseServerEntryText(FServerList[index]);
    sIP = parts.ip;
    if (!parts.complete)
        return;
    sName = parts.name;
    nMainPort = parts.mainPort;
    nAdminPort = parts.adminPort;
    if (parts.hasVersion)
        sVersion = parts.version;
}

void TformFindDatabaseServer::GetServerAddress(int index, QString& sIP)
{
    if (index >= 0) {
        // A listed entry overwrites the dialog's own server name, version and ports.
        ParseServerEntry(index, FServerName, FServerVersion, FMainPort, FAdminPort, sIP);
        return;
    }
    // A negative index falls back to the typed address with the known ports; an empty field
    // changes nothing.
    sIP = edComputerIP->text();
    if (sIP.isEmpty())
        return;
    FServerName = sIP;
    FMainPort = m_network.knownMainPort;
    FAdminPort = m_network.knownAdminPort;
}

QString TformFindDatabaseServer::FormatServerListItem(int index)
{
    const ServerEntryParts parts = ParseServerEntryText(FServerList.value(index));
    return ServerListItemText(parts.name, parts.ip);
}

int TformFindDatabaseServer::FindLocalServerIndex()
{
    if (FServerList.isEmpty())
        return -1;
    QString local;
    GetLocalComputerName(local);
    for (int i = 0; i < FServerList.size(); ++i) {
        const ServerEntryParts parts = ParseServerEntryText(FServerList[i]);
        // A loopback address ("127...") or this computer's name marks the local server; otherwise
        // the first entry is taken.
        if (parts.ip.startsWith(QLatin1String("127")) || parts.name == local)
            return i;
    }
    return 0;
}

void TformFindDatabaseServer::UnregisterAppOnServer(const QString& sIP)
{
    DbSession session(QStringLiteral("UnRegAppSession"));
    DbServer& server = session.server();
    server.engine = DbEngine::Postgres;
    server.host = sIP;
    // The port is FMainPort as the last GetServerAddress or ParseServerEntry left it, so the entry
    // for sIP must be read first.
    server.port = FMainPort;
    server.user = QStringLiteral("SUser");
    server.password = LoadDataServerSettings(FAppCode).remotePassword;
    // A server that was not chosen may well be gone; that must not cost the
    // connection to the one that was.
    try {
        session.activate();
        session.openDatabase(QStringLiteral("CVN System Data"), QStringLiteral("UnRegAppSession")).unRegApp(FAppCode);
    } catch (const DbError& e) {
        appMessages().show(MessageType::Warning, e.message(), QMessageBox::Ok);
    }
    session.deactivate();
}
