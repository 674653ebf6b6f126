#pragma once

#include "db/Database.h"
#include "db/ServerClockLink.h"

#include <chrono>
#include <memory>
#include <optional>

class PostgresDialect;
struct pg_conn;

// The PostgreSQL server's clock over a libpq link of its own, driven by
// libpq's calls that never block: Qt's driver opens its connections with a
// call that waits inside libpq, out of reach of any other thread, until the
// server answers or the connection time-out ends.
class PostgresClockLink final : public ServerClockLink
{
public:
    // Opens the link, logging in as the program's connections do. Throws DbError.
    PostgresClockLink(
        const PostgresDialect& dialect, DbServer server, const QString& remoteName, std::shared_ptr<Stop> stop);
    ~PostgresClockLink() override;
    PostgresClockLink(const PostgresClockLink&) = delete;
    PostgresClockLink& operator=(const PostgresClockLink&) = delete;

    QDateTime serverDateTime() override;
    bool isOpen() const override { return m_link != nullptr; }

private:
    using TimePoint = std::chrono::steady_clock::time_point;
    enum class Wait { Ready, TimedOut, Stopped };

    void open(DbServer server, const QString& remoteName);
    // Waits until the socket is ready for events, the time is up or the stop comes.
    Wait waitFor(int socket, short events, std::optional<TimePoint> until) const;
    // Ends the link; a question after it needs a new one.
    void drop();
    [[noreturn]] void fail(int code, const QString& message, const QString& nativeCode = {});

    const PostgresDialect& m_dialect;
    std::shared_ptr<Stop> m_stop;
    int m_limitMs = 0;
    pg_conn* m_link = nullptr;
};
