#include "discovery/ServerDiscovery.h"

#include "format/Windows1252.h"

#include <QNetworkDatagram>

ServerDiscovery::ServerDiscovery(const DiscoveryNetwork& network, QObject* parent) : QObject(parent), m_network(network)
{
    m_wait.setObjectName(QStringLiteral("TimerClose"));
    m_limit.setObjectName(QStringLiteral("SearchLimit"));
    m_limit.setSingleShot(true);
    m_send.setObjectName(QStringLiteral("SendSocket"));
    m_listen.setObjectName(QStringLiteral("ListenSocket"));
    connect(&m_wait, &QTimer::timeout, this, &ServerDiscovery::quietTimeEnded);
    connect(&m_limit, &QTimer::timeout, this, &ServerDiscovery::limitReached);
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
    m_limit.stop();
    closeListening();
}

void ServerDiscovery::closeListening()
{
    if (isListening())
        m_listen.close();
}

void ServerDiscovery::sendQuery(const QString& localAddress)
{
    m_limit.stop();
    sendPass(localAddress);
}

void ServerDiscovery::sendPass(const QString& localAddress)
{
    m_wait.stop();
    if (!m_limit.isActive()) {
        m_limit.start(m_network.searchLimitMs);
        m_tracedAnswers = 0;
    }
    m_responseCount = 0;
    m_servers.clear();
    closeListening();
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
    // Asked for by the user: "Search Again" begins a new search.
    m_limit.stop();
    nextTry();
}

void ServerDiscovery::nextTry()
{
    m_wait.stop();
    closeListening();
    const int next = m_progress + kProgressStep;
    if (m_retries == Retries::None || next > kProgressFull) {
        giveUp();
        return;
    }
    setProgress(next);
    Q_EMIT retrying();
    sendPass(m_localAddress);
}

void ServerDiscovery::giveUp()
{
    m_limit.stop();
    Q_EMIT notFound();
}

void ServerDiscovery::quietTimeEnded()
{
    if (m_servers.isEmpty() && m_typedAddress.isEmpty()) {
        nextTry();
        return;
    }
    m_wait.stop();
    Q_EMIT searchEnded();
}

void ServerDiscovery::limitReached()
{
    // A search that already came to its end only stops taking late answers;
    // one that answers keep open ends as if they had stopped.
    const bool waiting = m_wait.isActive();
    m_wait.stop();
    closeListening();
    if (!waiting)
        return;
    if (m_servers.isEmpty() && m_typedAddress.isEmpty())
        giveUp();
    else
        Q_EMIT searchEnded();
}

void ServerDiscovery::readAnswers()
{
    // A few at a time: the socket tells again of those still waiting once the
    // screen has had its turn.
    for (int taken = 0; taken < kAnswersPerTurn && isListening() && m_listen.hasPendingDatagrams(); ++taken) {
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
    const QString entry = sender + u'=' + text;
    const bool answer = isServerAnswer(text);
    const ServerEntryParts parts = parseServerEntryText(entry);
    ++m_responseCount;
    Q_EMIT answerHeard(m_responseCount);
    if (m_tracedAnswers < kMaxTracedAnswers) {
        const QString label
            = answer && parts.malformed ? QStringLiteral("Response %1 (malformed): ") : QStringLiteral("Response %1: ");
        Q_EMIT traceLine(label.arg(m_responseCount) + traceableText(text) + QStringLiteral("<>") + sender);
    } else if (m_tracedAnswers == kMaxTracedAnswers) {
        Q_EMIT traceLine(QStringLiteral("Further responses not traced"));
    }
    if (m_tracedAnswers <= kMaxTracedAnswers)
        ++m_tracedAnswers;

    // An answer without usable ports, or with a control character in its
    // name, is as good as none: it is counted and traced above and
    // leaves the search as it was.
    if (!answer || !parts.complete)
        return;
    m_wait.setInterval(m_network.answerWaitMs);
    if ((m_setupAnswers == SetupAnswers::Ignore && isSetupOnlyAnswer(text)) || m_servers.contains(entry)
        || m_servers.size() >= kMaxServers)
        return;
    m_servers << entry;
    const bool named = !m_defaultServer.isEmpty() && text.contains(m_defaultServer);
    Q_EMIT serverFound(entry, named ? DefaultServer::Named : DefaultServer::NotNamed);
}
