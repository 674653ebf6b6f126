/*
 * Keeps one process-wide handler in g_handler. showUnhandledError sends each error to it, or to
 * the message sink's error dialog when none is set, and runShowingErrors wraps a call so that
 * anything it throws ends there.
 */
#include "widgets/ErrorHook.h"

#include "widgets/MessageSink.h"

#include <QString>
#include <stdexcept>
#include <utility>

namespace
{
UnhandledErrorHandler g_handler;
}

UnhandledErrorHandler setUnhandledErrorHandler(UnhandledErrorHandler handler)
{
    return std::exchange(g_handler, std::move(handler));
}

const UnhandledErrorHandler& unhandledErrorHandler()
{
    return g_handler;
}

void showUnhandledError(const std::exception& error)
{
    if (g_handler)
        g_handler(error);
    else
        showStandardError(error);
}

void showStandardError(const std::exception& error)
{
    appMessages().show(MessageType::Error, QString::fromUtf8(error.what()));
}

bool runShowingErrors(const std::function<void()>& action)
{
    try {
        action();
        return true;
    } catch (const std::exception& error) {
        showUnhandledError(error);
    } catch (...) {
        // An exception of another type has no what() to read, so it is shown with a fixed text.
        showUnhandledError(std::runtime_error("An unknown error occurred."));
    }
    return false;
}
