#pragma once

#include <QApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <functional>
#include <utility>

// Runs each step on the active modal widget once its condition holds, from a
// timer that keeps firing inside nested waits (a card reader's wait for a
// swipe, say), where a blocking wait of the test's own would never see the
// condition change. Queue the steps first, then call the code that opens the
// dialog.
class WhenReady : public QObject
{
public:
    using Condition = std::function<bool()>;
    using Step = std::function<void(QWidget*)>;

    WhenReady()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (m_steps.empty() || !modal || !m_steps.front().first(modal))
                return;
            const Step step = m_steps.front().second;
            m_steps.pop_front();
            // Run after this tick returns: a step that opens a dialog of its
            // own must leave the timer free to fire inside it.
            QTimer::singleShot(0, this, [step, target = QPointer<QWidget>(modal)] {
                if (target)
                    step(target);
            });
        });
        m_timer.start();
    }
    WhenReady& then(Condition condition, Step step)
    {
        return then([condition = std::move(condition)](QWidget*) { return condition(); }, std::move(step));
    }
    // A condition on the modal widget itself.
    WhenReady& then(std::function<bool(QWidget*)> condition, Step step)
    {
        m_steps.emplace_back(std::move(condition), std::move(step));
        return *this;
    }
    // Every step has been taken (a step runs just after its condition is met).
    bool done() const { return m_steps.empty(); }

private:
    QTimer m_timer;
    std::deque<std::pair<std::function<bool(QWidget*)>, Step>> m_steps;
};
