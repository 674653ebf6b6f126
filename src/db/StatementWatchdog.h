#pragma once

#include <chrono>
#include <memory>

class StatementInterrupt;

// One thread that watches the statements running on the program's threads:
// at its limit a statement is cancelled, and when the cancel has not ended it
// a little later (a stopped server answers nothing), it is cut off.
class StatementWatchdog
{
public:
    // How long after the cancel a statement still running is cut off.
    static constexpr std::chrono::milliseconds kCutAfter { 2000 };

    // Watches one statement from construction until finish() or destruction.
    class Watch
    {
    public:
        Watch(std::shared_ptr<StatementInterrupt> interrupt, int limitMs);
        ~Watch();
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;

        // The statement has returned; the watchdog leaves it alone from now on.
        void finish();
        // The statement ran for its whole limit: the watchdog stopped it, or
        // it ended by itself no sooner (a lock wait held to the limit).
        bool expired() const;
        // Stopping it cost the connection.
        bool connectionCut() const;

        // What the watchdog's thread shares with the statement's.
        struct Entry;

    private:
        std::shared_ptr<Entry> m_entry;
    };

private:
    friend class Watch;
    struct Shared;
    static Shared& shared();
};
