#pragma once

#include "db/Database.h"

#include <optional>

// The PostgreSQL server as cvn-dbsetup reaches it when no certificate tells
// the real one from a stranger: only on this machine itself, where no
// stranger on the network can answer. A Unix socket's folder (reached
// without TLS, so the login takes what the server offers), a loopback
// address, or a name all of whose addresses are loopback ones, which the
// login then goes to in its place. nullopt when the host may be another
// machine.
std::optional<DbServer> serverOnThisMachine(DbServer server);

// Whether libpq reads the host as the folder of a Unix socket.
bool isSocketFolder(const QString& host);
