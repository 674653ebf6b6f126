#include "discovery/ServerDiscovery.h"

#include "format/Windows1252.h"

#include <QNetworkDatagram>

ServerDiscovery::ServerDiscovery(const DiscoveryNetwork& network, QObject* parent) : QObject(parent), m_network(network)
{
    m_wait.setObjectName(QStringLiteral("TimerClose"));
    m_send.setObjectName(QStringLiteral("SendSocket"));
    m_listen.setObjectName(QStringLiteral("ListenSocket"));
    connect(&m_wait, &QTimer::timeout, this, &ServerDiscovery::quietTimeEnded);
    connect(&m_listen, &QUdpSocket::readyRead, this, &ServerDiscovery::readAnswers);
    connect(&m_send, &QUdpSocket::bytesWritten, this, &ServerDiscovery::closeSendSocket, Qt::QueuedConnection);
}

void ServerDiscovery::setProgress(int percent)
{
    m_progress = percent;
    Q_EMIT progressChanged(percent);
}

void ServerDiscovery::stopListening()
{
    if (isListening())
        m_listen.close();
}

void ServerDiscovery::sendQuery(const QString& localAddress)
{
    m_wait.stop();
    m_responseCount = 0;
    m_servers.clear();
    stopListening();
    m_localAddress = localAddress;
    Q_EMIT queryStarting(localAddress);

    // An answer port that cannot be had is reported as a query that could not
    // go out: the wait runs on either way, so the search never waits unseen
    // for answers that cannot arrive.
    const bool listening = m_listen.bind(QHostAddress::AnyIPv4, m_network.answerPort);
    QString error = listening ? QString() : m_listen.errorString();

    const QByteArray query = discoveryQuery(m_appCode);
    Q_EMIT traceLine(QStringLiteral("Send broadcast"));
    bool sent = false;
    if (listening) {
        m_send.abort();
        if (m_send.bind(QHostAddress(localAddress), 0))
            sent = m_send.writeDatagram(query, m_network.queryAddress, m_network.queryPort) == query.size();
        if (!sent)
            error = m_send.errorString();
    }
    if (!sent)
        Q_EMIT queryFailed(error);
    Q_EMIT traceLine(QStringLiteral("Broadcast sent"));
    m_wait.start(m_network.searchWaitMs);
}

void ServerDiscovery::retryOrGiveUp()
{
    m_wait.stop();
    stopListening();
    const int next = m_progress + kProgressStep;
    if (m_retries == Retries::None || next > kProgressFull) {
        Q_EMIT notFound();
        return;
    }
    setProgress(next);
    Q_EMIT retrying();
    sendQuery(m_localAddress);
}

void ServerDiscovery::quietTimeEnded()
{
    if (m_servers.isEmpty() && m_typedAddress.isEmpty()) {
        retryOrGiveUp();
        return;
    }
    m_wait.stop();
    Q_EMIT searchEnded();
}

void ServerDiscovery::readAnswers()
{
    while (m_listen.hasPendingDatagrams()) {
        m_wait.stop();
        const QNetworkDatagram datagram = m_listen.receiveDatagram(kMaxDiscoveryAnswerBytes);
        if (datagram.isValid())
            takeAnswer(datagram.data(), datagram.senderAddress());
        m_wait.start();
    }
}

void ServerDiscovery::takeAnswer(const QByteArray& data, const QHostAddress& senderAddress)
{
    QByteArray bytes = data;
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    const QString text = fromWindows1252(bytes);
    const QString sender = QHostAddress(senderAddress.toIPv4Address()).toString();
    ++m_responseCount;
    Q_EMIT answerHeard(m_responseCount);
    Q_EMIT traceLine(QStringLiteral("Response %1: ").arg(m_responseCount) + text + QStringLiteral("<>") + sender);

    const QString entry = sender + u'=' + text;
    // An answer without usable ports is as good as none: it is counted and
    // traced above and leaves the search as it was.
    if (!isServerAnswer(text) || !parseServerEntryText(entry).complete)
        return;
    m_wait.setInterval(m_network.answerWaitMs);
    if ((m_setupAnswers == SetupAnswers::Ignore && isSetupOnlyAnswer(text)) || m_servers.contains(entry))
        return;
    m_servers << entry;
    const bool named = !m_defaultServer.isEmpty() && text.contains(m_defaultServer);
    Q_EMIT serverFound(entry, named ? DefaultServer::Named : DefaultServer::NotNamed);
}
