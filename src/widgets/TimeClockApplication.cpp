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

namespace
{
QString g_title;
}

void TimeClockApplication::setProgramNames()
{
    QApplication::setApplicationName(QStringLiteral("Time Clock"));
    setTitle(QStringLiteral("Employee Time Clock"));
    QApplication::setApplicationVersion(QStringLiteral(CVN_VERSION));
}

void TimeClockApplication::setTitle(const QString& title)
{
    g_title = title;
}

QString TimeClockApplication::title()
{
    return g_title.isEmpty() ? QApplication::applicationName() : g_title;
}
