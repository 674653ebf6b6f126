#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <chrono>

struct DbServer;
enum class DbCertificateSource;

// The certificates a PostgreSQL server presents (its own first, then any it
// sends with it), as PEM text, taken from a TLS handshake of our own that
// logs in as nobody and sends no password. Throws DbError when the server
// cannot be reached and answer in its connection time or offers no TLS.
QByteArray fetchServerCertificate(const DbServer& server);

// What a login can check the server by, from the certificate file it trusts.
// A self-signed server certificate admits only the server holding its key,
// at any address. An authority signs certificates for others too, so where
// one is involved the server's name is checked as well: the name in the
// server's own certificate where the file holds it, else the address the
// server is reached by.
struct KnownCertificate {
    QList<QSslCertificate> certificates; // empty: the file holds none that can be read
    bool authority = false;
    // The name in the server's own certificate, one an authority signed;
    // empty where the file holds none.
    QString serverName;

    static KnownCertificate read(const QString& path, DbCertificateSource source);
    // Whether the server presents a certificate a login checked by this file
    // could accept: one of the file's, or one whose chain leads to the
    // authority in it (the name is left to the login). Read on a handshake of
    // our own that sends no user and no password and ends by `by` as a whole;
    // throws DbError as fetchServerCertificate does. Safe on any thread.
    bool isPresentedBy(const DbServer& server, std::chrono::steady_clock::time_point by) const;
    // The name the login checks the server's certificate against; empty
    // where it is not checked.
    QString checkedName(const DbServer& server) const;
};
