#include "timeclock/ChangeDateTime.h"

#include "data/BigMessage.h"
#include "data/CVNCommon.h"
#include "data/InternationalFormats.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "db/DbTypes.h"
#include "format/DateTimeFormat.h"
#include "widgets/BgrColor.h"
#include "widgets/DateDropDown.h"
#include "widgets/ErrorHook.h"
#include "widgets/FingerScrolling.h"
#include "widgets/Fonts.h"
#include "widgets/ModalDialog.h"
#include "widgets/SmoothButton.h"
#include "widgets/Tag.h"
#include "widgets/WidgetFactory.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>

namespace
{

const QString kStaffTitles
    = QStringLiteral("SELECT \"Title\", \"Title 2\", \"Title 3\" FROM \"Staff\" WHERE \"Code\" = ?");
const QString kBusinessDayMissing
    = QStringLiteral("Please set the Business Day to the date that this item belongs to.");

// The business day not chosen yet ($00FFFF).
constexpr quint32 kNotChosenBgr = 0x00FFFF;

constexpr int kClientWidth = 880;
constexpr int kClientHeight = 600;
constexpr QSize kCell(60, 46);

// A list of touch-sized cells laid out in rows, one choice at a time.
QListWidget* makeChoiceList(
    QWidget* parent, const QString& name, const QStringList& entries, const QRect& geometry, QSize cell = kCell)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setGeometry(geometry);
    list->setFont(arialFont(21, QFont::Bold));
    list->setFlow(QListView::LeftToRight);
    list->setWrapping(true);
    list->setResizeMode(QListView::Adjust);
    list->setGridSize(cell);
    list->setUniformItemSizes(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setFocusPolicy(Qt::NoFocus);
    scrollByFinger(list);
    for (const QString& entry : entries) {
        auto* item = new QListWidgetItem(entry, list);
        item->setTextAlignment(Qt::AlignCenter);
        item->setSizeHint(cell - QSize(4, 4));
    }
    return list;
}

QStringList numbers(int from, int to, int step = 1)
{
    QStringList list;
    for (int n = from; n <= to; n += step)
        list << QString::number(n);
    return list;
}

} // namespace

TimeListsSelection timeListsFor(const QTime& time)
{
    const int h = time.hour();
    TimeListsSelection lists;
    lists.pm = h >= 12;
    lists.hourIndex = h % 12 == 0 ? 11 : h % 12 - 1;
    lists.minutes10 = time.minute() / 10;
    lists.minutes1 = time.minute() % 10;
    return lists;
}

QTime timeFromLists(const TimeListsSelection& lists)
{
    int hour = lists.hourIndex + 1;
    if (!lists.pm && lists.hourIndex == 11)
        hour = 0;
    else if (lists.pm && hour < 12)
        hour += 12;
    return QTime(hour, 10 * lists.minutes10 + lists.minutes1);
}

QDateTime withSecondsRule(const QDate& date, const QTime& time, SecondsRule rule)
{
    const bool in = rule == SecondsRule::ClockIn;
    return db::naive(date, QTime(time.hour(), time.minute(), in ? 0 : 59, in ? 0 : 999));
}

