/*
 * Supplies the idle time read through appIdleSource: the X server's count where there is one, else
 * a timer that the application's own input restarts. The timer runs from construction, and the
 * event filter is installed on the first query that finds no X11 count.
 */
#include "widgets/IdleSource.h"

#include "format/ProcessService.h"

#include <QEvent>
#include <QGuiApplication>

// X11's headers define names that clash with Qt's, so they stay in a file of their own.
long x11IdleMs();

SessionIdleSource::SessionIdleSource()
{
    m_sinceInput.start();
}

int SessionIdleSource::idleSeconds()
{
    const long ms = x11IdleMs();
    // Integer division truncates, so 2999 ms reads as 2 seconds.
    if (ms >= 0)
        return int(ms / 1000);
    // Until this first fallback query nothing restarts the timer, so the count runs from
    // construction.
    if (!m_filterInstalled && qApp) {
        qApp->installEventFilter(this);
        m_filterInstalled = true;
    }
    return int(m_sinceInput.elapsed() / 1000);
}

bool SessionIdleSource::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        m_sinceInput.restart();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

namespace
{
ProcessService<IdleSource> g_idle([]() -> IdleSource& {
    static SessionIdleSource session;
    return session;
});
} // namespace

IdleSource& appIdleSource()
{
    return g_idle.get();
}

void setAppIdleSource(IdleSource* source)
{
    g_idle.install(source);
}
