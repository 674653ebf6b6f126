#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>

class QAbstractButton;

// Drives modal dialogs from inside their exec(): queued actions are applied,
// in order, to QApplication::activeModalWidget() as soon as one is up. Queue
// the actions first, then call the code that shows the dialog.
//
//     ModalDriver driver;
//     driver.then([](QWidget* dlg) { modal::click(modal::child<QAbstractButton>(dlg, "sbOK")); });
//     EXPECT_TRUE(ShowBigMessage(nullptr, "Saved", 2));
//
// A failure is reported when no modal widget comes up within the timeout for
// an action, and for each one still open that long after the last action (it
// is then rejected, so the test fails instead of hanging).
class ModalDriver : public QObject
{
public:
    using Action = std::function<void(QWidget*)>;

    explicit ModalDriver(int timeoutMs = 5000);
    ~ModalDriver() override;

    ModalDriver& then(Action action);
    // True once every queued action has run.
    bool done() const { return m_actions.empty(); }

private:
    void poll();

    std::deque<Action> m_actions;
    QTimer m_timer;
    QElapsedTimer m_waiting;
    int m_timeoutMs;
    bool m_failed = false;
};

namespace modal
{

// The descendant of root with this object name, or a test failure and null.
QWidget* findChildWidget(QWidget* root, const QString& name);

template <typename T> T* child(QWidget* root, const QString& name)
{
    return qobject_cast<T*>(findChildWidget(root, name));
}

// A mouse press and release in the middle of the button, as a finger would;
// a hidden or disabled button is a test failure and is not clicked.
void click(QAbstractButton* button);

// A key press followed by its release, delivered to target.
void pressKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Types text as the keyboard would, into the control of the window that has
// the focus (a keyboard-style card reader types the same way).
void typeText(QWidget* window, const QString& text);
// A key without text (Enter, Esc) to the control that has the focus, as typeText delivers it.
void typeKey(QWidget* window, int key);

} // namespace modal
