/*
 * Steers modal dialogs from a 10 ms timer whose ticks also run inside a dialog's exec(), and sends
 * clicks and keys to widgets. then() queues actions and starts the timer; poll() hands the front
 * action the visible active modal widget, then watches until none is left. Failures go through
 * ADD_FAILURE, so the helpers return rather than abort.
 */
#include "support/ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

ModalDriver::ModalDriver(int timeoutMs) : m_timeoutMs(timeoutMs)
{
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &ModalDriver::poll);
}

ModalDriver::~ModalDriver()
{
    // Skipped after a timeout failure, which already stands for the actions left in the queue.
    if (!m_actions.empty() && !m_failed)
        ADD_FAILURE() << m_actions.size() << " modal action(s) never ran";
}

ModalDriver& ModalDriver::then(Action action)
{
    m_actions.push_back(std::move(action));
    // Only the first action of a run starts the clock, so its timeout counts from the first then()
    // call.
    if (!m_timer.isActive()) {
        m_waiting.start();
        m_timer.start();
    }
    return *this;
}

void ModalDriver::poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (m_actions.empty()) {
        // Watching for a dialog the actions should have closed.
        if (!modal) {
            m_timer.stop();
        } else if (m_waiting.elapsed() > m_timeoutMs) {
            ADD_FAILURE() << "modal widget '" << modal->objectName().toStdString()
                          << "' still open after the last action";
            // Watching goes on: the code may answer a rejected dialog with
            // another one (a dialog that asks again), which would hang too.
            m_waiting.restart();
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        }
        return;
    }
    if (!modal || !modal->isVisible()) {
        if (m_waiting.elapsed() > m_timeoutMs) {
            m_timer.stop();
            // Keeps the destructor from reporting the leftover actions again; the queue stays as
            // it is.
            m_failed = true;
            ADD_FAILURE() << "no modal widget appeared within " << m_timeoutMs << " ms";
        }
        return;
    }
    // Dequeued before it runs: an action that opens another dialog gets poll() ticks inside that
    // dialog's exec(), and those must see the next action, not this one.
    Action action = std::move(m_actions.front());
    m_actions.pop_front();
    action(modal);
    // The next action's timeout counts from here.
    m_waiting.restart();
}

namespace modal
{

QWidget* findChildWidget(QWidget* root, const QString& name)
{
    QWidget* found = root ? root->findChild<QWidget*>(name) : nullptr;
    if (!found)
        ADD_FAILURE() << "no child named " << name.toStdString();
    return found;
}

void click(QAbstractButton* button)
{
    if (!button) {
        ADD_FAILURE() << "no button to click";
        return;
    }
    if (!button->isVisible() || !button->isEnabled()) {
        ADD_FAILURE() << "button '" << button->objectName().toStdString()
                      << "' cannot be clicked: " << (button->isVisible() ? "disabled" : "hidden");
        return;
    }
    const QPointF local = QRectF(button->rect()).center();
    const QPointF global = button->mapToGlobal(local);
    // The press carries LeftButton as held and the release no buttons held; sendEvent delivers
    // both synchronously, so the click is complete before click() returns.
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(button, &release);
}

namespace
{

void sendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

// The text a key without a character of its own carries.
QString keyText(int key)
{
    // Return and Enter both give a carriage return; keys not listed get empty text.
    return key == Qt::Key_Space                         ? QStringLiteral(" ")
        : key == Qt::Key_Return || key == Qt::Key_Enter ? QStringLiteral("\r")
        : key == Qt::Key_Escape                         ? QStringLiteral("\x1b")
                                                        : QString();
}

QWidget* focusOf(QWidget* window)
{
    return window->focusWidget() ? window->focusWidget() : window;
}

} // namespace

void pressKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers)
{
    if (!target) {
        ADD_FAILURE() << "no widget to send the key to";
        return;
    }
    sendKey(target, key, modifiers, keyText(key));
}

void typeText(QWidget* window, const QString& text)
{
    // Qt's letter key codes are the upper-case characters: 'a' is sent as Qt::Key_A with the text
    // "a". The focus is looked up anew for each character.
    for (const QChar c : text)
        sendKey(focusOf(window), c.toUpper().unicode(), Qt::NoModifier, QString(c));
}

void typeKey(QWidget* window, int key)
{
    sendKey(focusOf(window), key, Qt::NoModifier, keyText(key));
}

} // namespace modal
