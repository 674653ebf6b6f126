/*
 * Relays TCP between loopback clients and one IPv4 server on a thread started by the constructor
 * and joined by the destructor, which sets m_stop. Each loop polls with a 20 ms timeout, accepts
 * clients, connects each to the server and copies bytes both ways.
 */
#include "support/TcpRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{

constexpr int kPollMs = 20;

} // namespace

TcpRelay::TcpRelay(const char* serverAddress, int serverPort) : m_serverPort(serverPort)
{
    if (inet_pton(AF_INET, serverAddress, &m_serverAddress) != 1)
        throw std::invalid_argument("the relay's server must be an IPv4 address");
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    // sin_port stays zero, so the kernel picks a free port; getsockname below reads it back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_listen, 16) != 0 || ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("the relay cannot listen on loopback");
    m_port = ntohs(address.sin_port);
    // Started last, after every member run() reads has been set.
    m_thread = std::thread([this] { run(); });
}

TcpRelay::~TcpRelay()
{
    m_stop = true;
    m_thread.join();
    ::close(m_listen);
}

void TcpRelay::run()
{
    std::vector<std::pair<int, int>> pairs; // client, server
    const auto closeAll = [&pairs] {
        for (const auto& [client, server] : pairs) {
            ::close(client);
            ::close(server);
        }
        pairs.clear();
    };
    while (!m_stop) {
        // exchange consumes one thaw request: all connections close and passing resumes.
        if (m_thaw.exchange(false)) {
            closeAll();
            m_frozen = false;
        }
        std::vector<pollfd> fds;
        const bool frozen = m_frozen;
        if (!frozen) {
            fds.push_back({ m_listen, POLLIN, 0 });
            for (const auto& [client, server] : pairs) {
                fds.push_back({ client, POLLIN, 0 });
                fds.push_back({ server, POLLIN, 0 });
            }
        }
        // Frozen, poll() gets no descriptors and just sleeps for the timeout, so nothing is read
        // or accepted, yet stop and thaw are still seen.
        if (::poll(fds.data(), fds.size(), kPollMs) <= 0 || frozen)
            continue;
        if (fds[0].revents & POLLIN) {
            const int client = ::accept(m_listen, nullptr, nullptr);
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address {};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = m_serverAddress;
            address.sin_port = htons(m_serverPort);
            if (client >= 0 && server >= 0
                && ::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                pairs.emplace_back(client, server);
            } else {
                ::close(client);
                ::close(server);
            }
        }
        std::vector<size_t> ended;
        // A pair accepted this round has no poll entries yet: with two old pairs fds holds 5
        // entries, so a new third pair (i = 2, 2i+2 = 6) waits for the next round.
        for (size_t i = 0; i < pairs.size() && 2 * i + 2 < fds.size(); ++i) {
            for (int side = 0; side < 2; ++side) {
                const pollfd& p = fds[1 + 2 * i + side];
                if (!(p.revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const int to = side == 0 ? pairs[i].second : pairs[i].first;
                char buffer[16384];
                const ssize_t n = ::read(p.fd, buffer, sizeof buffer);
                // A closed peer, a read error or a short send ends the pair; break skips the other
                // side so each index is listed once.
                if (n <= 0 || ::send(to, buffer, size_t(n), MSG_NOSIGNAL) != n) {
                    ended.push_back(i);
                    break;
                }
            }
        }
        // Erased from the highest index down so the lower indexes stay valid.
        for (auto it = ended.rbegin(); it != ended.rend(); ++it) {
            ::close(pairs[*it].first);
            ::close(pairs[*it].second);
            pairs.erase(pairs.begin() + long(*it));
        }
    }
    closeAll();
}
