#pragma once

#include "support/ModalDriver.h"
#include "timeclock/ChangeDateTime.h"
#include "widgets/DateDropDown.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QLabel>
#include <QListWidget>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>

// What a finger does on the correction's dialogs.
namespace correction
{

// Picks the day on the business-day field's drop-down calendar.
inline void chooseBusinessDay(QWidget* dialog, const QDate& day)
{
    auto* field = modal::child<DateDropDown>(dialog, QStringLiteral("edBusinessDay"));
    ASSERT_TRUE(field);
    modal::click(field);
    ASSERT_TRUE(field->isCalendarOpen());
    field->calendar()->setSelectedDate(day);
    // Enter on the calendar's day grid is a choice, as a tap is.
    QWidget* grid = field->calendar()->findChild<QTableView*>();
    ASSERT_TRUE(grid);
    modal::pressKey(grid, Qt::Key_Return);
    EXPECT_FALSE(field->isCalendarOpen());
}

// Selects the time on the four lists: hour 1 to 12, minutes, pm.
inline void chooseTime(QWidget* dialog, int hour, int minute, bool pm)
{
    modal::child<QListWidget>(dialog, QStringLiteral("lbHour"))->setCurrentRow(hour - 1);
    modal::child<QListWidget>(dialog, QStringLiteral("lbMinutes10"))->setCurrentRow(minute / 10);
    modal::child<QListWidget>(dialog, QStringLiteral("lbMinutes1"))->setCurrentRow(minute % 10);
    modal::child<QListWidget>(dialog, QStringLiteral("lbAMPM"))->setCurrentRow(pm ? 1 : 0);
}

inline void press(QWidget* dialog, const char* button)
{
    modal::click(modal::child<QAbstractButton>(dialog, QString::fromUtf8(button)));
}

// Presses the button once the driver's action has returned, for a press
// that opens a dialog of its own: the driver can then answer that one.
inline void pressLater(QWidget* dialog, const char* button)
{
    QTimer::singleShot(0, dialog, [dialog, button] { press(dialog, button); });
}

// The large message's text; the message is closed with OK.
inline QString answerMessage(QWidget* message)
{
    const auto* label = message->findChild<QLabel*>(QStringLiteral("labMessage"));
    const QString text = label ? label->text() : message->objectName();
    press(message, "sbOK");
    return text;
}

} // namespace correction
