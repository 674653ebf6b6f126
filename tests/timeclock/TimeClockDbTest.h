#pragma once

#include "support/DataModuleFixture.h"
#include "support/Fakes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

// A data module on fresh databases with a few ways to put staff and
// permissions in.
class TimeClockDbTest : public DataModuleTest
{
protected:
    FakeClock clock;
    FakeBeeper beeper;

    void addStaff(const QString& code, const QString& pin, int group, const QString& first = QStringLiteral("Pat"),
        const QString& last = QStringLiteral("Lee"), const QString& title = {}, const QString& title2 = {},
        const QString& title3 = {})
    {
        exec(QStringLiteral("INSERT INTO \"Staff\" (\"Code\", \"Password\", \"Security Group\", \"Status\", "
                            "\"First Name\", \"Last Name\", \"Title\", \"Title 2\", \"Title 3\") "
                            "VALUES (?, ?, ?, 'Full Time', ?, ?, ?, ?, ?)"),
            { code, pin, group, first, last, title, title2, title3 });
    }
    void addGroup(int number) { exec(QStringLiteral("INSERT INTO \"Groups\" (\"Number\") VALUES (?)"), { number }); }
    void deny(int group, int operation)
    {
        exec(QStringLiteral("INSERT INTO \"Permissions\" (\"Group Number\", \"Operation\") VALUES (?, ?)"),
            { group, operation });
    }
};

// Types text as the keyboard would, into the control of the window that has
// the focus (a keyboard-style card reader types the same way).
inline void typeText(QWidget* window, const QString& text)
{
    for (const QChar c : text) {
        QWidget* target = window->focusWidget() ? window->focusWidget() : window;
        const int key = c.toUpper().unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &release);
    }
}

// A key without text (Enter, Esc), as typeText delivers it.
inline void typeKey(QWidget* window, int key)
{
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    const QString text = key == Qt::Key_Return ? QStringLiteral("\r")
        : key == Qt::Key_Escape                ? QStringLiteral("\x1b")
                                               : QString();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}
