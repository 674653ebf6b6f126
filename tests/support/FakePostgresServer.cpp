/*
 * Plays a PostgreSQL server on loopback just far enough to capture a login. The endpoint hands
 * each accepted socket to talk. talk reads the start packet and answers a TLS request: 'N' without
 * TLS, or 'S' and a handshake on the context the Tls part built once at construction. It then
 * reads the real start packet and asks either for a clear-text password or for a SCRAM exchange.
 * Captured passwords and proofs are appended under m_mutex, which the getters also take, and
 * m_logins is atomic, so the counters and captures can be read while links are served.
 */
#include "support/FakePostgresServer.h"

#include <QHostAddress>
#include <QtEndian>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <sys/time.h>

namespace
{

// Codes a start packet carries in place of a protocol version (a TLS request and a cancel
// request), followed by the authentication request codes this server sends.
constexpr quint32 kSslRequestCode = 80877103;
constexpr quint32 kCancelRequestCode = 80877102;
constexpr quint32 kAuthenticationCleartextPassword = 3;
constexpr quint32 kAuthenticationSasl = 10;
constexpr quint32 kAuthenticationSaslContinue = 11;
// However a login goes, nothing of it waits longer.
constexpr int kWaitMs = 2000;

// An authentication request: 'R', its length, its code and its data.
QByteArray authentication(quint32 code, const QByteArray& data = {})
{
    // Nine bytes: the type byte, four length bytes and four code bytes. The length counts itself
    // and the code but not the type, hence 8 + data; e.g. the clear-text request is 9 bytes
    // carrying length 8.
    QByteArray message(9, '\0');
    message[0] = 'R';
    qToBigEndian<quint32>(quint32(8 + data.size()), message.data() + 1);
    qToBigEndian<quint32>(code, message.data() + 5);
    return message + data;
}

} // namespace

// A throwaway key and a certificate for it, made for one server.
struct FakePostgresServer::Tls {
    // Either loads a certificate and key given as PEM, or generates a P-256 key and an X.509 v3
    // certificate for it, signed by that key or by the given authority's key; either way it keeps
    // an SSL server context serving the certificate and its PEM text.
    explicit Tls(const Certificate& made)
    {
        if (!made.madeCertificate.isEmpty()) {
            useMade(made);
            return;
        }
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* cert = X509_new();
        // Version value 2 means X.509 v3, which the extensions added below require.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        // Without notAfter the certificate is valid from an hour ago to a day ahead; with one it
        // is valid from 2000 on, so a past notAfter yields one that has already expired.
        if (made.notAfter.isEmpty()) {
            X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
            X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
        } else {
            ASN1_TIME_set_string(X509_getm_notBefore(cert), "20000101000000Z");
            ASN1_TIME_set_string(X509_getm_notAfter(cert), made.notAfter.constData());
        }
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(
            name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(made.name.constData()), -1, -1, 0);
        const auto extend = [cert](int nid, const char* value) {
            X509V3_CTX context;
            X509V3_set_ctx_nodb(&context);
            X509V3_set_ctx(&context, nullptr, cert, nullptr, nullptr, 0);
            X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
            X509_add_ext(cert, extension, -1);
            X509_EXTENSION_free(extension);
        };
        if (!made.alternativeName.isEmpty()) {
            const bool address = QHostAddress(QString::fromLatin1(made.alternativeName)).protocol()
                != QHostAddress::UnknownNetworkLayerProtocol;
            extend(NID_subject_alt_name, ((address ? "IP:" : "DNS:") + made.alternativeName).constData());
        }
        if (made.marksAuthority)
            extend(NID_basic_constraints, "critical,CA:TRUE");
        // The certificate's own key signs unless an authority is given; the authority's
        // certificate and key are then owned here and freed after signing.
        EVP_PKEY* signer = key;
        X509* issuer = nullptr;
        if (made.authorityCertificate.isEmpty()) {
            X509_set_issuer_name(cert, name);
        } else {
            BIO* in = BIO_new_mem_buf(made.authorityCertificate.constData(), int(made.authorityCertificate.size()));
            issuer = PEM_read_bio_X509(in, nullptr, nullptr, nullptr);
            BIO_free(in);
            in = BIO_new_mem_buf(made.authorityKey.constData(), int(made.authorityKey.size()));
            signer = PEM_read_bio_PrivateKey(in, nullptr, nullptr, nullptr);
            BIO_free(in);
            // The issuer name is taken from the authority's subject, so a verifier looks for that
            // authority as the signer.
            X509_set_issuer_name(cert, X509_get_subject_name(issuer));
        }
        X509_sign(cert, signer, EVP_sha256());
        // The context serves the certificate with the generated key, whichever key signed it.
        context = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(context, cert);
        SSL_CTX_use_PrivateKey(context, key);
        BIO* out = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(out, cert);
        char* data = nullptr;
        const long size = BIO_get_mem_data(out, &data);
        pem = QByteArray(data, int(size));
        BIO_free(out);
        if (issuer) {
            X509_free(issuer);
            EVP_PKEY_free(signer);
        }
        // The context took its own references to the certificate and key, so the local ones can be
        // released.
        X509_free(cert);
        EVP_PKEY_free(key);
    }
    ~Tls() { SSL_CTX_free(context); }

