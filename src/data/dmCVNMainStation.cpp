// Station messages between the suite's workstations, and the inactive-login notice.

#include "data/FindServer.h"
#include "data/dmCVNMain.h"
#include "db/Clock.h"
#include "format/NumberText.h"
#include "format/Windows1252.h"
#include "widgets/AppMessage.h"
#include "widgets/ErrorHook.h"
#include "widgets/MessageSink.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QNetworkDatagram>
#include <QStringList>
#include <optional>

namespace
{

const QString kLineEnd = QStringLiteral("\r\n");
const QString kTableCommand = QStringLiteral("TAB:");
const QString kDisCommand = QStringLiteral("DIS:");
const QString kQonCommand = QStringLiteral("QON:");
const QString kIonCommand = QStringLiteral("ION:");
constexpr qsizetype kCommandLength = 4;

// Tables whose updates would be kept in the clipboard slots, by slot; no
// table of this program shares its data that way.
const QStringList kClipboardTables;

// The argument of a command that stands at the start of the body. Anyone on
// the network can send one, so what is not a whole number is dropped.
std::optional<int> integerArgument(const QString& body)
{
    try {
        return strToInt(body.mid(kCommandLength));
    } catch (const ConvertError&) {
        return std::nullopt;
    }
}

} // namespace

QString stationProgramName()
{
    const QFileInfo program(QCoreApplication::applicationFilePath());
    return program.suffix().isEmpty() ? program.fileName() + QStringLiteral(".exe") : program.fileName();
}

void TDataModuleMain::connectStationComponents()
{
    ListenSocket.setObjectName(QStringLiteral("ListenSocket"));
    SendClientSocket.setObjectName(QStringLiteral("SendClientSocket"));
    SendServerSocket.setObjectName(QStringLiteral("SendServerSocket"));
    TimerInactiveLogin.setObjectName(QStringLiteral("TimerInactiveLogin"));
    TimerInactiveLogin.setInterval(1000);
    connect(&ListenSocket, &QUdpSocket::readyRead, this, guard(this, &TDataModuleMain::ListenSocketDataAvailable));
    // A sender closes once its datagram has gone, after the send has returned.
    connect(&SendClientSocket, &QUdpSocket::bytesWritten, this, &TDataModuleMain::SendClientSocketDataSent,
        Qt::QueuedConnection);
    connect(&SendServerSocket, &QUdpSocket::bytesWritten, this, &TDataModuleMain::SendServerSocketDataSent,
        Qt::QueuedConnection);
    connect(&TimerInactiveLogin, &QTimer::timeout, this, guard(this, &TDataModuleMain::TimerInactiveLoginTimer));
}

