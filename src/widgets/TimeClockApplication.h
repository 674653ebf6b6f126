#pragma once

// The guard its notify shares with the handlers lives beside the error display.
#include "widgets/ErrorHook.h"

#include <QApplication>

// The program's application object. Its notify is the default error display:
// an error that an event handler lets out is shown, and the program goes on.
class TimeClockApplication : public QApplication
{
    Q_OBJECT

public:
    TimeClockApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The time clock's names, set as it starts: the application's name, under
    // which its settings live, its title and its version.
    static void setProgramNames();

    // The program's title, shown by the standard message dialogs. Never Qt's
    // application display name: the platform appends that to every window's
    // caption, and a dialog's caption is its own alone.
    static void setTitle(const QString& title);
    // The title set, or the application's name without one.
    static QString title();
};