    // certificate() returns the text exactly as given, while the context serves the first
    // certificate read from it with the given key.
    void useMade(const Certificate& made)
    {
        BIO* in = BIO_new_mem_buf(made.madeCertificate.constData(), int(made.madeCertificate.size()));
        X509* cert = PEM_read_bio_X509(in, nullptr, nullptr, nullptr);
        BIO_free(in);
        in = BIO_new_mem_buf(made.madeKey.constData(), int(made.madeKey.size()));
        EVP_PKEY* key = PEM_read_bio_PrivateKey(in, nullptr, nullptr, nullptr);
        BIO_free(in);
        context = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(context, cert);
        SSL_CTX_use_PrivateKey(context, key);
        pem = made.madeCertificate;
        X509_free(cert);
        EVP_PKEY_free(key);
    }

    SSL_CTX* context = nullptr;
    QByteArray pem;
};

// One accepted link, in clear or, once started, in TLS.
class FakePostgresServer::Link
{
public:
    // Receives and sends time out after kWaitMs, here 2 s and 0 µs, so a stalled client makes read
    // or send fail and the link end.
    explicit Link(int fd) : m_fd(fd)
    {
        const timeval wait { kWaitMs / 1000, 0 };
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    }
    ~Link()
    {
        // Only a link that started TLS has an SSL object to shut down.
        if (m_ssl) {
            SSL_shutdown(m_ssl);
            SSL_free(m_ssl);
        }
    }
    bool startTls(SSL_CTX* context)
    {
        // From here on, send and read go through m_ssl; a failed handshake returns false and talk
        // drops the link.
        m_ssl = SSL_new(context);
        SSL_set_fd(m_ssl, m_fd);
        return SSL_accept(m_ssl) == 1;
    }
    bool send(const QByteArray& data)
    {
        if (m_ssl)
            return SSL_write(m_ssl, data.constData(), int(data.size())) == int(data.size());
        // MSG_NOSIGNAL keeps a client that already hung up from raising SIGPIPE; a short or failed
        // send counts as failure.
        return ::send(m_fd, data.constData(), size_t(data.size()), MSG_NOSIGNAL) == ssize_t(data.size());
    }
    bool read(char* into, int size)
    {
        // Loops because recv and SSL_read may return fewer bytes than asked; end of stream, an
        // error or a timeout returns false.
        while (size > 0) {
            const int got = m_ssl ? SSL_read(m_ssl, into, size) : int(::recv(m_fd, into, size_t(size), 0));
            if (got <= 0)
                return false;
            into += got;
            size -= got;
        }
        return true;
    }
    // A packet of the link's start: its length, then the rest.
    bool readStartPacket(QByteArray& body)
    {
        char head[4];
        if (!read(head, 4))
            return false;
        const quint32 length = qFromBigEndian<quint32>(head);
        // The length counts its own four bytes, so 8 is the smallest packet with a code; e.g.
        // length 8 leaves a 4-byte body holding just the code. The 10000 cap refuses a bogus
        // length before the resize.
        if (length < 8 || length > 10000)
            return false;
        body.resize(length - 4);
        return read(body.data(), int(body.size()));
    }
    // A message after the start: its type, its length, then the rest.
    bool readMessage(char expectedType, QByteArray& body)
    {
        char type = 0;
        char length[4];
        // A message of any other type ends the exchange.
        if (!read(&type, 1) || !read(length, 4) || type != expectedType)
            return false;
        const quint32 size = qFromBigEndian<quint32>(length);
        // Here the length excludes the type byte but counts itself, so 4 means an empty body.
        if (size < 4 || size > 10000)
            return false;
        body.resize(size - 4);
        return read(body.data(), int(body.size()));
    }

private:
    int m_fd;
    SSL* m_ssl = nullptr;
};

