#pragma once

#include <chrono>
#include <functional>
#include <optional>

struct DbServer;

// The time one action on the screen (a press) may keep it waiting for the
// database: its statements and reconnections together get one statement's
// limit plus one connection time-out of the server, so the screen answers
// within that however the server fails (frozen, unreachable, gone midway).
// A budget opened while another is open belongs to the outer one. A budget
// governs the statements of the thread that opened it; waits on other threads
// are not the screen's.
class WaitBudget
{
public:
    // Told as each wait of the action on the server begins: the screen cannot
    // paint while the wait holds its thread, so a sign of work goes up first.
    using WaitSign = std::function<void()>;

    // The sign belongs to the outer action, as the budget does.
    explicit WaitBudget(WaitSign sign = {});
    ~WaitBudget();
    WaitBudget(const WaitBudget&) = delete;
    WaitBudget& operator=(const WaitBudget&) = delete;

    // The whole wait an action may take on the server; nullopt when its
    // statements have no limit.
    static std::optional<std::chrono::milliseconds> allowance(const DbServer& server);
    // What the open action may still wait on the server; nullopt when no
    // action is open or the server sets no limit. Never below zero.
    static std::optional<std::chrono::milliseconds> left(const DbServer& server);
    // Counts a wait towards the open action, if any.
    static void spend(std::chrono::milliseconds waited);

    // Counts the time from construction to destruction towards the open action.
    class Waiting
    {
    public:
        Waiting();
        ~Waiting();
        Waiting(const Waiting&) = delete;
        Waiting& operator=(const Waiting&) = delete;

    private:
        std::chrono::steady_clock::time_point m_start;
    };

private:
    bool m_outer = false;
};
