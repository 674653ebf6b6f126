#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>
#include <atomic>
#include <functional>
#include <thread>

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

// Datagrams poured onto a port on loopback from a thread of its own, as fast
// as the system takes them, so the receiver's event loop gets no pause from
// them: the n-th datagram is datagram(n), sent from the given loopback
// address. Runs until stopped (or destroyed), or for maxMs at most.
class AnswerFlood
{
public:
    AnswerFlood(
        const QString& fromAddress, quint16 toPort, std::function<QByteArray(qint64)> datagram, int maxMs = 8000);
    ~AnswerFlood();
    void stop();
    qint64 sent() const { return m_sent; }

private:
    std::atomic<bool> m_stop { false };
    std::atomic<qint64> m_sent { 0 };
    std::thread m_thread;
};