FakePostgresServer::FakePostgresServer(Login login, const char* address)
    : FakePostgresServer(login, address, Certificate())
{
}

// Only ScramPlus builds a Tls, so a ClearText server answers every TLS request with 'N'. Each
// accepted socket goes to talk, after which the endpoint is told to close it.
FakePostgresServer::FakePostgresServer(Login login, const char* address, const Certificate& certificate, quint16 port)
    : m_login(login),
      m_tls(login == Login::ScramPlus ? std::make_unique<Tls>(certificate) : nullptr),
      m_endpoint(
          QString::fromLatin1(address),
          [this](int fd) {
              talk(fd);
              return LoopbackEndpoint::AfterLink::Close;
          },
          port)
{
}

FakePostgresServer::~FakePostgresServer() = default;

QByteArray FakePostgresServer::passwords() const
{
    const std::lock_guard lock(m_mutex);
    return m_passwords;
}

QList<QByteArray> FakePostgresServer::proofs() const
{
    const std::lock_guard lock(m_mutex);
    return m_proofs;
}

QByteArray FakePostgresServer::certificate() const
{
    // Empty for ClearText, which has no certificate.
    return m_tls ? m_tls->pem : QByteArray();
}

void FakePostgresServer::talk(int fd)
{
    Link link(fd);
    QByteArray body;
    if (!link.readStartPacket(body))
        return;
    // The body's first four bytes are the protocol version or a request code.
    quint32 code = qFromBigEndian<quint32>(body.constData());
    if (code == kSslRequestCode) {
        if (!m_tls) {
            // Without TLS the client may go on in clear on the same link.
            link.send("N");
        } else if (!link.send("S") || !link.startTls(m_tls->context)) {
            return;
        }
        // After the TLS answer the client sends its real start packet, inside TLS when the
        // handshake succeeded.
        if (!link.readStartPacket(body))
            return;
        code = qFromBigEndian<quint32>(body.constData());
    }
    // A cancel request is not a login: it is neither counted nor answered.
    if (code == kCancelRequestCode)
        return;
    // Counted before authentication, so a client that drops out at the password request still
    // counts as a login begun.
    ++m_logins;
    if (m_login == Login::ClearText)
        askForClearText(link);
    else
        askForScram(link);
}

void FakePostgresServer::askForClearText(Link& link)
{
    QByteArray password;
    // The body is the password as sent, its terminating NUL included, so several logins leave
    // NUL-separated passwords in one buffer.
    if (!link.send(authentication(kAuthenticationCleartextPassword)) || !link.readMessage('p', password))
        return;
    const std::lock_guard lock(m_mutex);
    m_passwords += password;
}

void FakePostgresServer::askForScram(Link& link)
{
    QByteArray initial;
    // Offers both mechanisms, each name ended by a NUL and the list by one more; the explicit
    // length 34 keeps the embedded NULs, which a plain literal would cut at the first.
    if (!link.send(authentication(kAuthenticationSasl, QByteArray("SCRAM-SHA-256-PLUS\0SCRAM-SHA-256\0\0", 34)))
        || !link.readMessage('p', initial))
        return;
    // The mechanism's name, the length of the client-first message, and the message ("...,r=nonce").
    const qsizetype start = initial.indexOf(",r=");
    if (start < 0)
        return;
    // The nonce runs from after ",r=" to the next comma; e.g. "n,,n=,r=abc" gives "abc".
    const QByteArray clientNonce = initial.mid(start + 3).split(',').first();
    // The server nonce must begin with the client's. The fixed salt and an iteration count of 1
    // make each captured proof cheap to test against candidate passwords.
    const QByteArray serverFirst
        = "r=" + clientNonce + "fakeserver" + ",s=" + QByteArray("chosen-by-the-stranger").toBase64() + ",i=1";
    QByteArray clientFinal;
    if (!link.send(authentication(kAuthenticationSaslContinue, serverFirst)) || !link.readMessage('p', clientFinal))
        return;
    // Only a client-final message with a proof is kept; anything else ends the login with nothing
    // recorded.
    if (!clientFinal.contains(",p="))
        return;
    const std::lock_guard lock(m_mutex);
    m_proofs << clientFinal;
}
