#pragma once

#include "db/DbSession.h"

#include <memory>

struct DataServerSettings;
struct KnownCertificate;

// How the workstation knows its database server: by the certificate the
// deployment names (ServerCertificate= in the discovery settings), else by the
// one it kept from the first server it logged into. A secure login goes to no
// other server: a stranger answering in its place fails the TLS handshake
// before the login starts, and never sees the password's SCRAM proof.
class KnownServer
{
public:
    KnownServer(const QString& appCode, const DataServerSettings& settings);

    // The certificate file a login checks the server by; empty while none is known.
    QString certificate() const;
    // That certificate, read and classified; null while none is known.
    std::shared_ptr<const KnownCertificate> known() const;

    // Activates the session on its server, checked by the known certificate;
    // with none known yet, by the one the server presents now, which is kept
    // once the login has succeeded. A relaxed login checks nothing. Throws
    // DbError: for a server whose certificate is not the known one, naming its
    // address and how to accept a server changed on purpose; for one whose
    // certificate expired, when it did.
    void logIn(DbSession& session) const;

    // Where the certificate of the first server is kept, in the program's per-user folder.
    static QString keptCertificatePath();

private:
    // Where that certificate comes from: named, or kept from the first login.
    DbCertificateSource certificateSource() const;

    // What to tell the user for a server refused by a known certificate: if
    // the server was changed on purpose; if its certificate expired.
    struct Advice {
        QString ifChanged;
        QString ifExpired;
    };

    void logInChecked(
        DbSession& session, const std::shared_ptr<const KnownCertificate>& known, const Advice& advice) const;
    void logInFirst(DbSession& session) const;

    QString m_appCode;
    DbLoginSecurity m_security;
    QString m_configured;
};
