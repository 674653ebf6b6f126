#pragma once

#include <atomic>
#include <thread>

// A TCP relay on loopback, on its own thread, between clients and one
// loopback server. Frozen, it keeps every connection open and passes nothing
// on, not even new connections: a server that has stopped, as far as its
// clients can tell.
class TcpRelay
{
public:
    TcpRelay(const char* serverAddress, int serverPort);
    ~TcpRelay();
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    int port() const { return m_port; }
    void freeze() { m_frozen = true; }
    // Ends every connection so far and passes new ones on again.
    void thaw() { m_thaw = true; }

private:
    void run();

    int m_listen = -1;
    int m_port = 0;
    int m_wake[2] = { -1, -1 };
    unsigned m_serverAddress = 0;
    int m_serverPort = 0;
    std::atomic<bool> m_frozen { false };
    std::atomic<bool> m_thaw { false };
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};
