#include "db/ServerCertificate.h"

#include "db/Database.h"

#include <QDir>
#include <QFile>
#include <QNetworkProxy>
#include <QSslCertificateExtension>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QTemporaryFile>
#include <QtEndian>
#include <algorithm>
#include <limits>

namespace
{

// PostgreSQL's SSLRequest: its length and the code asking for TLS.
constexpr quint32 kSslRequestLength = 8;
constexpr quint32 kSslRequestCode = 80877103;

[[noreturn]] void fail(const DbServer& server, int code, const QString& why)
{
    throw DbError(code, QStringLiteral("The database server at %1:%2 %3").arg(server.host).arg(server.port).arg(why));
}

} // namespace

namespace
{

// What a server presented on a handshake of our own, and what is wrong with
// it checked against the given authorities (the system's where none are
// given). The whole handshake ends by `by`, however the server stalls.
struct Presented {
    QList<QSslCertificate> chain;
    QList<QSslError> errors;
};

Presented handshake(
    const DbServer& server, std::chrono::steady_clock::time_point by, const QList<QSslCertificate>& authorities)
{
    const auto waitMs = [by] {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(by - std::chrono::steady_clock::now());
        return int(std::clamp<qint64>(left.count(), 1, std::numeric_limits<int>::max()));
    };
    QSslSocket socket;
    // Straight to the server, as the login goes: Qt would otherwise take a
    // proxy from the environment (http_proxy, all_proxy), which could answer
    // for the server.
    socket.setProxy(QNetworkProxy::NoProxy);
    if (!authorities.isEmpty()) {
        QSslConfiguration configuration = socket.sslConfiguration();
        configuration.setCaCertificates(authorities);
        socket.setSslConfiguration(configuration);
    }
    socket.connectToHost(server.host, quint16(server.port));
    if (!socket.waitForConnected(waitMs()))
        fail(server, DbErrorCode::ConnectionLost, QStringLiteral("cannot be reached: ") + socket.errorString());

    char request[kSslRequestLength];
    qToBigEndian(kSslRequestLength, request);
    qToBigEndian(kSslRequestCode, request + 4);
    socket.write(request, sizeof request);
    char answer = 0;
    if (!socket.waitForBytesWritten(waitMs()) || (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(waitMs()))
        || !socket.getChar(&answer))
        fail(server, DbErrorCode::ConnectionLost, QStringLiteral("did not answer: ") + socket.errorString());
    if (answer != 'S') {
        fail(server, DbErrorCode::LoginRefused,
            QStringLiteral("offered no encrypted connection. The password was not sent. If that address is not your "
                           "server, someone else answered in its place."));
    }

    // Whether the certificate is to be trusted is the caller's question; here
    // it is only read.
    socket.setPeerVerifyMode(QSslSocket::QueryPeer);
    socket.startClientEncryption();
    if (!socket.waitForEncrypted(waitMs()))
        fail(server, DbErrorCode::ConnectionLost, QStringLiteral("did not complete TLS: ") + socket.errorString());
    Presented presented { socket.peerCertificateChain(), socket.sslHandshakeErrors() };
    socket.abort();
    if (presented.chain.isEmpty())
        fail(server, DbErrorCode::LoginRefused, QStringLiteral("presented no certificate. The password was not sent."));
    return presented;
}

} // namespace

std::chrono::steady_clock::time_point handshakeDeadline(const DbServer& server)
{
    return std::chrono::steady_clock::now() + std::chrono::seconds(std::max(server.connectTimeoutSeconds, 1));
}

QByteArray fetchServerCertificate(const DbServer& server)
{
    QByteArray pem;
    for (const QSslCertificate& certificate : handshake(server, handshakeDeadline(server), {}).chain)
        pem += certificate.toPem();
    return pem;
}

namespace
{

// As OpenSSL reads a certificate when it builds a chain: one that may sign
// others. An old (version 1) self-signed certificate counts as one.
bool signsForOthers(const QSslCertificate& certificate)
{
    for (const QSslCertificateExtension& extension : certificate.extensions()) {
        if (extension.name() == u"basicConstraints")
            return extension.value().toMap().value(QStringLiteral("ca")).toBool();
    }
    return certificate.version() == "1" && certificate.isSelfSigned();
}

// A name a certificate is made out to that libpq can match: a host name (not
// a wildcard) before an address, else the common name.
QString nameIn(const QSslCertificate& certificate)
{
    const auto names = certificate.subjectAlternativeNames();
    for (const QString& dns : names.values(QSsl::DnsEntry)) {
        if (!dns.contains(u'*'))
            return dns;
    }
    const QStringList addresses = names.values(QSsl::IpAddressEntry);
    if (!addresses.isEmpty())
        return addresses.first();
    return certificate.subjectInfo(QSslCertificate::CommonName).value(0);
}

// Whether the file holds the certificate that issued this one.
bool issuedWithin(const QSslCertificate& certificate, const QList<QSslCertificate>& file)
{
    const QList<QByteArray> attributes = certificate.issuerInfoAttributes();
    return std::ranges::any_of(file, [&](const QSslCertificate& issuer) {
        return issuer.subjectInfoAttributes() == attributes
            && std::ranges::all_of(attributes, [&](const QByteArray& attribute) {
                   return issuer.subjectInfo(attribute) == certificate.issuerInfo(attribute);
               });
    });
}

} // namespace

