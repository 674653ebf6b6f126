#pragma once

#include "db/Database.h"

#include <QThread>
#include <atomic>

class LinkCuttingRelay;

// Where the link to the database server breaks: right before the commit
// reaches the server (it never commits), or right after the server has
// committed, before its answer reaches the program; or the server stops as
// the statement reaches it (it may carry it out; nothing comes back, and
// every link stays open, as with freeze()). Ended: the server ends the link
// as the statement reaches it, carrying out nothing, and takes new links at
// once, as when an administrator or an idle cut ends a connection. HeldBack:
// the statement stops on its way and nothing comes back, and new links are
// refused until the server is brought back; the program gives up on the
// link, but the server's side of it stays open (a transaction on it open
// too) until the test lets the statement go on, as a server that stopped
// with the statement unread carries it out when it goes on.
enum class LinkCut { BeforeCommit, AfterCommit, Freeze, Ended, HeldBack };

// A loopback TCP relay between the program's connections and a PostgreSQL
// server that, when told, cuts the link at the next COMMIT of a connection
// through it, or stops passing anything on. It relays on its own thread, since a database call blocks the
// test's thread until the answer comes or the link breaks.
class LinkCuttingProxy
{
public:
    LinkCuttingProxy(const QString& serverHost, quint16 serverPort);
    ~LinkCuttingProxy();
    LinkCuttingProxy(const LinkCuttingProxy&) = delete;
    LinkCuttingProxy& operator=(const LinkCuttingProxy&) = delete;

    // The loopback port the program connects to in place of the server's.
    quint16 port() const { return m_port; }
    // Brings the server back after a cut (until then new links are refused)
    // and opens the named connection to its database through the proxy, in
    // clear, so the proxy can tell the statements.
    Database open(const DbServer& server, const QString& remoteName, const QString& connectionName) const;
    void cutAtNextCommit(LinkCut where);
    // The same at the next statement whose text or values hold text: a
    // statement that commits by itself.
    void cutAtNextStatementHolding(const QByteArray& text, LinkCut where);
    // A server that has stopped, as far as its clients can tell: every link
    // stays open and passes nothing on, and new links wait.
    void freeze();
    // Ends every link so far and passes new ones on again.
    void thaw();
    // How many links were cut so far.
    int cuts() const;
    // How many new links came to log in (not to cancel a statement) while
    // the server was frozen.
    int loginsWhileFrozen() const;
    // The server is back after a cut, as it comes back after a restart: new
    // links pass again, and the program reconnects by itself.
    void bringBack();
    // The statement held back goes on to the server right after the program
    // has sent a statement holding text on another link.
    void letHeldGoOnceSent(const QByteArray& text);
    // Waits until the server has answered the statement held back; false
    // when it has not within the time.
    bool waitForHeldAnswer(int msecs) const;
    // How often the program has sent text to the server through the relay
    // (statements go in clear), since the relay began or forgetSent.
    int sentHolding(const QByteArray& text) const;
    void forgetSent();

private:
    QThread m_thread;
    LinkCuttingRelay* m_relay = nullptr;
    quint16 m_port = 0;
};

// The server as a test that cuts its link reaches it: a lost statement and
// the reconnection after it each end in moments, so a press that meets the
// cut is told within the test's time.
DbServer withShortLimits(DbServer server);
