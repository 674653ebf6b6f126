#pragma once

#include "discovery/DiscoveryProtocol.h"

#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>

// Answers the workstations' discovery queries for one database server.
class DiscoveryBeacon : public QObject
{
public:
    struct Settings {
        QString name; // the server's computer name
        int mainPort = kServerMainPort; // where PostgreSQL listens
        int adminPort = kServerAdminPort;
        QString version;
        QHostAddress listenAddress { QHostAddress::AnyIPv4 }; // broadcasts reach only the wildcard
        QHostAddress answerAddress; // answers come from here; null: the system's choice
        quint16 queryPort = kDiscoveryQueryPort;
        quint16 answerPort = kDiscoveryAnswerPort;
    };

    explicit DiscoveryBeacon(const Settings& settings, QObject* parent = nullptr);
    // Binds the query port; false (with errorString) when it cannot.
    bool start();
    QString errorString() const { return m_error; }

private:
    void answerPending();

    Settings m_settings;
    QUdpSocket m_listen;
    QUdpSocket m_answer;
    QString m_error;
};
