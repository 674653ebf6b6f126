#include "support/LoopbackResponder.h"

#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTimer>
#include <arpa/inet.h>
#include <chrono>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

QElapsedTimer& LoopbackResponder::clock()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer;
}

LoopbackResponder::LoopbackResponder(const QString& address, quint16 queryPort, quint16 answerPort)
    : m_answerPort(answerPort)
{
    clock();
    if (!m_listen.bind(kLoopbackBroadcast, queryPort, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint))
        ADD_FAILURE() << "responder cannot hear port " << queryPort << ": " << m_listen.errorString().toStdString();
    if (!m_answer.bind(QHostAddress(address), 0))
        ADD_FAILURE() << "responder cannot answer from " << address.toStdString() << ": "
                      << m_answer.errorString().toStdString();
    connect(&m_listen, &QUdpSocket::readyRead, this, &LoopbackResponder::hear);
}

void LoopbackResponder::hear()
{
    while (m_listen.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_listen.receiveDatagram();
        const QHostAddress to(datagram.senderAddress().toIPv4Address());
        if (!to.isInSubnet(QHostAddress(QStringLiteral("127.0.0.0")), 8))
            continue;
        received << datagram.data();
        senders << to;
        QTimer::singleShot(answerDelayMs, this, [this, to] {
            for (const QByteArray& answer : answers)
                m_answer.writeDatagram(answer, to, m_answerPort);
            lastAnswerAt = clock().elapsed();
        });
    }
}

quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::AnyIPv4, 0);
    return probe.localPort();
}

quint16 freeTcpPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

AnswerFlood::AnswerFlood(
    const QString& fromAddress, quint16 toPort, std::function<QByteArray(qint64)> datagram, int maxMs)
{
    // Plain sockets: a Qt socket belongs to the thread that made it.
    const int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in from {};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(QHostAddress(fromAddress).toIPv4Address());
    if (socket < 0 || ::bind(socket, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0) {
        ADD_FAILURE() << "the flood cannot send from " << fromAddress.toStdString();
        if (socket >= 0)
            ::close(socket);
        return;
    }
    m_thread = std::thread([this, socket, toPort, datagram = std::move(datagram), maxMs] {
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(toPort);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
        for (qint64 n = 0; !m_stop && std::chrono::steady_clock::now() < end; ++n) {
            const QByteArray bytes = datagram(n);
            // A full receive buffer drops datagrams; the flood goes on regardless.
            ::sendto(
                socket, bytes.constData(), size_t(bytes.size()), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
            ++m_sent;
        }
        ::close(socket);
    });
}

AnswerFlood::~AnswerFlood()
{
    stop();
}

void AnswerFlood::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}
