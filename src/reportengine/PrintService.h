#pragma once

#include <QString>
#include <QtGlobal>

// Where the print service (CUPS) listens for this user, found the way its
// client library finds it: CUPS_SERVER, then ServerName in the user's and the
// machine's client.conf, then the local socket where it exists, else
// localhost; the port from IPP_PORT, else 631.
struct PrintServiceAddress {
    // A local socket's path; empty for a host.
    QString socketPath;
    QString host;
    quint16 port = 0;
};

PrintServiceAddress printServiceAddress();
// Whether anything answers a connection at that address within a second.
bool printServiceReachable();
