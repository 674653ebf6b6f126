#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>

// The broadcast address of the loopback network: what tests send queries to.
inline const QHostAddress kLoopbackBroadcast { QStringLiteral("127.255.255.255") };

// A database server's side of discovery, in process, on a loopback address:
// hears broadcasts to the loopback network on the query port (shared, so
// several can run on one port), keeps every datagram it hears, and answers
// each with the texts set, sent from its own address to the asker's answer
// port. Only loopback askers are answered.
class LoopbackResponder : public QObject
{
public:
    LoopbackResponder(const QString& address, quint16 queryPort, quint16 answerPort);

    QList<QByteArray> received;
    QList<QHostAddress> senders;
    // Sent in order for every datagram heard; empty means silent.
    QList<QByteArray> answers;
    int answerDelayMs = 0;
    // When the last answer went out, on the test's timer.
    qint64 lastAnswerAt = -1;
    static QElapsedTimer& clock();

private:
    void hear();

    QUdpSocket m_listen;
    QUdpSocket m_answer;
    quint16 m_answerPort;
};

// A UDP port free on loopback right now.
quint16 freeUdpPort();
// A TCP port with nothing listening on it right now.
quint16 freeTcpPort();
