#pragma once

#include "db/Database.h"
#include "widgets/TouchDialog.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

class DateDropDown;
class QCalendarWidget;
class QComboBox;
class QLabel;
class QListWidget;
class SmoothButton;

// The seconds a chosen time gets: a clock-in starts at the beginning of its
// minute, a clock-out ends at the end of it.
enum class SecondsRule { ClockIn, ClockOut };
// What the dialog asks besides the date and the time.
enum class DateTimeAsk { DateAndTime, WithBusinessDayAndPosition };

// The four time lists' selection: hour entry (0 is 1, 11 is 12), tens and
// ones of the minutes, and AM (false) or PM (true).
struct TimeListsSelection {
    int hourIndex = 0;
    int minutes10 = 0;
    int minutes1 = 0;
    bool pm = false;

    bool operator==(const TimeListsSelection&) const = default;
};

TimeListsSelection timeListsFor(const QTime& time);
// The hour and minute the lists stand for, seconds 0.
QTime timeFromLists(const TimeListsSelection& lists);
// The time with the rule's seconds and milliseconds.
QDateTime withSecondsRule(const QDate& date, const QTime& time, SecondsRule rule);

// Picks a date on a calendar and a time on four lists, and, when asked, the
// record's business day and the staff member's position. Reached only
// through ShowChangeDateTime.
class TformChangeDateTime : public TouchDialog
{
    Q_OBJECT

public:
    TformChangeDateTime(QWidget* owner, const Database& db);

    QCalendarWidget* SmoothCalendar;
    QLabel* labToday;
    QLabel* labOldDateTime;
    QLabel* labDateCaption;
    QLabel* labDate;
    QLabel* labTimeCaption;
    QLabel* labTime;
    QListWidget* lbHour;
    QListWidget* lbMinutes10;
    QListWidget* lbMinutes1;
    QListWidget* lbAMPM;
    QLabel* labBusinessDay;
    DateDropDown* edBusinessDay;
    QLabel* labBusinessDayText;
    QLabel* labPositionTitle;
    QLabel* labPosition;
    QComboBox* cbPosition;
    SmoothButton* sbOK;
    SmoothButton* sbCancel;

    bool FOKPressed = false;

    void FormCreate();
    void sbOKClick();
    void sbCancelClick();
    // False keeps the dialog open.
    bool FormCloseQuery();
    void edBusinessDayClick();
    void edBusinessDayChange();
    void SmoothCalendarChange();
    void lbHourClick();

    void SetDateTime(const QDateTime& value);
    QDateTime GetDateTime(SecondsRule rule) const;
    // Fills the position list from the staff member's titles; false when
    // nobody has the code (the list then stays empty).
    bool loadPositions(const QString& staffCode);
    // The business day has been chosen (the field is no longer yellow).
    bool businessDayChosen() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TimeListsSelection listsSelection() const;

    Database m_db;
};

// Shows the dialog over owner. dateTime starts the dialog (an invalid or zero
// value is replaced by the workstation's time, in the caller's variable too)
// and receives the choice; businessDay and position receive theirs when they
// were asked. A position of 0 becomes 1 at once when asked. A staff code not
// found leaves the position list empty and the position as passed. True only
// for OK.
bool ShowChangeDateTime(const Database& db, QWidget* owner, QDateTime& dateTime, QDate& businessDay, SecondsRule rule,
    DateTimeAsk ask, const QString& staffCode, int& position);