struct KnownCertificate::CheckedCopy {
    QString path;
    ~CheckedCopy()
    {
        if (!path.isEmpty())
            QFile::remove(path);
    }

    // Written from the certificates as they were read, so libpq meets nothing
    // else a file may hold that Qt passed over (a "TRUSTED CERTIFICATE", a
    // revocation list).
    static std::shared_ptr<const CheckedCopy> of(const QList<QSslCertificate>& certificates)
    {
        QByteArray pem;
        for (const QSslCertificate& certificate : certificates)
            pem += certificate.toPem();
        auto copy = std::make_shared<CheckedCopy>();
        QTemporaryFile file(QDir::tempPath() + QStringLiteral("/cvn-server-certificate-XXXXXX.pem"));
        file.setAutoRemove(false);
        if (!file.open())
            return copy;
        copy->path = file.fileName();
        if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || file.write(pem) != pem.size()
            || !file.flush()) {
            file.close();
            QFile::remove(copy->path);
            copy->path.clear();
        }
        return copy;
    }
};

std::shared_ptr<const KnownCertificate> KnownCertificate::read(const QString& path, DbCertificateSource source)
{
    QFile file(path);
    return fromPem(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray(), path, source);
}

std::shared_ptr<const KnownCertificate> KnownCertificate::fromPem(
    const QByteArray& pem, const QString& path, DbCertificateSource source)
{
    auto known = std::make_shared<KnownCertificate>();
    known->path = path;
    known->certificates = QSslCertificate::fromData(pem, QSsl::Pem);
    known->m_copy = CheckedCopy::of(known->certificates);
    const QList<QSslCertificate>& certificates = known->certificates;
    // A server that presented a self-signed certificate alone presented its
    // own, whether or not it is marked as one that may sign others (as
    // "openssl req -x509" marks it): only that server holds its key.
    if (source == DbCertificateSource::Presented && certificates.size() == 1 && certificates.first().isSelfSigned())
        return known;
    bool ownFound = false;
    bool authority = false;
    for (const QSslCertificate& certificate : certificates) {
        const bool signs = signsForOthers(certificate);
        if (!certificate.isSelfSigned() && !issuedWithin(certificate, certificates))
            known->lacksAuthority = true;
        if (signs || !certificate.isSelfSigned())
            authority = true;
        if (!signs && !certificate.isSelfSigned() && !ownFound) {
            ownFound = true;
            known->name = nameIn(certificate);
        }
    }
    if (ownFound) {
        known->check = Check::ServerName;
    } else if (authority
        && std::ranges::all_of(certificates, [](const QSslCertificate& c) { return c.isSelfSigned(); })) {
        known->check = Check::ByPresented;
    } else if (authority) {
        known->check = Check::Address;
    }
    return known;
}

QString KnownCertificate::checkedFile() const
{
    return m_copy ? m_copy->path : QString();
}

std::shared_ptr<const KnownCertificate> KnownCertificate::settledFor(const QSslCertificate& presented) const
{
    auto settled = std::make_shared<KnownCertificate>(*this);
    if (check != Check::ByPresented)
        return settled;
    if (!certificates.contains(presented)) {
        settled->check = Check::Address;
        return settled;
    }
    settled->certificates = { presented };
    settled->m_copy = CheckedCopy::of(settled->certificates);
    settled->name = nameIn(presented);
    settled->check = signsForOthers(presented) && !settled->name.isEmpty() ? Check::OwnName : Check::Itself;
    return settled;
}

QString KnownCertificate::checkedName(const DbServer& server) const
{
    switch (check) {
    case Check::Itself:
        return {};
    case Check::ServerName:
    case Check::OwnName:
        return name.isEmpty() ? server.host : name;
    case Check::Address:
    case Check::ByPresented:
        break;
    }
    return server.host;
}

KnownCertificate::Presentation KnownCertificate::presentedBy(
    const DbServer& server, std::chrono::steady_clock::time_point by) const
{
    if (certificates.isEmpty())
        return Presentation();
    const Presented presented = handshake(server, by, certificates);
    const QSslCertificate& own = presented.chain.first();
    Presentation result { Match::Other, own };
    if (certificates.contains(own)) {
        result.match = Match::Known;
    } else if (authority()) {
        // The name and the dates are the login's to check, by its own rules.
        const bool leadsToAuthority = std::ranges::all_of(presented.errors, [](const QSslError& error) {
            return error.error() == QSslError::HostNameMismatch || error.error() == QSslError::CertificateExpired
                || error.error() == QSslError::CertificateNotYetValid;
        });
        if (leadsToAuthority)
            result.match = Match::Signed;
    }
    return result;
}