void TDataModuleMain::NetworkListen(bool boEnable)
{
    if (ListenSocket.state() != QAbstractSocket::UnconnectedState)
        ListenSocket.close();
    if (!boEnable)
        return;
    const QString program = m_station.programName.isEmpty() ? stationProgramName() : m_station.programName;
    const quint16 port = program.toUpper() == kOrderMonitorProgram ? m_station.serverPort : m_station.clientPort;
    // Shared, so every program of the suite on this workstation hears the
    // broadcasts. A port that cannot be had leaves the listener closed.
    ListenSocket.bind(m_station.listenAddress, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
}

void TDataModuleMain::SendClientNetworkMessage(const QString& sMessage)
{
    sendNetworkMessage(SendClientSocket, m_station.clientPort, sMessage);
}

void TDataModuleMain::SendServerNetworkMessage(const QString& sMessage)
{
    sendNetworkMessage(SendServerSocket, m_station.serverPort, sMessage);
}

void TDataModuleMain::sendNetworkMessage(QUdpSocket& socket, quint16 port, const QString& sMessage)
{
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.close();
    bool sent = false;
    try {
        const QByteArray datagram = toWindows1252(GetComputerID() + u'<' + sMessage + kLineEnd);
        // From the adapter discovery found the server through; any adapter before that.
        const QHostAddress local = DiscoveryLocalAddress.isEmpty() ? QHostAddress(QHostAddress::AnyIPv4)
                                                                   : QHostAddress(DiscoveryLocalAddress);
        sent = !local.isNull() && socket.bind(local, 0)
            && socket.writeDatagram(datagram, m_station.broadcastAddress, port) == datagram.size();
    } catch (const std::exception&) {
        sent = false;
    }
    if (sent)
        return;
    appMessages().show(MessageType::Plain, QStringLiteral("The network message could not be sent"));
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.close();
}

void TDataModuleMain::SendNetworkTableUpdate(const QString& sTable, const QString& sData)
{
    SendClientNetworkMessage(kTableCommand + sTable + u';' + sData);
}

void TDataModuleMain::SendClientSocketDataSent()
{
    SendClientSocket.close();
}

void TDataModuleMain::SendServerSocketDataSent()
{
    SendServerSocket.close();
}

void TDataModuleMain::ListenSocketDataAvailable()
{
    while (ListenSocket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = ListenSocket.receiveDatagram();
        if (datagram.isValid())
            takeStationText(fromWindows1252(datagram.data()));
    }
}

void TDataModuleMain::takeStationText(const QString& received)
{
    QString text = received;
    // Only the line end goes: a datagram without one keeps all it carries.
    if (text.endsWith(kLineEnd))
        text.chop(kLineEnd.size());
    if (text.isEmpty() || text.size() > kStationLineLimit)
        return;
    QString sender;
    QString body = text;
    const qsizetype separator = text.indexOf(u'<');
    if (separator >= 1) {
        sender = text.left(separator);
        body = text.mid(separator + 1);
    }

    // A program's own table updates come back to it with the broadcast.
    if (sender.toUpper() != GetComputerID().toUpper() && !body.isEmpty() && body.contains(kTableCommand))
        postToForms(AppMessage::kTableUpdate, ParseTableUpdate(body.mid(kCommandLength)));

    if (body.contains(kDisCommand)) {
        if (const std::optional<int> value = integerArgument(body); value && appMainForm())
            postAppMessage(appMainForm(), AppMessage::kDisCommand, *value);
    } else if (body.contains(kQonCommand)) {
        const QString program = m_station.programName.isEmpty() ? stationProgramName() : m_station.programName;
        const QString asked = body.mid(kCommandLength).toUpper();
        if (asked == program.toUpper() && asked == kOrderMonitorProgram)
            SendClientNetworkMessage(QStringLiteral("ION:1"));
    } else if (body.contains(kIonCommand)) {
        if (const std::optional<int> value = integerArgument(body))
            postToForms(AppMessage::kIonCommand, *value);
    }
}

int TDataModuleMain::ParseTableUpdate(const QString& text)
{
    const qsizetype separator = text.indexOf(u';');
    const QString table = separator >= 1 ? text.left(separator) : QString();
    const qsizetype slot = table.isEmpty() ? -1 : kClipboardTables.indexOf(table);
    if (slot >= 0 && slot < FMyAppClipboard.size())
        FMyAppClipboard[slot] = text.mid(separator + 1);
    return int(slot);
}

void TDataModuleMain::postToForms(int message, qintptr wParam)
{
    AppMessage::eventType(message);
    for (QWidget* form : appForms())
        postAppMessage(form, message, wParam);
}

void TDataModuleMain::BroadcastMessageToThisApp(int nMessage)
{
    postToForms(nMessage, 0);
}

bool TDataModuleMain::OpenDataConnection(bool)
{
    // Opening is the same at start-up and later.
    const bool result = OpenAppConnection();
    if (result)
        BroadcastMessageToThisApp(AppMessage::kDataConnectionOpened);
    return result;
}

void TDataModuleMain::TimerInactiveLoginTimer()
{
    const int idle = GetIdleSeconds();
    if (FAutoLogoutSeconds <= 0 || idle <= FAutoLogoutSeconds)
        return;
    const qint64 sinceLogin = qAbs(FLastLoginDateTime.secsTo(appClock().now()));
    if (sinceLogin > FAutoLogoutSeconds)
        BroadcastMessageToThisApp(AppMessage::kInactiveLogin);
}
