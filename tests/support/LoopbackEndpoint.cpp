#include "support/LoopbackEndpoint.h"

#include <QHostAddress>
#include <arpa/inet.h>
#include <csignal>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

LoopbackEndpoint::LoopbackEndpoint(const QString& address, Handler handler, quint16 port)
    : m_handler(std::move(handler))
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at {};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(QHostAddress(address).toIPv4Address());
    socklen_t size = sizeof at;
    // A port given again must not wait out the links of its last listener.
    const int reuse = 1;
    if (port != 0 && m_listener >= 0)
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0
        || ::listen(m_listener, 16) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&at), &size) != 0) {
        ADD_FAILURE() << "nothing can listen on " << address.toStdString();
        return;
    }
    m_port = ntohs(at.sin_port);
    m_thread = std::thread([this] { serve(); });
}

LoopbackEndpoint::~LoopbackEndpoint()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    for (const int link : m_held)
        ::close(link);
    if (m_listener >= 0)
        ::close(m_listener);
}

LoopbackEndpoint::Handler LoopbackEndpoint::dropping()
{
    return [](int) { return AfterLink::Close; };
}

LoopbackEndpoint::Handler LoopbackEndpoint::stalling()
{
    return [](int) { return AfterLink::Hold; };
}

LoopbackEndpoint::Handler LoopbackEndpoint::relaying(quint16 port)
{
    return [port](int link) {
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (server >= 0 && ::connect(server, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
            pollfd ends[2] = { { link, POLLIN, 0 }, { server, POLLIN, 0 } };
            char buffer[16384];
            // Until either end hangs up, or both fall silent for long.
            for (bool open = true; open && ::poll(ends, 2, 5000) > 0;) {
                for (int from = 0; from < 2 && open; ++from) {
                    if (ends[from].revents == 0)
                        continue;
                    const ssize_t got = ::recv(ends[from].fd, buffer, sizeof buffer, 0);
                    open = got > 0 && ::send(ends[1 - from].fd, buffer, size_t(got), MSG_NOSIGNAL) == got;
                }
            }
        }
        if (server >= 0)
            ::close(server);
        return AfterLink::Close;
    };
}

void LoopbackEndpoint::serve()
{
    // A handler that writes TLS lets OpenSSL write to the socket itself: a
    // client that hung up mid-handshake must cost a failed write, not the
    // test program.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    while (!m_stop) {
        pollfd wait { m_listener, POLLIN, 0 };
        if (::poll(&wait, 1, 20) <= 0)
            continue;
        const int link = ::accept(m_listener, nullptr, nullptr);
        if (link < 0)
            continue;
        ++m_links;
        if (m_handler(link) == AfterLink::Hold)
            m_held.push_back(link);
        else
            ::close(link);
    }
}
