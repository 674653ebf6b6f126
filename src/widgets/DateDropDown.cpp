#include "widgets/DateDropDown.h"

#include "format/DateTimeFormat.h"
#include "format/NaiveDateTime.h"
#include "widgets/Fonts.h"

#include <QCalendarWidget>
#include <QDateTime>
#include <QScreen>

namespace
{

constexpr int kCalendarWidth = 420;
constexpr int kCalendarHeight = 320;

} // namespace

DateDropDown::DateDropDown(QWidget* parent) : QPushButton(parent), m_format(QStringLiteral("ddddd"))
{
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QPushButton::clicked, this, &DateDropDown::openCalendar);
    showDate();
}

void DateDropDown::setDate(const QDate& date)
{
    m_date = date;
    showDate();
}

void DateDropDown::setDisplayFormat(const QString& format)
{
    m_format = format;
    showDate();
}

void DateDropDown::showDate()
{
    setText(m_date.isValid() ? formatDateTime(m_format, naiveDateTime(m_date)) : QString());
}

void DateDropDown::setFieldColor(const QColor& color)
{
    setStyleSheet(QStringLiteral("DateDropDown { background-color: %1; color: black; border: 1px solid #7a7a7a; "
                                 "text-align: left; padding-left: 8px; }")
                      .arg(color.name()));
    m_fieldColor = color;
}

QColor DateDropDown::fieldColor() const
{
    return m_fieldColor;
}

bool DateDropDown::isCalendarOpen() const
{
    return m_calendar && m_calendar->isVisible();
}

void DateDropDown::openCalendar()
{
    if (isCalendarOpen())
        return;
    if (!m_calendar) {
        // A popup of its own: a touch outside closes it without a choice.
        m_calendar = new QCalendarWidget(this);
        m_calendar->setWindowFlags(Qt::Popup);
        m_calendar->setObjectName(QStringLiteral("calendar"));
        m_calendar->setFont(arialFont(19));
        m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        m_calendar->setGridVisible(true);
        m_calendar->resize(kCalendarWidth, kCalendarHeight);
        connect(m_calendar, &QCalendarWidget::clicked, this, &DateDropDown::pick);
        connect(m_calendar, &QCalendarWidget::activated, this, &DateDropDown::pick);
    }
    if (m_date.isValid())
        m_calendar->setSelectedDate(m_date);
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen* shown = screen()) {
        const QRect area = shown->availableGeometry();
        if (at.y() + kCalendarHeight > area.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - kCalendarHeight);
        at.setX(std::min(at.x(), area.right() - kCalendarWidth));
    }
    m_calendar->move(at);
    m_calendar->show();
}

void DateDropDown::pick(const QDate& date)
{
    m_calendar->hide();
    setDate(date);
    Q_EMIT dateChosen(date);
}
