#pragma once

#include <QEvent>
#include <QList>
#include <QtGlobal>

class QObject;
class QWidget;

// A window message posted to the program's forms: a Qt custom event whose
// type is the message's number, with its two parameters.
class AppMessage : public QEvent
{
public:
    // The first number of the suite's own messages (WM_APP).
    static constexpr int kBase = 32768;
    // What the data module posts.
    static constexpr int kInactiveLogin = kBase + 637;
    static constexpr int kTableUpdate = kBase + 639;
    static constexpr int kDisCommand = kBase + 640;
    static constexpr int kIonCommand = kBase + 642;
    static constexpr int kDataConnectionOpened = kBase + 644;

    // Raises std::out_of_range for a number outside Qt's user event range: a
    // lower one is one of Qt's own event types, which handlers would read as
    // an event of another class.
    AppMessage(int message, qintptr wParam, qintptr lParam);
    // The event type of a message number, raising as the constructor does.
    static QEvent::Type eventType(int message);

    int message() const { return int(type()); }
    qintptr wParam() const { return m_wParam; }
    qintptr lParam() const { return m_lParam; }

private:
    qintptr m_wParam;
    qintptr m_lParam;
};

// Queues the message for form; it is handled later by the form's event loop,
// in the order posted.
void postAppMessage(QObject* form, int message, qintptr wParam = 0, qintptr lParam = 0);

// The program's forms: every top-level window of the application, shown or
// not; popups, tool tips and the like are not forms.
QList<QWidget*> appForms();
// The form the program's entry names as its main form; none until it does,
// and none again once that form is gone.
QWidget* appMainForm();
void setAppMainForm(QWidget* form);
