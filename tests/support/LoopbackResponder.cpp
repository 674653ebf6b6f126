#include "support/LoopbackResponder.h"

#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTimer>
#include <gtest/gtest.h>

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
