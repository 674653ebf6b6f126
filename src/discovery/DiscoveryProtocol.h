#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The datagrams a workstation and a database server exchange to find each
// other, shared by the workstation's search and the server's beacon.

// The query goes to the query port; servers answer to the asker's answer port.
constexpr quint16 kDiscoveryQueryPort = 22009;
constexpr quint16 kDiscoveryAnswerPort = 22010;
// The database server's usual ports; a typed or saved address is reached on them.
constexpr int kServerMainPort = 22007;
constexpr int kServerAdminPort = 22008;
// Longer answers are cut here.
constexpr qint64 kMaxDiscoveryAnswerBytes = 1024;

// The query datagram: "Helloooo dbserver:" and the application code in windows-1252.
QByteArray discoveryQuery(const QString& sAppCode);

// What a database server answers: "dbsFound:" name, a grave accent, the main
// port, "~", the administration port, "#" and the version.
QString discoveryAnswer(const QString& sName, int nMainPort, int nAdminPort, const QString& sVersion);

// Whether a datagram's text is a server's answer at all ("dbsFound" first).
bool isServerAnswer(const QString& text);
// Whether an answer is meant for setup only ("dbsFoundX").
bool isSetupOnlyAnswer(const QString& text);

// One server entry ("ip=answer") taken apart. complete is false when the
// ":", grave accent and "~" do not all occur, a port is not decimal digits
// from 0 to 65535, or the entry is malformed: its name holds a control
// character (below 0x20). The version may hold any: it is handed on, never
// written or shown. hasVersion tells whether a "#" gave a version.
struct ServerEntryParts {
    QString ip;
    QString name;
    int mainPort = 0;
    int adminPort = 0;
    QString version;
    bool hasVersion = false;
    bool malformed = false;
    bool complete = false;
};
ServerEntryParts parseServerEntryText(const QString& sEntry);

// A datagram's text as the trace shows it: each control character written as
// "\x" and two hexadecimal digits, so no line of the trace is broken by it.
QString traceableText(const QString& text);
