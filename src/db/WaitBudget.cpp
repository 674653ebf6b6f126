#include "db/WaitBudget.h"

#include "db/Database.h"

#include <algorithm>
#include <utility>

namespace
{

// The open action's waits so far; nullopt while no action is open. A
// thread's statements belong to actions of that thread alone.
thread_local std::optional<std::chrono::milliseconds> g_spent;
thread_local WaitBudget::WaitSign g_sign;

} // namespace

WaitBudget::WaitBudget(WaitSign sign)
{
    if (g_spent)
        return;
    g_spent = std::chrono::milliseconds(0);
    g_sign = std::move(sign);
    m_outer = true;
}

WaitBudget::~WaitBudget()
{
    if (!m_outer)
        return;
    g_spent.reset();
    g_sign = nullptr;
}

std::optional<std::chrono::milliseconds> WaitBudget::allowance(const DbServer& server)
{
    if (server.statementTimeoutMs <= 0)
        return std::nullopt;
    return std::chrono::milliseconds(server.statementTimeoutMs) + std::chrono::seconds(server.connectTimeoutSeconds);
}

std::optional<std::chrono::milliseconds> WaitBudget::left(const DbServer& server)
{
    const std::optional<std::chrono::milliseconds> whole = allowance(server);
    if (!g_spent || !whole)
        return std::nullopt;
    return std::max(*whole - *g_spent, std::chrono::milliseconds(0));
}

void WaitBudget::spend(std::chrono::milliseconds waited)
{
    if (g_spent)
        *g_spent += waited;
}

WaitBudget::Waiting::Waiting()
{
    if (g_sign)
        g_sign();
    m_start = std::chrono::steady_clock::now();
}

WaitBudget::Waiting::~Waiting()
{
    // Rounded up: a wait is never counted as shorter than it was.
    spend(std::chrono::ceil<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start));
}
