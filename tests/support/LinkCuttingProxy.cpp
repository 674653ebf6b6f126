#include "support/LinkCuttingProxy.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QMutex>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <memory>

namespace
{

// The simple query "COMMIT" the program sends to end a transaction.
const QByteArray kCommitQuery = QByteArray("Q\0\0\0\x0b"
                                           "COMMIT\0",
    12);
// The server's ready-for-query: the end of its answer to a statement.
const QByteArray kReadyForQuery = QByteArray("Z\0\0\0\x05", 5);
// A new link's first packet is its length and then this code when it comes
// to cancel a statement rather than to log in.
constexpr quint32 kCancelRequestCode = 80877102;
// A new link asking for TLS first.
const QByteArray kSslRequest = QByteArray("\0\0\0\x08\x04\xd2\x16\x2f", 8);

} // namespace

// Lives on the proxy's thread: the listening socket and every link.
class LinkCuttingRelay : public QObject
{
public:
    LinkCuttingRelay(const QString& host, quint16 port) : m_host(host), m_port(port) { }

    quint16 listen()
    {
        m_server = new QTcpServer(this);
        if (!m_server->listen(QHostAddress::LocalHost, 0))
            return 0;
        connect(m_server, &QTcpServer::newConnection, this, &LinkCuttingRelay::accept);
        return m_server->serverPort();
    }

    std::atomic<int> armed { -1 };
    // What the statement to cut at holds; set only while not armed.
    QByteArray marker = kCommitQuery;
    std::atomic<int> cuts { 0 };
    // After a cut the server stays away, refusing new links, until the test brings it back.
    std::atomic<bool> away { false };
    // A server that has stopped: links stay open, nothing passes, new ones wait.
    std::atomic<bool> frozen { false };
    std::atomic<int> loginsWhileFrozen { 0 };
    // What the program sent, for the test's thread to read.
    mutable QMutex sentLock;
    QByteArray sent;
    // The statement held back, the server's side of its link, and what lets
    // it go on (set only while nothing is held).
    QByteArray held;
    QPointer<QTcpSocket> heldServer;
    QByteArray letGoAt;
    std::atomic<bool> heldAnswered { false };

    void letHeldGo()
    {
        letGoAt.clear();
        if (heldServer)
            heldServer->write(std::exchange(held, QByteArray()));
    }

    void thaw()
    {
        frozen = false;
        for (const QPointer<QTcpSocket>& socket : std::as_const(m_sockets)) {
            if (socket)
                socket->abort();
        }
        m_sockets.clear();
        accept();
    }

private:
    // A link that comes while the server is frozen waits without an answer;
    // what it came for is told by its first packet.
    void hold(QTcpSocket* client)
    {
        m_sockets << client;
        connect(client, &QTcpSocket::readyRead, this, [this, client] {
            if (client->property("told").toBool() || client->bytesAvailable() < 8)
                return;
            client->setProperty("told", true);
            const QByteArray head = client->read(8);
            const quint32 code = (quint32(quint8(head[4])) << 24) | (quint32(quint8(head[5])) << 16)
                | (quint32(quint8(head[6])) << 8) | quint32(quint8(head[7]));
            if (code != kCancelRequestCode)
                ++loginsWhileFrozen;
        });
    }

