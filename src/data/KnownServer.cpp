/*
 * Decides how a login checks the database server's certificate and turns a refused check into
 * advice. With relaxed security the session is activated with no certificate. Otherwise logIn
 * uses, in turn, a certificate file named in the settings or the one kept from the first login.
 * When neither exists, logInFirst fetches what the server presents, trusts it for the session and
 * keeps it once the login succeeds. Only an UnknownCertificate failure is rewritten, after a
 * separate handshake shows whether the presented certificate expired or came from an authority;
 * every other DbError passes through unchanged.
 */
#include "data/KnownServer.h"

#include "data/FindServer.h"
#include "db/Clock.h"
#include "db/DbTypes.h"
#include "db/ServerCertificate.h"
#include "os/PrivateFiles.h"

#include <QFileInfo>
#include <QSaveFile>

namespace
{

// The file name of the certificate kept from the first login, placed in the settings folder.
const QString kKeptCertificate = QStringLiteral("ServerCertificate.pem");

// Gives host and port for messages; host db1 on port 5432 gives "db1:5432".
QString address(const DbServer& server)
{
    return QStringLiteral("%1:%2").arg(server.host).arg(server.port);
}

// When the certificate the server presents expired, where it is the known
// one or one the known authority signed: OpenSSL refuses it for that alone,
// and copying it over again cannot help. Invalid otherwise: any other is a
// stranger's, whatever its dates. Read on a handshake of its own, which sends
// nothing of the password, as the login was refused.
QDateTime expiryOf(const KnownCertificate::Presentation& presented)
{
    // The expiry is compared in local time, stripped of its zone, against the application clock,
    // so an expiry still ahead of now yields no date.
    const QDateTime expiry = presented.certificate.expiryDate();
    if (presented.match == KnownCertificate::Match::Other || !expiry.isValid()
        || db::naive(expiry.toLocalTime()) > appClock().now())
        return {};
    return expiry;
}

KnownCertificate::Presentation presentedBy(const DbServer& server, const KnownCertificate& known)
{
    // A handshake that fails yields an empty Presentation, so the caller still raises its own
    // explanation rather than the handshake's error.
    try {
        return known.presentedBy(server, handshakeDeadline(server));
    } catch (const DbError&) {
        return KnownCertificate::Presentation();
    }
}

// Written aside and renamed, so a certificate is kept whole or not at all.
bool keep(const QByteArray& pem, const QString& path)
{
    QSaveFile file(path);
    // The steps short-circuit in order: the file is restricted before any byte is written, and a
    // short write or failed commit returns false without replacing an existing file.
    return file.open(QIODevice::WriteOnly) && makePrivate(file, path) && file.write(pem) == pem.size() && file.commit();
}

} // namespace

// An empty serverCertificate in the settings means no file is named, and the kept certificate is
// used instead.
KnownServer::KnownServer(const QString& appCode, const DataServerSettings& settings)
    : m_appCode(appCode), m_security(settings.loginSecurity), m_configured(settings.serverCertificate)
{
}

// Throws when the settings folder does not exist, as GetSettingsFolder does.
QString KnownServer::keptCertificatePath()
{
    QString folder;
    GetSettingsFolder(folder);
    return folder + u'/' + kKeptCertificate;
}

// A configured path wins even if the file is missing; the kept path is returned only when that
// file exists, otherwise the result is empty.
QString KnownServer::certificate() const
{
    if (!m_configured.isEmpty())
        return m_configured;
    const QString kept = keptCertificatePath();
    return QFileInfo::exists(kept) ? kept : QString();
}

DbCertificateSource KnownServer::certificateSource() const
{
    // Matches the source that logIn uses for each path: Named for the configured file, Presented
    // for the kept one.
    return m_configured.isEmpty() ? DbCertificateSource::Presented : DbCertificateSource::Named;
}

std::shared_ptr<const KnownCertificate> KnownServer::known() const
{
    const QString path = certificate();
    // Null when there is no certificate path, for example before the first login has kept one.
    return path.isEmpty() ? nullptr : KnownCertificate::read(path, certificateSource());
}

