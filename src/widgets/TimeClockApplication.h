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
};
