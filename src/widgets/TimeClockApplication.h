#pragma once

#include <QApplication>
#include <functional>

// The program's application object. Its notify is the default error display:
// an error that an event handler lets out is shown, and the program goes on.
class TimeClockApplication : public QApplication
{
    Q_OBJECT

public:
    TimeClockApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// Runs action; an error it lets out is shown by the default error display
// instead of travelling on. False when that happened.
bool RunShowingErrors(const std::function<void()>& action);