TformChangeDateTime::TformChangeDateTime(QWidget* owner, const Database& db) : TouchDialog(owner), m_db(db)
{
    setObjectName(QStringLiteral("formChangeDateTime"));
    setWindowTitle(QStringLiteral("Change Date And Time"));
    setTag(this, kTagDark);
    setFixedSize(kClientWidth, kClientHeight);
    const QFont captionFont = arialFont(19, QFont::Bold);

    labOldDateTime = makeLabel(this, QStringLiteral("labOldDateTime"), QRect(20, 12, 840, 32),
        arialFont(21, QFont::Bold), Qt::white, Qt::AlignLeft | Qt::AlignVCenter);
    setTag(labOldDateTime, kTagWhiteText);

    SmoothCalendar = new QCalendarWidget(this);
    SmoothCalendar->setObjectName(QStringLiteral("SmoothCalendar"));
    SmoothCalendar->setGeometry(20, 52, 400, 300);
    SmoothCalendar->setFont(arialFont(17));
    SmoothCalendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    SmoothCalendar->setGridVisible(true);
    labToday = makeLabel(this, QStringLiteral("labToday"), QRect(20, 354, 400, 26), arialFont(16), Qt::white,
        Qt::AlignHCenter | Qt::AlignVCenter);
    setTag(labToday, kTagWhiteText);

    labDateCaption = makeLabel(this, QStringLiteral("labDateCaption"), QRect(440, 52, 170, 30), captionFont, Qt::white,
        Qt::AlignLeft | Qt::AlignVCenter);
    labDateCaption->setText(QStringLiteral("Time Clock Date:"));
    labDate = makeLabel(this, QStringLiteral("labDate"), QRect(615, 52, 255, 30), captionFont, Qt::white,
        Qt::AlignLeft | Qt::AlignVCenter);
    labTimeCaption = makeLabel(this, QStringLiteral("labTimeCaption"), QRect(440, 86, 170, 30), captionFont, Qt::white,
        Qt::AlignLeft | Qt::AlignVCenter);
    labTimeCaption->setText(QStringLiteral("Time:"));
    labTime = makeLabel(this, QStringLiteral("labTime"), QRect(615, 86, 255, 30), captionFont, Qt::white,
        Qt::AlignLeft | Qt::AlignVCenter);
    for (QLabel* label : { labDateCaption, labDate, labTimeCaption, labTime })
        setTag(label, kTagWhiteText);

    lbHour = makeChoiceList(this, QStringLiteral("lbHour"), numbers(1, 12), QRect(440, 124, 244, 142));
    lbAMPM = makeChoiceList(this, QStringLiteral("lbAMPM"), { QStringLiteral("AM"), QStringLiteral("PM") },
        QRect(706, 124, 148, 50), QSize(72, 46));
    lbMinutes10 = makeChoiceList(this, QStringLiteral("lbMinutes10"), numbers(0, 50, 10), QRect(440, 276, 364, 50));
    lbMinutes1 = makeChoiceList(this, QStringLiteral("lbMinutes1"), numbers(0, 9), QRect(440, 334, 304, 96));

    labBusinessDay = makeLabel(this, QStringLiteral("labBusinessDay"), QRect(20, 392, 150, 40), captionFont, Qt::white,
        Qt::AlignLeft | Qt::AlignVCenter);
    labBusinessDay->setText(QStringLiteral("Business Day:"));
    setTag(labBusinessDay, kTagWhiteText);
    edBusinessDay = new DateDropDown(this);
    edBusinessDay->setObjectName(QStringLiteral("edBusinessDay"));
    edBusinessDay->setGeometry(170, 390, 250, 44);
    edBusinessDay->setFont(arialFont(19));
    labBusinessDayText = makeLabel(this, QStringLiteral("labBusinessDayText"), QRect(20, 440, 400, 80), arialFont(15),
        Qt::white, Qt::AlignLeft | Qt::AlignTop);
    labBusinessDayText->setWordWrap(true);
    labBusinessDayText->setText(QStringLiteral(
        "The business day will normally be the same as the date of clock in. Business day selection affects the pay "
        "period in which this entry will be reported."));
    setTag(labBusinessDayText, kTagWhiteText);

    labPositionTitle = makeLabel(this, QStringLiteral("labPositionTitle"), QRect(440, 444, 110, 40), captionFont,
        Qt::white, Qt::AlignLeft | Qt::AlignVCenter);
    labPositionTitle->setText(QStringLiteral("Position:"));
    setTag(labPositionTitle, kTagWhiteText);
    labPosition = makeLabel(this, QStringLiteral("labPosition"), QRect(560, 444, 300, 40), captionFont, Qt::white,
        Qt::AlignLeft | Qt::AlignVCenter);
    cbPosition = new QComboBox(this);
    cbPosition->setObjectName(QStringLiteral("cbPosition"));
    cbPosition->setGeometry(560, 442, 300, 44);
    cbPosition->setFont(arialFont(19));
    cbPosition->setEditable(false);
    // The drop-down's list is dragged as every other list; left to itself it
    // chooses the entry under a finger that slides over it.
    scrollByFinger(cbPosition->view());

    sbOK = makeSmoothButton(this, QStringLiteral("sbOK"), QStringLiteral("OK"), QRect(440, 520, 200, 60), captionFont);
    sbCancel = makeSmoothButton(
        this, QStringLiteral("sbCancel"), QStringLiteral("Cancel"), QRect(660, 520, 200, 60), captionFont);
    for (SmoothButton* button : { sbOK, sbCancel })
        setTextColor(button, QPalette::ButtonText, colorFromBgr(kDialogButtonTextBgr));
    setCancelButton(sbCancel);

    connect(sbOK, &QAbstractButton::clicked, this, guard(this, &TformChangeDateTime::sbOKClick));
    connect(sbCancel, &QAbstractButton::clicked, this, guard(this, &TformChangeDateTime::sbCancelClick));
    connect(SmoothCalendar, &QCalendarWidget::selectionChanged, this,
        guard(this, &TformChangeDateTime::SmoothCalendarChange));
    for (QListWidget* list : { lbHour, lbMinutes10, lbMinutes1, lbAMPM })
        connect(list, &QListWidget::currentRowChanged, this, guard(this, &TformChangeDateTime::lbHourClick));
    connect(edBusinessDay, &QAbstractButton::clicked, this, guard(this, &TformChangeDateTime::edBusinessDayClick));
    connect(edBusinessDay, &DateDropDown::dateChosen, this, guard(this, &TformChangeDateTime::edBusinessDayChange));

    centerOnOwnerScreen();
    FormCreate();
}

void TformChangeDateTime::FormCreate()
{
    ApplyColorScheme(this);
    const QDate today = appClock().now().date();
    labToday->setText(
        QStringLiteral("Today: ") + formatDateTime(QStringLiteral("ddddd"), db::naive(today, QTime(0, 0))));
    edBusinessDay->setDate(today);
    edBusinessDay->setFieldColor(QApplication::palette().color(QPalette::Base));
}

