#pragma once

#include "db/Database.h"

#include <QDateTime>
#include <QObject>
#include <QThread>
#include <exception>

// Reads the server's date and time ("GetDateTime") on a thread and a
// connection of its own, so that a server that stops answering holds that
// thread, never the caller's: the screen's clock asks through it. The answer,
// or the error, comes back to the caller's thread as a signal. The limits are
// those of the connection it reads like.
class ServerTimeReader : public QObject
{
    Q_OBJECT

public:
    explicit ServerTimeReader(QObject* parent = nullptr);
    // Waits for a reading under way: its limits bound that wait.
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
    QThread m_thread;
    // Lives on m_thread and holds the connection there.
    QObject* m_worker = nullptr;
    bool m_reading = false;
};
