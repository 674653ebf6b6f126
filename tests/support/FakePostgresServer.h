#pragma once

#include "support/LoopbackEndpoint.h"

#include <QByteArray>
#include <QList>
#include <atomic>
#include <memory>
#include <mutex>

// A stranger on loopback answering in the database server's place: it speaks
// just enough of PostgreSQL's protocol to take a login, as a rogue server
// would, and keeps what the login gives away.
// - ClearText offers no TLS and asks for the password in clear.
// - ScramPlus takes the link into TLS with a throwaway certificate of its own
//   and offers SCRAM-SHA-256-PLUS, channel binding and all, bound to that
//   certificate: it chooses the salt and a single iteration, and keeps each
//   client-final message carrying the client's proof, from which a word list
//   finds the password quickly.
class FakePostgresServer
{
public:
    enum class Login { ClearText, ScramPlus };

    // ScramPlus: the certificate it makes for itself. By default self-signed,
    // for the name 127.0.0.1 and valid for a day.
    struct Certificate {
        // Its common name, and its one alternative name (an address or a
        // host name; empty: none).
        QByteArray name = "127.0.0.1";
        QByteArray alternativeName;
        // Marked as one that may sign others, as "openssl req -x509" marks a
        // self-signed certificate by default.
        bool marksAuthority = false;
        // The authority that signs it (PEM texts), as a stranger would buy
        // one; empty: self-signed.
        QByteArray authorityCertificate;
        QByteArray authorityKey;
        // When it expires (ASN.1 time, "20200101000000Z"); empty: a day from now.
        QByteArray notAfter;
        // A certificate made elsewhere and its key (PEM texts), used as they
        // are in place of all the above.
        QByteArray madeCertificate;
        QByteArray madeKey;
    };

    // Listens on the loopback address given, on a free port or the one given.
    explicit FakePostgresServer(Login login, const char* address = "127.0.0.1");
    FakePostgresServer(Login login, const char* address, const Certificate& certificate, quint16 port = 0);
    ~FakePostgresServer();
    FakePostgresServer(const FakePostgresServer&) = delete;
    FakePostgresServer& operator=(const FakePostgresServer&) = delete;

    // 0 when it could not listen.
    int port() const { return m_endpoint.port(); }
    // Connections that reached it, whether or not a login followed.
    int links() const { return m_endpoint.links(); }
    // Start-up packets that reached it: logins begun, TLS or not.
    int logins() const { return m_logins; }
    // ClearText: every password sent to it.
    QByteArray passwords() const;
    // ScramPlus: every client-final message that carried a proof.
    QList<QByteArray> proofs() const;
    // ScramPlus: its own certificate, as PEM text.
    QByteArray certificate() const;

private:
    class Link;
    struct Tls;

    void talk(int fd);
    void askForClearText(Link& link);
    void askForScram(Link& link);

    Login m_login;
    std::unique_ptr<Tls> m_tls;
    std::atomic<int> m_logins { 0 };
    mutable std::mutex m_mutex;
    QByteArray m_passwords;
    QList<QByteArray> m_proofs;
    // Last, so it stops before what its links use goes.
    LoopbackEndpoint m_endpoint;
};
