// The widget layer's share of the process state: the installed beeper, idle
// source and message sink, and the error handler.

#include "support/ProcessStateGuard.h"
#include "widgets/Beeper.h"
#include "widgets/ErrorHook.h"
#include "widgets/IdleSource.h"
#include "widgets/MessageSink.h"

namespace
{

class WidgetsState final : public ProcessStatePart
{
public:
    ~WidgetsState() override
    {
        setAppBeeper(m_beeper);
        setAppIdleSource(m_idle);
        setAppMessages(m_messages);
        setUnhandledErrorHandler(m_errorHandler);
    }

private:
    Beeper* m_beeper = &appBeeper();
    IdleSource* m_idle = &appIdleSource();
    MessageSink* m_messages = &appMessages();
    UnhandledErrorHandler m_errorHandler = unhandledErrorHandler();
};

const ProcessStatePartRegistration g_registration(
    []() -> std::unique_ptr<ProcessStatePart> { return std::make_unique<WidgetsState>(); });

} // namespace
