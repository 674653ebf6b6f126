// A stranger for the network-namespace test: FakePostgresServer at a real
// address of its own, run inside the namespace by "ip netns exec". It says
// "listening" once it takes links, and when standard input closes or SIGTERM
// comes it says what the logins gave it and ends.
#include "support/FakePostgresServer.h"

#include <QByteArray>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 4 || (std::strcmp(argv[1], "scram") != 0 && std::strcmp(argv[1], "cleartext") != 0)) {
        std::fprintf(stderr, "usage: %s scram|cleartext <address> <port>\n", argv[0]);
        return 2;
    }
    // Blocked before the listener's thread starts, so only the signalfd below sees it.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    const int signals = signalfd(-1, &stop, SFD_CLOEXEC);

    const auto login = std::strcmp(argv[1], "scram") == 0 ? FakePostgresServer::Login::ScramPlus
                                                          : FakePostgresServer::Login::ClearText;
    FakePostgresServer stranger(login, argv[2], {}, quint16(std::atoi(argv[3])));
    if (stranger.port() == 0 || signals < 0)
        return 1;
    std::printf("listening\n");
    std::fflush(stdout);

    pollfd ends[2] = { { STDIN_FILENO, POLLIN, 0 }, { signals, POLLIN, 0 } };
    char buffer[256];
    for (bool open = true; open;) {
        if (::poll(ends, 2, -1) < 0) {
            open = errno == EINTR;
            continue;
        }
        if (ends[1].revents != 0)
            break;
        if (ends[0].revents != 0)
            open = ::read(STDIN_FILENO, buffer, sizeof buffer) > 0;
    }
    std::printf("links %d\nlogins %d\nproofs %lld\npasswords %s\n", stranger.links(), stranger.logins(),
        static_cast<long long>(stranger.proofs().size()), stranger.passwords().toHex().constData());
    std::fflush(stdout);
    return 0;
}
