#pragma once

#include "support/ModalDriver.h"
#include "support/Tap.h"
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

// Taps line row of the list named.
inline void tapLine(QWidget* dialog, const char* list, int row)
{
    auto* view = modal::child<QListWidget>(dialog, QString::fromUtf8(list));
    ASSERT_TRUE(view);
    modal::tap(view, view->model()->index(row, 0));
}

// Taps the time on the four lists: hour 1 to 12, minutes, pm.
inline void chooseTime(QWidget* dialog, int hour, int minute, bool pm)
{
    tapLine(dialog, "lbHour", hour - 1);
    tapLine(dialog, "lbMinutes10", minute / 10);
    tapLine(dialog, "lbMinutes1", minute % 10);
    tapLine(dialog, "lbAMPM", pm ? 1 : 0);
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
