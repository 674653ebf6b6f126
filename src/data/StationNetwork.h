#pragma once

#include <QHostAddress>
#include <QString>
#include <QtGlobal>

// Station messages: one datagram each, the sender's computer identifier, "<",
// a command with its argument, and CR LF, in the 8-bit code page.

// Workstations listen on the client port, the order monitor on its own.
constexpr quint16 kStationClientPort = 22011;
constexpr quint16 kStationServerPort = 22012;
// The order monitor's executable, as the suite's programs name it.
inline const QString kOrderMonitorProgram = QStringLiteral("PREPBOARD.EXE");
// The longest message text heard, its line end not counted.
constexpr qsizetype kStationLineLimit = 100;

// Where station messages talk, injectable so a test can keep them on loopback.
struct StationNetwork {
    QHostAddress broadcastAddress { QHostAddress::Broadcast };
    QHostAddress listenAddress { QHostAddress::AnyIPv4 };
    quint16 clientPort = kStationClientPort;
    quint16 serverPort = kStationServerPort;
    // The program's file name as the suite's programs know it; empty means
    // this executable's (see stationProgramName).
    QString programName;
};

// This executable's file name as the suite names programs: executables here
// carry no ".exe", which the suite's names always do.
QString stationProgramName();
