#pragma once

#include <QByteArray>

struct DbServer;

// The certificates a PostgreSQL server presents (its own first, then any it
// sends with it), as PEM text, taken from a TLS handshake of our own that
// logs in as nobody and sends no password. Throws DbError when the server
// cannot be reached in its connection time or offers no TLS.
QByteArray fetchServerCertificate(const DbServer& server);
