#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>

struct DbServer;
enum class DbCertificateSource;

// The certificates a PostgreSQL server presents (its own first, then any it
// sends with it), as PEM text, taken from a TLS handshake of our own that
// logs in as nobody and sends no password. Throws DbError when the server
// cannot be reached and answer in its connection time or offers no TLS.
QByteArray fetchServerCertificate(const DbServer& server);

// What a login can check the server by, from the certificate file it trusts:
// read and classified once for each login, and carried with the server
// (DbServer::serverCertificate) to its connections, reconnections and
// messages. A self-signed server certificate admits only the server holding
// its key, at any address. An authority signs certificates for others too,
// so where one is involved the server's name is checked as well.
struct KnownCertificate {
    enum class Check {
        // The server's own self-signed certificates: by themselves, at any address.
        Itself,
        // The server's own certificate, which an authority signed: by the name in it.
        ServerName,
        // An authority's alone: by the address the server is reached by.
        Address,
        // Self-signed certificates alone, some marked as ones that may sign
        // others: servers' own as "openssl req -x509" makes them, or
        // authorities'. By the names they carry themselves, which a server
        // holding one matches at any address; else, for one they signed, by
        // the address.
        OwnNameElseAddress,
    };

    // The file named, as messages name it; libpq reads checkedFile().
    QString path;
    QList<QSslCertificate> certificates; // empty: the file holds none that can be read
    Check check = Check::Itself;
    // ServerName: the name in the server's own certificate; OwnNameElseAddress:
    // those its certificates carry themselves (none where they carry none).
    QStringList names;
    // The file holds a certificate an authority signed without that
    // authority's: OpenSSL checks no server by it.
    bool lacksAuthority = false;

    // Reads the file once; later changes to it reach the next login only.
    static std::shared_ptr<const KnownCertificate> read(const QString& path, DbCertificateSource source);
    // The same from the file's text, which path then only names.
    static std::shared_ptr<const KnownCertificate> fromPem(
        const QByteArray& pem, const QString& path, DbCertificateSource source);

    // A private copy (0600) of exactly the certificates classified, which
    // libpq checks the server by: it reads its file at every connection, and
    // the named one may change meanwhile. It goes with the last holder of
    // this. Empty where it could not be made.
    QString checkedFile() const;

    // Whether an authority's certificate may be what admits the server.
    bool authority() const { return check != Check::Itself; }
    // The names the login checks the server's certificate against, tried in
    // turn; empty where it is checked by itself alone.
    QStringList checkedNames(const DbServer& server) const;

    // What a server presents, measured against the file.
    enum class Match {
        Other,
        // One of the file's own certificates.
        Known,
        // One whose chain leads to the file's authority (names and expiry aside).
        Signed,
    };
    struct Presentation {
        Match match = Match::Other;
        QDateTime expiry; // of the server's own certificate
    };
    // Read on a handshake of our own that sends no user and no password and
    // ends by `by` as a whole; throws DbError as fetchServerCertificate does.
    // Safe on any thread.
    Presentation presentedBy(const DbServer& server, std::chrono::steady_clock::time_point by) const;

private:
    struct CheckedCopy;
    std::shared_ptr<const CheckedCopy> m_copy;
};
