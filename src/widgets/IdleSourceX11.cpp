/*
 * Asks the X screensaver extension how long the session has gone without input. It gives -1 when
 * there is no X11 display, no extension or no info record.
 */
#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

// Milliseconds idle from the X server, or -1 when not on X11.
long x11IdleMs()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return -1;
    int eventBase = 0;
    int errorBase = 0;
    if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase))
        return -1;
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info)
        return -1;
    long idle = -1;
    if (XScreenSaverQueryInfo(display, DefaultRootWindow(display), info))
        idle = long(info->idle);
    // Freed whether or not the query filled it in.
    XFree(info);
    return idle;
}
