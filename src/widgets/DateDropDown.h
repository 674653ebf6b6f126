#pragma once

#include <QColor>
#include <QDate>
#include <QPointer>
#include <QPushButton>

#include <QCalendarWidget>

// A date field with a drop-down calendar, large enough for a finger: the
// field shows the date, and a touch opens the calendar below it. Picking a
// day closes the calendar and is reported as chosen, even the day already
// shown, since choosing is what counts.
class DateDropDown : public QPushButton
{
    Q_OBJECT

public:
    explicit DateDropDown(QWidget* parent = nullptr);

    QDate date() const { return m_date; }
    void setDate(const QDate& date);
    // The format of the shown date, in the program's format language.
    void setDisplayFormat(const QString& format);

    // Opens the calendar, unless it is open already.
    void openCalendar();
    bool isCalendarOpen() const;
    // The calendar, while it is open; null otherwise.
    QCalendarWidget* calendar() const { return m_calendar; }

    // The field's background, which may carry a state.
    void setFieldColor(const QColor& color);
    QColor fieldColor() const;

Q_SIGNALS:
    // A day was picked on the calendar.
    void dateChosen(const QDate& date);

private:
    void showDate();
    void pick(const QDate& date);

    QDate m_date;
    QString m_format;
    QColor m_fieldColor;
    QPointer<QCalendarWidget> m_calendar;
};
