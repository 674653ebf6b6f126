#include "widgets/TimeClockApplication.h"

TimeClockApplication::TimeClockApplication(int& argc, char** argv) : QApplication(argc, argv)
{
}

bool TimeClockApplication::notify(QObject* receiver, QEvent* event)
{
    bool handled = false;
    runShowingErrors([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
