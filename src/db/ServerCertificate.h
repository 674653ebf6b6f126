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

// When a handshake of our own with the server ends at the latest: within its
// connection time from now.
std::chrono::steady_clock::time_point handshakeDeadline(const DbServer& server);

// What a login can check the server by, from the certificate file it trusts:
// read and classified once for each login, and carried with the server
// (DbServer::serverCertificate) to its connections, reconnections and
// messages. A self-signed server certificate admits only the server holding
// its key, at any address. An authority signs certificates for others too,
// so where one is involved the server's name is checked as well.
struct KnownCertificate {
    enum class Check {
        // Servers' own self-signed certificates (that sign no others, or
        // the one a server presented alone at the first login): by
        // themselves, at any address.
        Itself,
        // The server's own certificate, which an authority signed: by the name in it.
        ServerName,
        // Authorities' alone: by the address the server is reached by.
        Address,
        // The server's own self-signed certificate, which may sign others (as
        // "openssl req -x509" marks it), alone: by the name it carries, which
        // the server holding its key matches at any address.
        OwnName,
        // Self-signed certificates alone, some of which may sign others: each
        // may be a server's own or an authority's. Settled for each server by
        // what it presents (settledFor), before its login.
        ByPresented,
    };

    // The file named, as messages name it; libpq reads checkedFile().
    QString path;
    QList<QSslCertificate> certificates; // empty: the file holds none that can be read
    Check check = Check::Itself;
    // ServerName, OwnName: the name in the server's own certificate (empty
    // where it carries none).
    QString name;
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
    // The name the login checks the server's certificate against; empty
    // where it is checked by itself alone.
    QString checkedName(const DbServer& server) const;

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
        QSslCertificate certificate; // the server's own
    };
    // Read on a handshake of our own that sends no user and no password and
    // ends by `by` as a whole; throws DbError as fetchServerCertificate does.
    // Safe on any thread.
    Presentation presentedBy(const DbServer& server, std::chrono::steady_clock::time_point by) const;

    // ByPresented, for a server that presented this on a handshake of our
    // own: where it is one of the file's, that server holds its key and is
    // checked by that certificate alone (and by its name where it may sign
    // others), so that nothing another of the file signed passes; otherwise
    // the file is an authority's and the server is checked by its address.
    // Checked by its own name alone, a certificate that signs others would
    // admit whatever it signed for that name: libpq cannot tell the
    // certificate itself from one its key signed.
    std::shared_ptr<const KnownCertificate> settledFor(const QSslCertificate& presented) const;

private:
    struct CheckedCopy;
    std::shared_ptr<const CheckedCopy> m_copy;
};