    void accept()
    {
        while (m_server->hasPendingConnections()) {
            QTcpSocket* client = m_server->nextPendingConnection();
            client->setParent(this);
            if (frozen) {
                hold(client);
                continue;
            }
            if (away) {
                client->abort();
                continue;
            }
            auto* server = new QTcpSocket(this);
            server->connectToHost(m_host, m_port);
            if (!server->waitForConnected(5000)) {
                client->abort();
                continue;
            }
            m_sockets << client << server;
            // Whether this link is waiting for the server's answer to the
            // marked statement, to cut after it.
            auto awaitingAnswer = std::make_shared<bool>(false);
            auto started = std::make_shared<bool>(false);
            // This link's statement is held back: nothing more of the
            // program's passes, and the link's end is not passed on.
            auto holds = std::make_shared<bool>(false);
            const auto cut = [this, client, server](bool serverAway) {
                ++cuts;
                away = serverAway;
                client->disconnect(this);
                server->disconnect(this);
                client->close();
                server->close();
            };
            connect(client, &QTcpSocket::readyRead, this, [this, client, server, awaitingAnswer, started, holds, cut] {
                if (frozen)
                    return;
                QByteArray bytes = client->readAll();
                if (*holds) {
                    held += bytes;
                    return;
                }
                // The relay reads the statements, so it says it has no TLS:
                // the links through it are in clear.
                if (!*started && bytes.startsWith(kSslRequest)) {
                    client->write("N");
                    bytes.remove(0, kSslRequest.size());
                }
                *started = true;
                if (bytes.isEmpty())
                    return;
                {
                    const QMutexLocker locker(&sentLock);
                    sent += bytes;
                }
                const int where = armed.load();
                if (where >= 0 && bytes.contains(marker)) {
                    armed = -1;
                    if (LinkCut(where) == LinkCut::BeforeCommit || LinkCut(where) == LinkCut::Ended) {
                        cut(LinkCut(where) == LinkCut::BeforeCommit);
                        return;
                    }
                    if (LinkCut(where) == LinkCut::Freeze) {
                        server->write(bytes);
                        frozen = true;
                        return;
                    }
                    if (LinkCut(where) == LinkCut::HeldBack) {
                        *holds = true;
                        held = bytes;
                        heldServer = server;
                        heldAnswered = false;
                        away = true;
                        return;
                    }
                    *awaitingAnswer = true;
                }
                server->write(bytes);
                if (!letGoAt.isEmpty() && bytes.contains(letGoAt))
                    letHeldGo();
            });
            connect(server, &QTcpSocket::readyRead, this, [this, client, server, awaitingAnswer, holds, cut] {
                if (frozen)
                    return;
                const QByteArray bytes = server->readAll();
                if (*holds) {
                    // The answer to the statement let go; the program has
                    // long given up on it.
                    if (bytes.contains(kReadyForQuery)) {
                        heldAnswered = true;
                        server->disconnectFromHost();
                    }
                    return;
                }
                if (*awaitingAnswer) {
                    // The server has committed; its answer is lost with the link.
                    if (bytes.contains(kReadyForQuery))
                        cut(true);
                    return;
                }
                client->write(bytes);
            });
            connect(client, &QTcpSocket::disconnected, server, [server, holds] {
                if (!*holds)
                    server->disconnectFromHost();
            });
            connect(server, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
        }
    }

    QString m_host;
    quint16 m_port;
    QTcpServer* m_server = nullptr;
    QList<QPointer<QTcpSocket>> m_sockets;
};

LinkCuttingProxy::LinkCuttingProxy(const QString& serverHost, quint16 serverPort)
{
    m_relay = new LinkCuttingRelay(serverHost, serverPort);
    m_relay->moveToThread(&m_thread);
    m_thread.start();
    QMetaObject::invokeMethod(
        m_relay, [this] { m_port = m_relay->listen(); }, Qt::BlockingQueuedConnection);
}

LinkCuttingProxy::~LinkCuttingProxy()
{
    QMetaObject::invokeMethod(
        m_relay, [this] { delete m_relay; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

Database LinkCuttingProxy::open(const DbServer& server, const QString& remoteName, const QString& connectionName) const
{
    m_relay->away = false;
    DbServer relayed = server;
    relayed.host = QHostAddress(QHostAddress::LocalHost).toString();
    relayed.port = m_port;
    relayed.loginSecurity = DbLoginSecurity::Relaxed;
    return Database::open(relayed, remoteName, connectionName);
}

void LinkCuttingProxy::cutAtNextCommit(LinkCut where)
{
    cutAtNextStatementHolding(kCommitQuery, where);
}

void LinkCuttingProxy::cutAtNextStatementHolding(const QByteArray& text, LinkCut where)
{
    QMetaObject::invokeMethod(
        m_relay, [this, text] { m_relay->marker = text; }, Qt::BlockingQueuedConnection);
    m_relay->armed = int(where);
}

int LinkCuttingProxy::cuts() const
{
    return m_relay->cuts.load();
}

int LinkCuttingProxy::loginsWhileFrozen() const
{
    return m_relay->loginsWhileFrozen.load();
}

void LinkCuttingProxy::bringBack()
{
    m_relay->away = false;
}

int LinkCuttingProxy::sentHolding(const QByteArray& text) const
{
    const QMutexLocker locker(&m_relay->sentLock);
    return int(m_relay->sent.count(text));
}

void LinkCuttingProxy::forgetSent()
{
    const QMutexLocker locker(&m_relay->sentLock);
    m_relay->sent.clear();
}

void LinkCuttingProxy::letHeldGoOnceSent(const QByteArray& text)
{
    QMetaObject::invokeMethod(
        m_relay, [this, text] { m_relay->letGoAt = text; }, Qt::BlockingQueuedConnection);
}

bool LinkCuttingProxy::waitForHeldAnswer(int msecs) const
{
    const QDeadlineTimer deadline(msecs);
    while (!m_relay->heldAnswered.load()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

void LinkCuttingProxy::freeze()
{
    m_relay->frozen = true;
}

void LinkCuttingProxy::thaw()
{
    QMetaObject::invokeMethod(
        m_relay, [this] { m_relay->thaw(); }, Qt::BlockingQueuedConnection);
}

DbServer withShortLimits(DbServer server)
{
    server.statementTimeoutMs = 300;
    server.connectTimeoutSeconds = 2;
    return server;
}
