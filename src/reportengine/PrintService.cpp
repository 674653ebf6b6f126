/*
 * Works out the CUPS address in the order the header gives and tests whether it accepts a
 * connection. printServiceAddress yields either a socket path or a host and port, and
 * printServiceReachable connects with the matching socket type.
 */
#include "reportengine/PrintService.h"

#include "format/NumberText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTcpSocket>

namespace
{

constexpr quint16 kIppPort = 631;
constexpr int kConnectMs = 1000;
// Where Debian's CUPS puts its socket; the older path is a link to it.
const char* const kSocketPaths[] = { "/run/cups/cups.sock", "/var/run/cups/cups.sock" };

// The ServerName of a client.conf; empty when the file or the line is missing.
QString serverNameIn(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    // A client.conf holds a few short lines; a huge file is not one.
    for (int lines = 0; lines < 1000 && !file.atEnd(); ++lines) {
        const QString line = QString::fromUtf8(file.readLine(4096)).trimmed();
        const QString key = line.section(u' ', 0, 0, QString::SectionSkipEmpty);
        if (key.compare(u"ServerName", Qt::CaseInsensitive) == 0)
            return line.section(u' ', 1, -1, QString::SectionSkipEmpty).trimmed();
    }
    return QString();
}

quint16 defaultPort()
{
    quint16 port = 0;
    // An IPP_PORT that is unset, unparsable or zero falls back to 631.
    return parsePort(qEnvironmentVariable("IPP_PORT"), port) && port > 0 ? port : kIppPort;
}

} // namespace

PrintServiceAddress printServiceAddress()
{
    QString server = qEnvironmentVariable("CUPS_SERVER").trimmed();
    if (server.isEmpty())
        server = serverNameIn(QDir::homePath() + QStringLiteral("/.cups/client.conf"));
    if (server.isEmpty())
        server = serverNameIn(QStringLiteral("/etc/cups/client.conf"));
    // The local socket is tried only when no server is configured anywhere.
    if (server.isEmpty()) {
        for (const char* path : kSocketPaths) {
            if (QFileInfo::exists(QString::fromLatin1(path)))
                return { QString::fromLatin1(path), QString(), 0 };
        }
        server = QStringLiteral("localhost");
    }
    // A configured server that starts with "/" is itself a socket path.
    if (server.startsWith(u'/'))
        return { server, QString(), 0 };

    // host[:port][/version=…]; an IPv6 address comes in brackets.
    server = server.section(u'/', 0, 0);
    PrintServiceAddress address { QString(), server, defaultPort() };
    const qsizetype colon = server.lastIndexOf(u':');
    // The last colon separates a port only when it comes after any closing bracket, so "[::1]"
    // keeps its colons while "[::1]:8631" gives port 8631. A bad port keeps the whole text as the
    // host, with the default port.
    if (colon > 0 && colon > server.lastIndexOf(u']')) {
        quint16 port = 0;
        if (parsePort(server.mid(colon + 1), port) && port > 0) {
            address.host = server.left(colon);
            address.port = port;
        }
    }
    // The brackets are stripped for QTcpSocket: "[::1]:8631" gives the host "::1".
    if (address.host.startsWith(u'[') && address.host.endsWith(u']'))
        address.host = address.host.mid(1, address.host.size() - 2);
    return address;
}

bool printServiceReachable()
{
    const PrintServiceAddress address = printServiceAddress();
    if (!address.socketPath.isEmpty()) {
        QLocalSocket socket;
        socket.connectToServer(address.socketPath);
        // Blocks for up to kConnectMs waiting for the connection.
        return socket.waitForConnected(kConnectMs);
    }
    QTcpSocket socket;
    socket.connectToHost(address.host, address.port);
    return socket.waitForConnected(kConnectMs);
}
