// The database layer's share of the process state: the installed clock and sleeper.

#include "db/Clock.h"
#include "db/Sleeper.h"
#include "db/WorkstationClock.h"
#include "support/ProcessStateGuard.h"

namespace
{

class DbState final : public ProcessStatePart
{
public:
    ~DbState() override
    {
        // The workstation clock is what an empty setting gives.
        setAppClock(m_clock == &workstationClock() ? nullptr : m_clock);
        setAppSleeper(m_sleeper);
    }

private:
    Clock* m_clock = &appClock();
    Sleeper* m_sleeper = &appSleeper();
};

const ProcessStatePartRegistration g_registration(
    []() -> std::unique_ptr<ProcessStatePart> { return std::make_unique<DbState>(); });

} // namespace
