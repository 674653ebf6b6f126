#pragma once

#include <QDateTime>
#include <atomic>

// A link of its own to the database server for reading the server's clock
// ("GetDateTime") on a thread that its owner must be able to let go of at any
// moment, as the program does when it closes. Every wait of the link on the
// server, its opening included, also watches a stop; the link's own thread
// then ends the link, so no other thread ever reaches its socket.
class ServerClockLink
{
public:
    // Ends the waits of the links that watch it, now and from then on; asked
    // for from any thread. The owner and its links share it, so its
    // descriptor stays open while anything may still wait on it.
    class Stop
    {
    public:
        Stop();
        ~Stop();
        Stop(const Stop&) = delete;
        Stop& operator=(const Stop&) = delete;

        void request();
        bool requested() const { return m_requested.load(); }
        // Readable once a stop has been requested.
        int descriptor() const { return m_descriptor; }

    private:
        int m_descriptor = -1;
        std::atomic<bool> m_requested { false };
    };

    virtual ~ServerClockLink() = default;

    // The server's date and time. Throws DbError: ConnectionLost when the
    // server is away or the stop came, StatementTimeout when the server did
    // not answer within the statement's limit.
    virtual QDateTime serverDateTime() = 0;
    // False once the link was lost, cut at its limit or stopped: the next
    // reading needs a new one.
    virtual bool isOpen() const = 0;
};
