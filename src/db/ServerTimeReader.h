#pragma once

#include "db/Database.h"
#include "db/ServerClockLink.h"

#include <QDateTime>
#include <QObject>
#include <QThread>
#include <exception>
#include <memory>

// Reads the server's date and time ("GetDateTime") on a thread and a link of
// its own, so that a server that stops answering holds that thread, never the
// caller's: the screen's clock asks through it. The answer, or the error,
// comes back to the caller's thread as a signal. The limits are those of the
// connection it reads like. Only a server that keeps a clock of its own is
// asked (Database::serverKeepsItsOwnClock).
class ServerTimeReader : public QObject
{
    Q_OBJECT

public:
    explicit ServerTimeReader(QObject* parent = nullptr);
    // Ends a reading under way at once, whatever it waits for on the server:
    // the program closes without waiting on a server that has stopped.
    ~ServerTimeReader() override;

    // Asks the server that `like` leads to for its time, unless an earlier
    // question is still unanswered; returns whether it asked.
    bool read(const Database& like);
    // A question is out and neither its answer nor its error is back.
    bool isReading() const { return m_reading; }

Q_SIGNALS:
    void answered(const QDateTime& serverTime);
    // The reading failed; the error (a DbError, mostly) is rethrown to be read.
    void failed(const std::exception_ptr& error);

private:
    // Ends the waits of the reading's link; the thread's link shares it.
    std::shared_ptr<ServerClockLink::Stop> m_stop;
    QThread m_thread;
    // Lives on m_thread and holds the link there.
    QObject* m_worker = nullptr;
    bool m_reading = false;
};
