#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

// A TCP listener on a loopback address, on a thread of its own, since the
// program's side of a link (a login) blocks the test's thread. Each link that
// reaches it is handed to its handler on that thread, one after the other.
class LoopbackEndpoint
{
public:
    // What becomes of a link once its handler is done: closed, or held open
    // and silent until the endpoint ends, as a stalled server's would be.
    enum class AfterLink { Close, Hold };
    using Handler = std::function<AfterLink(int socket)>;

    // Listens on the loopback address given, on a free port or the one given.
    LoopbackEndpoint(const QString& address, Handler handler, quint16 port = 0);
    ~LoopbackEndpoint();
    LoopbackEndpoint(const LoopbackEndpoint&) = delete;
    LoopbackEndpoint& operator=(const LoopbackEndpoint&) = delete;

    // A stranger that drops each link at once, and one that never says a word.
    static Handler dropping();
    static Handler stalling();
    // Passes each link on to a server on 127.0.0.1, as that server reached at
    // another address would answer.
    static Handler relaying(quint16 port);

    // 0 when it could not listen.
    int port() const { return m_port; }
    // Links that reached it so far.
    int links() const { return m_links; }

private:
    void serve();

    Handler m_handler;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop { false };
    std::atomic<int> m_links { 0 };
    std::vector<int> m_held;
    std::thread m_thread;
};