void TformChangeDateTime::sbOKClick()
{
    FOKPressed = true;
    close();
}

void TformChangeDateTime::sbCancelClick()
{
    FOKPressed = false;
    close();
}

bool TformChangeDateTime::businessDayChosen() const
{
    return edBusinessDay->fieldColor() != colorFromBgr(kNotChosenBgr);
}

bool TformChangeDateTime::FormCloseQuery()
{
    if (FOKPressed && !edBusinessDay->isHidden() && !businessDayChosen()) {
        ShowBigMessage(this, kBusinessDayMissing, 0);
        // Not pressed after all: a close from elsewhere now is no OK.
        FOKPressed = false;
        return false;
    }
    return true;
}

void TformChangeDateTime::closeEvent(QCloseEvent* event)
{
    if (!event->spontaneous() && !FormCloseQuery()) {
        event->ignore();
        return;
    }
    TouchDialog::closeEvent(event);
}

void TformChangeDateTime::edBusinessDayClick()
{
    edBusinessDay->openCalendar();
}

void TformChangeDateTime::edBusinessDayChange()
{
    edBusinessDay->setFieldColor(QApplication::palette().color(QPalette::Base));
}

void TformChangeDateTime::SmoothCalendarChange()
{
    labDate->setText(formatDateTime(ClockDateFormat, db::naive(SmoothCalendar->selectedDate(), QTime(0, 0))));
}

TimeListsSelection TformChangeDateTime::listsSelection() const
{
    return { std::max(lbHour->currentRow(), 0), std::max(lbMinutes10->currentRow(), 0),
        std::max(lbMinutes1->currentRow(), 0), lbAMPM->currentRow() == 1 };
}

void TformChangeDateTime::lbHourClick()
{
    labTime->setText(
        formatDateTime(QStringLiteral("t"), db::naive(QDate(2000, 1, 1), timeFromLists(listsSelection()))));
}

void TformChangeDateTime::SetDateTime(const QDateTime& value)
{
    labOldDateTime->setText(QStringLiteral("Old Date and Time: ") + formatDateTime(DateTimeDayFormat, value));
    SmoothCalendar->setCurrentPage(value.date().year(), value.date().month());
    SmoothCalendar->setSelectedDate(value.date());
    SmoothCalendarChange();
    const TimeListsSelection lists = timeListsFor(value.time());
    lbHour->setCurrentRow(lists.hourIndex);
    lbMinutes10->setCurrentRow(lists.minutes10);
    lbMinutes1->setCurrentRow(lists.minutes1);
    lbAMPM->setCurrentRow(lists.pm ? 1 : 0);
    labTime->setText(formatDateTime(QStringLiteral("t"), value));
}

QDateTime TformChangeDateTime::GetDateTime(SecondsRule rule) const
{
    return withSecondsRule(SmoothCalendar->selectedDate(), timeFromLists(listsSelection()), rule);
}

bool TformChangeDateTime::loadPositions(const QString& staffCode)
{
    DbQuery staff(m_db, kStaffTitles);
    staff.bind(staffCode).exec();
    if (!staff.next())
        return false;
    for (int i = 0; i < 3; ++i) {
        const QString title = staff.text(i);
        cbPosition->addItem(title.isEmpty() ? QStringLiteral("(Position %1)").arg(i + 1) : title);
    }
    return true;
}

bool ShowChangeDateTime(const Database& db, QWidget* owner, QDateTime& dateTime, QDate& businessDay, SecondsRule rule,
    DateTimeAsk ask, const QString& staffCode, int& position)
{
    ModalDialog<TformChangeDateTime> form(owner, db);
    if (!dateTime.isValid() || dateTimeToDayCount(dateTime) == 0)
        dateTime = appClock().now();
    form->SetDateTime(dateTime);

    const bool asked = ask == DateTimeAsk::WithBusinessDayAndPosition;
    if (asked) {
        form->loadPositions(staffCode);
        if (position == 0)
            position = 1;
        form->cbPosition->setCurrentIndex(position >= 1 && position <= form->cbPosition->count() ? position - 1 : -1);
        form->edBusinessDay->setFieldColor(colorFromBgr(kNotChosenBgr));
    } else {
        for (QWidget* widget : std::initializer_list<QWidget*> { form->edBusinessDay, form->labBusinessDay,
                 form->labBusinessDayText, form->labPositionTitle, form->labPosition, form->cbPosition })
            widget->hide();
    }

    if (!form.exec() || !form->FOKPressed)
        return false;
    dateTime = form->GetDateTime(rule);
    if (asked) {
        businessDay = form->edBusinessDay->date();
        // With no list entry (nobody has the code) the position stays as passed.
        if (form->cbPosition->currentIndex() >= 0)
            position = form->cbPosition->currentIndex() + 1;
    }
    return true;
}
