#include "beacon/DiscoveryBeacon.h"

#include "discovery/DiscoveryProtocol.h"
#include "format/Windows1252.h"

#include <QNetworkDatagram>

DiscoveryBeacon::DiscoveryBeacon(const Settings& settings, QObject* parent) : QObject(parent), m_settings(settings)
{
    connect(&m_listen, &QUdpSocket::readyRead, this, &DiscoveryBeacon::answerPending);
}

bool DiscoveryBeacon::start()
{
    // Several beacons on one computer (one per server address) share the port.
    if (!m_listen.bind(
            m_settings.listenAddress, m_settings.queryPort, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        m_error = m_listen.errorString();
        return false;
    }
    if (!m_settings.answerAddress.isNull() && !m_answer.bind(m_settings.answerAddress, 0)) {
        m_error = m_answer.errorString();
        return false;
    }
    return true;
}

void DiscoveryBeacon::answerPending()
{
    // Every application code is answered: which applications a server holds
    // data for is for the workstation to settle.
    static const QByteArray query = discoveryQuery(QString());
    const QByteArray answer = toWindows1252(
        discoveryAnswer(m_settings.name, m_settings.mainPort, m_settings.adminPort, m_settings.version));
    while (m_listen.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_listen.receiveDatagram(kMaxDiscoveryAnswerBytes);
        if (!datagram.isValid() || !datagram.data().startsWith(query))
            continue;
        const QHostAddress to(datagram.senderAddress().toIPv4Address());
        m_answer.writeDatagram(answer, to, m_settings.answerPort);
    }
}
