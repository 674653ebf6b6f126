#include "dbsetup/ServerOnThisMachine.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QStringList>
#include <algorithm>

std::optional<DbServer> serverOnThisMachine(DbServer server)
{
    // libpq reads a comma as a list of hosts and tries the next one when the
    // first fails.
    if (server.host.isEmpty() || server.host.contains(u','))
        return std::nullopt;
    if (isSocketFolder(server.host)) {
        // No TLS on a socket: channel binding cannot be had there.
        server.loginSecurity = DbLoginSecurity::Relaxed;
        return server;
    }
    // Looked up once, here: a second lookup by libpq could answer otherwise.
    // An address goes on as written here, so libpq cannot read it otherwise.
    const QHostAddress literal(server.host);
    const QList<QHostAddress> addresses
        = literal.isNull() ? QHostInfo::fromName(server.host).addresses() : QList<QHostAddress> { literal };
    if (addresses.isEmpty()
        || !std::all_of(addresses.begin(), addresses.end(), [](const QHostAddress& a) { return a.isLoopback(); }))
        return std::nullopt;
    QStringList hosts;
    for (const QHostAddress& address : addresses)
        hosts << address.toString();
    hosts.removeDuplicates();
    server.host = hosts.join(u',');
    return server;
}

bool isSocketFolder(const QString& host)
{
    return host.startsWith(u'/');
}