void KnownServer::logIn(DbSession& session) const
{
    DbServer& server = session.server();
    // The certificate is cleared first so that none from an earlier login carries into a relaxed
    // login or into a new check.
    server.serverCertificate.reset();
    if (m_security != DbLoginSecurity::Required) {
        session.activate();
        return;
    }
    const QString settingsFile = discoverySettingsFileName(m_appCode);
    if (!m_configured.isEmpty()) {
        // libpq would take a missing file for no certificate at all, and one
        // that holds none it tells in its own words.
        const bool readable = QFileInfo(m_configured).isReadable();
        // An unreadable file is not passed on, so the message below says " as a certificate" only
        // when the file could be opened but held none.
        const auto known = readable ? KnownCertificate::read(m_configured, DbCertificateSource::Named) : nullptr;
        if (!known || known->certificates.isEmpty()) {
            throw DbError(DbErrorCode::LoginRefused,
                QStringLiteral("The server certificate %1 that ServerCertificate= names in %2 cannot be read%3. The "
                               "password was not sent.")
                    .arg(m_configured, settingsFile, readable ? QStringLiteral(" as a certificate") : QString()));
        }
        logInChecked(session, known,
            { QStringLiteral("the one in %1, which ServerCertificate= names in %2. The password was not sent. If the "
                             "server or its certificate was changed on purpose, copy its new certificate to that file.")
                    .arg(m_configured, settingsFile),
                QStringLiteral("give the server a new certificate and copy it to %1, which ServerCertificate= names "
                               "in %2.")
                    .arg(m_configured, settingsFile) });
        return;
    }
    // Without a configured file, the presence of the kept file alone separates a checked login
    // from a first login.
    const QString kept = keptCertificatePath();
    if (!QFileInfo::exists(kept)) {
        logInFirst(session);
        return;
    }
    logInChecked(session, KnownCertificate::read(kept, DbCertificateSource::Presented),
        { QStringLiteral("the one kept in %1 from the first server this workstation logged into. The password was not "
                         "sent. If the server or its certificate was changed on purpose, delete that file: the next "
                         "start keeps the certificate of the server it then logs into. Or copy the server's "
                         "certificate to this workstation and name it with ServerCertificate= in %2.")
                .arg(kept, settingsFile),
            QStringLiteral("give the server a new certificate and delete %1 on this workstation: the next start keeps "
                           "the certificate of the server it then logs into.")
                .arg(kept) });
}

void KnownServer::logInChecked(
    DbSession& session, const std::shared_ptr<const KnownCertificate>& known, const Advice& advice) const
{
    DbServer& server = session.server();
    // The known certificate is set on the server before activation, so the connection is checked
    // against it.
    server.serverCertificate = known;
    try {
        session.activate();
    } catch (const DbError& e) {
        if (e.code() != DbErrorCode::UnknownCertificate)
            throw;
        // A second handshake learns what the server presented, because the refused login does not
        // report it.
        const KnownCertificate::Presentation presented = presentedBy(server, *known);
        const QDateTime expired = expiryOf(presented);
        // Expiry is reported ahead of any other cause, because advice to copy the certificate
        // again would not help.
        if (expired.isValid()) {
            throw DbError(e.code(),
                QStringLiteral("The database server at %1 presented a certificate that expired on %2 UTC, and an "
                               "expired certificate proves nothing. The password was not sent. To go on, %3")
                    .arg(address(server), expired.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                        advice.ifExpired),
                e.nativeCode());
        }
        // Only where the file's certificate signed what the server presented
        // is it an authority's; a lone one may be the server's own.
        const bool authorityAlone = known->check == KnownCertificate::Check::Address
            || (known->check == KnownCertificate::Check::ByPresented
                && presented.match == KnownCertificate::Match::Signed);
        if (authorityAlone) {
            throw DbError(e.code(),
                QStringLiteral("The database server at %1 is not the server this workstation knows: %2 holds only "
                               "the certificate of an authority, which signs certificates for other servers too, and "
                               "the server did not present one it made out to %3, the address it is reached by. "
                               "The password was not sent. Name a file holding the server's own certificate, "
                               "followed by its authority's, with ServerCertificate= in %4.")
                    .arg(address(server), known->path, server.host, discoverySettingsFileName(m_appCode)),
                e.nativeCode());
        }
        // Any other unknown certificate gets the path-specific advice that logIn passed in.
        throw DbError(e.code(),
            QStringLiteral("The database server at %1 is not the server this workstation knows: its certificate is "
                           "not %2")
                .arg(address(server), advice.ifChanged),
            e.nativeCode());
    }
}

void KnownServer::logInFirst(DbSession& session) const
{
    // The first login trusts the server that answers it, and checks that the
    // one taking the login holds the certificate it presented.
    DbServer& server = session.server();
    // The certificate is fetched before activation so that the login is checked against exactly
    // what was presented.
    const QByteArray pem = fetchServerCertificate(server);
    const QString kept = keptCertificatePath();
    // Later connections of the session, and reconnections, check the server by what it presented now.
    server.serverCertificate = KnownCertificate::fromPem(pem, kept, DbCertificateSource::Presented);
    try {
        session.activate();
    } catch (const DbError& e) {
        // On failure the server keeps no unverified certificate for later connections.
        server.serverCertificate.reset();
        if (e.code() != DbErrorCode::UnknownCertificate)
            throw;
        throw DbError(e.code(),
            QStringLiteral("The database server at %1 could not be checked by the certificate it presented (one an "
                           "authority signed, or not its own). The password was not sent. Copy the server's "
                           "certificate, followed by its authority's where an authority signed it, to this "
                           "workstation and name it with ServerCertificate= in %2.")
                .arg(address(server), discoverySettingsFileName(m_appCode)),
            e.nativeCode());
    }
    // The certificate is kept only after a successful login. If it cannot be written, the session
    // is ended, so no session runs on a certificate that the next start would not find.
    if (!keep(pem, kept)) {
        session.deactivate();
        throw DbError(DbErrorCode::None, QStringLiteral("The server's certificate cannot be kept in %1").arg(kept));
    }
}
