// A stranger on the network answering in the server's place: the password
// never reaches it unless the restaurant relaxed the login.

#include "db/Database.h"
#include "support/DbTest.h"
#include "support/MessageLanguage.h"

#include <QtEndian>
#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{

constexpr quint32 kSslRequestCode = 80877103;
constexpr quint32 kCancelRequestCode = 80877102;

// A loopback server that speaks just enough of PostgreSQL's protocol to ask
// each login for its password in clear text, as a rogue one would, and
// keeps whatever password comes. It has no TLS to offer.
class ClearTextPasswordServer
{
public:
    ClearTextPasswordServer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(m_listener, 8) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~ClearTextPasswordServer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listener);
    }

    int port() const { return m_port; }
    QByteArray passwords() const
    {
        const std::lock_guard lock(m_mutex);
        return m_passwords;
    }
    int logins() const { return m_logins; }

private:
    // Waits up to a second for the socket; false when nothing came.
    bool readable(int fd) const
    {
        for (int waited = 0; waited < 1000 && !m_stop; waited += 50) {
            pollfd p { fd, POLLIN, 0 };
            if (::poll(&p, 1, 50) > 0)
                return true;
        }
        return false;
    }
    bool readExactly(int fd, char* into, size_t size) const
    {
        while (size > 0) {
            if (!readable(fd))
                return false;
            const ssize_t got = ::recv(fd, into, size, 0);
            if (got <= 0)
                return false;
            into += got;
            size -= size_t(got);
        }
        return true;
    }
    // One packet of the start of a link: its length, then the rest.
    bool readStartPacket(int fd, QByteArray& body) const
    {
        char head[4];
        if (!readExactly(fd, head, 4))
            return false;
        const quint32 length = qFromBigEndian<quint32>(head);
        if (length < 8 || length > 10000)
            return false;
        body.resize(length - 4);
        return readExactly(fd, body.data(), size_t(body.size()));
    }

    void serve()
    {
        while (!m_stop) {
            if (!readable(m_listener))
                continue;
            const int fd = ::accept(m_listener, nullptr, nullptr);
            if (fd < 0)
                continue;
            talk(fd);
            ::close(fd);
        }
    }

    void talk(int fd)
    {
        QByteArray body;
        if (!readStartPacket(fd, body))
            return;
        quint32 code = qFromBigEndian<quint32>(body.constData());
        if (code == kSslRequestCode) {
            ::send(fd, "N", 1, MSG_NOSIGNAL);
            if (!readStartPacket(fd, body))
                return;
            code = qFromBigEndian<quint32>(body.constData());
        }
        if (code == kCancelRequestCode)
            return;
        ++m_logins;
        // AuthenticationCleartextPassword.
        const char askForPassword[] = { 'R', 0, 0, 0, 8, 0, 0, 0, 3 };
        ::send(fd, askForPassword, sizeof askForPassword, MSG_NOSIGNAL);
        char type = 0;
        char length[4];
        if (!readExactly(fd, &type, 1) || !readExactly(fd, length, 4))
            return;
        const quint32 size = qFromBigEndian<quint32>(length);
        if (type != 'p' || size < 4 || size > 10000)
            return;
        QByteArray password(int(size - 4), '\0');
        if (!readExactly(fd, password.data(), size_t(password.size())))
            return;
        const std::lock_guard lock(m_mutex);
        m_passwords += password;
    }

    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop { false };
    std::atomic<int> m_logins { 0 };
    mutable std::mutex m_mutex;
    QByteArray m_passwords;
};

DbServer serverAt(int port, DbLoginSecurity security)
{
    DbServer server;
    server.engine = DbEngine::Postgres;
    server.host = QStringLiteral("127.0.0.1");
    server.port = port;
    server.user = QStringLiteral("CVN User");
    server.password = QStringLiteral("s3cret-pw");
    server.loginSecurity = security;
    return server;
}

TEST(LoginSecurityTest, ARogueServerAskingForTheClearTextPasswordNeverGetsIt)
{
    // libpq words its refusal in the workstation's language; the message
    // that names the server comes all the same.
    for (const char* locale : { "C.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8" }) {
        SCOPED_TRACE(locale);
        MessageLanguage language(locale);
        ASSERT_TRUE(language.installed()) << "scripts/install-deps.sh generates the locale";
        ClearTextPasswordServer rogue;
        ASSERT_NE(rogue.port(), 0);
        try {
            Database::open(
                serverAt(rogue.port(), DbLoginSecurity::Required), QStringLiteral("CVN Data"), QStringLiteral("rogue"));
            ADD_FAILURE() << "logged in to the rogue server";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().startsWith(
                QStringLiteral("The database server at 127.0.0.1:%1 did not prove that it is the restaurant's server")
                    .arg(rogue.port())))
                << e.what();
            EXPECT_TRUE(e.message().contains(QStringLiteral("The password was not sent."))) << e.what();
        }
        Database::close(QStringLiteral("rogue"));
        EXPECT_EQ(rogue.passwords(), QByteArray());
    }
}

// What the relaxed setting costs, and proof that the stand-in would catch
// the password if it came.
TEST(LoginSecurityTest, TheRelaxedLoginHandsThePasswordToWhoeverAsks)
{
    ClearTextPasswordServer rogue;
    ASSERT_NE(rogue.port(), 0);
    EXPECT_THROW(Database::open(serverAt(rogue.port(), DbLoginSecurity::Relaxed), QStringLiteral("CVN Data"),
                     QStringLiteral("rogue")),
        DbError);
    Database::close(QStringLiteral("rogue"));
    EXPECT_EQ(rogue.passwords(), QByteArray("s3cret-pw\0", 10));
}

// The real server over TLS, asking for the password in clear: refused,
// unless the login is relaxed, when the server takes the password.
TEST(LoginSecurityTest, AServerAskingForTheClearTextPasswordOverTlsIsRefused)
{
    DbServer pg;
    CVN_REQUIRE_POSTGRES(testPostgresServer(pg));
    DbServer weak = sessionServer(pg, QStringLiteral("ClearTextLogin"));
    try {
        Database::open(weak, QStringLiteral("postgres"), QStringLiteral("weak"));
        ADD_FAILURE() << "logged in with the password in clear";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("The database server at %1:%2 did not prove").arg(pg.host).arg(pg.port)))
            << e.what();
    }
    Database::close(QStringLiteral("weak"));
    weak.loginSecurity = DbLoginSecurity::Relaxed;
    EXPECT_NO_THROW(Database::open(weak, QStringLiteral("postgres"), QStringLiteral("weak")));
    Database::close(QStringLiteral("weak"));
}

} // namespace
