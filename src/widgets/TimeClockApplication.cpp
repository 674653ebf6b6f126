#include "widgets/TimeClockApplication.h"

#include "widgets/ErrorHook.h"

#include <stdexcept>

TimeClockApplication::TimeClockApplication(int& argc, char** argv) : QApplication(argc, argv)
{
}

bool TimeClockApplication::notify(QObject* receiver, QEvent* event)
{
    bool handled = false;
    RunShowingErrors([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

bool RunShowingErrors(const std::function<void()>& action)
{
    try {
        action();
        return true;
    } catch (const std::exception& error) {
        showUnhandledError(error);
    } catch (...) {
        showUnhandledError(std::runtime_error("An unknown error occurred."));
    }
    return false;
}
