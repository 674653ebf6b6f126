#pragma once

#include "discovery/DiscoveryProtocol.h"

#include <QHostAddress>
#include <QStringList>
#include <functional>

// Where discovery talks, injectable so a test can keep it on loopback.
struct DiscoveryNetwork {
    QHostAddress queryAddress { QHostAddress::Broadcast };
    quint16 queryPort = kDiscoveryQueryPort;
    quint16 answerPort = kDiscoveryAnswerPort;
    // Ports of a server reached by a typed or saved address.
    int knownMainPort = kServerMainPort;
    int knownAdminPort = kServerAdminPort;
    // Quiet time before a re-broadcast, and after the last answer.
    int searchWaitMs = 10000;
    int answerWaitMs = 750;
    // The whole search, however answers keep coming: the longest search of a
    // silent network (eleven queries 10 s apart) and 10 s more.
    int searchLimitMs = 120000;
    // The adapter lines; unset means the system's (networkAdapterLines).
    std::function<QStringList()> adapters;
};
