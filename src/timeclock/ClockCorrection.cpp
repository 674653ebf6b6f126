/*
 * Shows a full-screen dialog for correcting clock records. A staff grid sits on the left, and on
 * the right is a record list drawn by HoursLineDelegate under a header control; the header's
 * section positions become the delegate's tab stops. ShowClockCorrection builds the form and calls
 * InitializeData, which sets the pay period and fills the staff grid. Moving the grid's current
 * row rebuilds the records through ClockCorrectionModel::buildList, and selecting a record line
 * enables In and Out. A correction edits the time in ShowChangeDateTime, writes it through the
 * model, and reloads the list with that record selected.
 */
#include "timeclock/ClockCorrection.h"

#include "data/BigMessage.h"
#include "data/CVNCommon.h"
#include "data/dmCVNMain.h"
#include "db/Clock.h"
#include "db/DbTypes.h"
#include "timeclock/ChangeDateTime.h"
#include "timeclock/PeriodStaffList.h"
#include "widgets/BgrColor.h"
#include "widgets/ErrorHook.h"
#include "widgets/FingerScrolling.h"
#include "widgets/Fonts.h"
#include "widgets/ModalDialog.h"
#include "widgets/SmoothButton.h"
#include "widgets/Tag.h"
#include "widgets/WidgetFactory.h"

#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QStandardItemModel>
#include <QTableView>

namespace
{

// The user-facing texts for the CorrectionResult cases that correct reports; kRecordNotFound also
// covers an empty selection.
const QString kRecordNotFound = QStringLiteral("Record not found");
const QString kInAfterOut = QStringLiteral("The clock IN time cannot be after the clock OUT time!");
const QString kOutBeforeIn = QStringLiteral("The clock OUT time cannot be before the clock IN time!");
const QString kChangedElsewhere
    = QStringLiteral("This record was changed at another workstation while you were correcting it. Nothing was "
                     "written; the list now shows the record as it is.");

// List items keep their Hours record number under this role; day headers have none, which is how
// selectedNumber tells the two apart.
constexpr int kNumberRole = Qt::UserRole;
constexpr int kLineHeight = 40;
constexpr int kMargin = 16;
constexpr int kStaffWidth = 260;
// The header's sections: a blank one, then the record's fields.
constexpr int kSectionCount = 6;
// Starting widths only: FormActivate resizes sections 1 to 3 from the header's width, and the rest
// keep these unless dragged.
constexpr int kDesignWidths[kSectionCount] = { 2, 50, 150, 150, 90, 50 };
// The day headers' band ($BBGGRR).
constexpr quint32 kDayHeaderBgr = 0x414141;

} // namespace

// Paints one list line, telling a day header from a record line by the "//" prefix that buildList
// puts on headers.
void HoursLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QString text = index.data(Qt::DisplayRole).toString();
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    painter->save();
    if (text.startsWith(QStringLiteral("//"))) {
        painter->fillRect(option.rect, selected ? option.palette.highlight().color() : colorFromBgr(kDayHeaderBgr));
        QFont bold = option.font;
        bold.setBold(true);
        painter->setFont(bold);
        painter->setPen(selected ? option.palette.highlightedText().color() : QColor(Qt::white));
        // mid(2) drops the "//" marker so only the day text is drawn, inset 8 pixels on each side.
        painter->drawText(option.rect.adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, text.mid(2));
        painter->restore();
        return;
    }
    painter->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
    painter->setFont(option.font);
    painter->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
    // Field 0 is the kind ("Work" or "  *Break"), and the business day, times, hours and position
    // follow in header-section order.
    const QStringList fields = text.split(u'\t');
    // The kind of record from the left edge; each field after it at the
    // right of its column, as the headings above them are.
    painter->drawText(option.rect.adjusted(6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, fields.value(0));
    // Fields with no matching tab stop are skipped, so before applyTabStops has run only the kind
    // is drawn.
    for (int i = 1; i < fields.size() && i < m_columns.size(); ++i) {
        // Each cell starts at its section's left edge and is 6 pixels narrower, which leaves a gap
        // before the next column.
        const QRect cell(
            option.rect.left() + m_columns[i].first, option.rect.top(), m_columns[i].second - 6, option.rect.height());
        // TextDontClip lets right-aligned text longer than its cell run leftward instead of being
        // cut.
        painter->drawText(cell, Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, fields[i]);
    }
    painter->restore();
}

// Every line gets the fixed kLineHeight of 40, which suits the list's uniform item sizes.
QSize HoursLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kLineHeight);
}

TformClockCorrection::TformClockCorrection(QWidget* owner, const Database& db) : TouchDialog(owner), m_db(db)
{
    setObjectName(QStringLiteral("formClockCorrection"));
    setWindowTitle(QStringLiteral("Time Clock Correction"));
    setTag(this, kTagLight);
    const QFont captionFont = arialFont(19, QFont::Bold);

    panelTitle = new QFrame(this);
    panelTitle->setObjectName(QStringLiteral("panelTitle"));
    setTag(panelTitle, kTagDark);
    panelTitle->setAutoFillBackground(true);
    labTitle = makeLabel(panelTitle, QStringLiteral("labTitle"), QRect(), arialFont(24, QFont::Bold), Qt::white,
        Qt::AlignLeft | Qt::AlignVCenter);
    labTitle->setIndent(12);
    setTag(labTitle, kTagWhiteText);
    setCaptionStrip(labTitle, QStringLiteral("  Time Clock Correction"));

    // A one-column model that fillPeriodStaffList fills; currentStaffCode reads the code back from
    // the grid.
    qryStaff = new QStandardItemModel(0, 1, this);
    qryStaff->setObjectName(QStringLiteral("qryStaff"));
    qryStaff->setHeaderData(0, Qt::Horizontal, QStringLiteral("Staff Members"));
    gridStaff = new QTableView(this);
    gridStaff->setObjectName(QStringLiteral("gridStaff"));
    gridStaff->setModel(qryStaff);
    gridStaff->setFont(arialFont(19));
    gridStaff->horizontalHeader()->setFont(captionFont);
    gridStaff->horizontalHeader()->setStretchLastSection(true);
    gridStaff->horizontalHeader()->setSectionsClickable(false);
    gridStaff->verticalHeader()->hide();
    gridStaff->verticalHeader()->setDefaultSectionSize(44);
    gridStaff->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridStaff->setSelectionMode(QAbstractItemView::SingleSelection);
    gridStaff->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridStaff->setShowGrid(false);
    scrollByFinger(gridStaff);

    labDates = makeLabel(
        this, QStringLiteral("labDates"), QRect(), captionFont, Qt::black, Qt::AlignLeft | Qt::AlignVCenter);

    auto* sections = new QStandardItemModel(0, kSectionCount, this);
    const QString captions[kSectionCount] = { QString(), QStringLiteral("Business Day"), QStringLiteral("Time In"),
        QStringLiteral("Time Out"), QStringLiteral("Hours"), QStringLiteral("Pos") };
    for (int i = 0; i < kSectionCount; ++i) {
        sections->setHeaderData(i, Qt::Horizontal, captions[i]);
        sections->setHeaderData(i, Qt::Horizontal,
            QVariant::fromValue(Qt::Alignment((i == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter)),
            Qt::TextAlignmentRole);
    }
    // A free-standing header with no view attached; it only marks column positions and captions
    // above lbHours.
    HeaderControl1 = new QHeaderView(Qt::Horizontal, this);
    HeaderControl1->setObjectName(QStringLiteral("HeaderControl1"));
    HeaderControl1->setModel(sections);
    HeaderControl1->setFont(arialFont(17, QFont::Bold));
    HeaderControl1->setSectionsClickable(false);
    HeaderControl1->setSectionsMovable(false);
    HeaderControl1->setHighlightSections(false);
    // Lowered to 2 so that section 0 can keep its 2-pixel design width.
    HeaderControl1->setMinimumSectionSize(2);
    for (int i = 0; i < kSectionCount; ++i)
        HeaderControl1->resizeSection(i, kDesignWidths[i]);
    HeaderControl1->setSectionResizeMode(0, QHeaderView::Fixed);

    lbHours = new QListWidget(this);
    lbHours->setObjectName(QStringLiteral("lbHours"));
    lbHours->setFont(arialFont(16));
    lbHours->setSelectionMode(QAbstractItemView::SingleSelection);
    lbHours->setUniformItemSizes(true);
    lbHours->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_delegate = new HoursLineDelegate(lbHours);
    lbHours->setItemDelegate(m_delegate);
    scrollByFinger(lbHours);

    labTotalBreakTime = makeLabel(
        this, QStringLiteral("labTotalBreakTime"), QRect(), captionFont, Qt::black, Qt::AlignLeft | Qt::AlignVCenter);
    labAllowedBreakCaption = makeLabel(this, QStringLiteral("labAllowedBreakCaption"), QRect(), captionFont, Qt::black,
        Qt::AlignLeft | Qt::AlignVCenter);
    labAllowedBreakCaption->setText(QStringLiteral("Allowed Break Time:"));
    labAllowedBreakTime = makeLabel(this, QStringLiteral("labAllowedBreakTime"), QRect(), captionFont, Qt::black,
        Qt::AlignRight | Qt::AlignVCenter);
    labTotalCaption = makeLabel(
        this, QStringLiteral("labTotalCaption"), QRect(), captionFont, Qt::black, Qt::AlignLeft | Qt::AlignVCenter);
    labTotalCaption->setText(QStringLiteral("Total Time:"));
    labTotalTime = makeLabel(
        this, QStringLiteral("labTotalTime"), QRect(), captionFont, Qt::black, Qt::AlignRight | Qt::AlignVCenter);

    const QFont buttonFont = arialFont(24, QFont::Bold);
    sbCorrectIn = makeSmoothButton(this, QStringLiteral("sbCorrectIn"), QStringLiteral("In"), QRect(), buttonFont);
    sbCorrectOut = makeSmoothButton(this, QStringLiteral("sbCorrectOut"), QStringLiteral("Out"), QRect(), buttonFont);
    sbClose = makeSmoothButton(this, QStringLiteral("sbClose"), QStringLiteral("Close"), QRect(), buttonFont);
    for (SmoothButton* button : { sbCorrectIn, sbCorrectOut, sbClose })
        setTextColor(button, QPalette::ButtonText, colorFromBgr(kDialogButtonTextBgr));
    // Stay disabled until lbHoursClick finds a record line selected.
    sbCorrectIn->setEnabled(false);
    sbCorrectOut->setEnabled(false);

    connect(sbCorrectIn, &QAbstractButton::clicked, this, guard(this, &TformClockCorrection::sbCorrectInClick));
    connect(sbCorrectOut, &QAbstractButton::clicked, this, guard(this, &TformClockCorrection::sbCorrectOutClick));
    connect(sbClose, &QAbstractButton::clicked, this, guard(this, &TformClockCorrection::sbCloseClick));
    // A press makes its line current before it selects it; the buttons wait
    // for the selection.
    connect(lbHours, &QListWidget::itemSelectionChanged, this, guard(this, &TformClockCorrection::lbHoursClick));
    // Every move of the staff cursor rebuilds the records with -1, which selects the last line.
    connect(gridStaff->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        guard(this, &TformClockCorrection::qryStaffAfterScroll));
    // A dragged section is clamped and the tab stops are reapplied, so the list columns follow the
    // header.
    connect(HeaderControl1, &QHeaderView::sectionResized, this,
        guard(this, &TformClockCorrection::HeaderControl1SectionResize));

    // Borderless and as large as the screen it is shown on.
    if (const QScreen* screen = ownerScreen())
        setGeometry(screen->geometry());
    setWindowState(Qt::WindowMaximized);

    // Created before FormCreate, but nothing is loaded until InitializeData sets m_period, which
    // every loading method dereferences.
    m_model = std::make_unique<ClockCorrectionModel>(*DataModuleMain, m_db);
    FormCreate();
}

TformClockCorrection::~TformClockCorrection() = default;

void TformClockCorrection::FormCreate()
{
    ApplyColorScheme(this);
    // The per-break allowance that buildList uses to cap each break's minutes in the allowed-break
    // total.
    FBreakMinutes = DataModuleMain->GetAppOptionInteger(QStringLiteral("Break Minutes"));
}

// Places the widgets absolutely. For a height of 800: bottom is 668, the list runs from 134 with
// height 526, the three label rows sit at 668, 706 and 744, and the buttons sit at 712, with Close
// rightmost and Out and In each 136 pixels further left.
void TformClockCorrection::layoutComponents()
{
    const int w = width();
    const int h = height();
    panelTitle->setGeometry(0, 0, w, 48);
    labTitle->setGeometry(0, 0, w, 48);
    gridStaff->setGeometry(kMargin, 64, kStaffWidth, h - 64 - kMargin);
    const int x = kMargin + kStaffWidth + kMargin;
    const int right = w - x - kMargin;
    labDates->setGeometry(x, 60, right, 32);
    // The header and lbHours share x and width, so header section positions line up with the
    // list's columns.
    HeaderControl1->setGeometry(x, 100, right, 34);
    const int bottom = h - 132;
    lbHours->setGeometry(x, 134, right, bottom - 134 - 8);
    labTotalBreakTime->setGeometry(x, bottom, 330, 30);
    labAllowedBreakCaption->setGeometry(x, bottom + 38, 200, 30);
    labAllowedBreakTime->setGeometry(x + 200, bottom + 38, 100, 30);
    labTotalCaption->setGeometry(x, bottom + 76, 200, 30);
    labTotalTime->setGeometry(x + 200, bottom + 76, 100, 30);
    const int buttonWidth = 120;
    const int buttonTop = h - kMargin - 72;
    sbClose->setGeometry(w - kMargin - buttonWidth, buttonTop, buttonWidth, 72);
    sbCorrectOut->setGeometry(sbClose->x() - 16 - buttonWidth, buttonTop, buttonWidth, 72);
    sbCorrectIn->setGeometry(sbCorrectOut->x() - 16 - buttonWidth, buttonTop, buttonWidth, 72);
}

void TformClockCorrection::resizeEvent(QResizeEvent* event)
{
    TouchDialog::resizeEvent(event);
    layoutComponents();
    // Runs after layoutComponents so the field widths come from the header's new width.
    FormActivate();
}

void TformClockCorrection::showEvent(QShowEvent* event)
{
    TouchDialog::showEvent(event);
    FormActivate();
}

void TformClockCorrection::changeEvent(QEvent* event)
{
    TouchDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TformClockCorrection::FormActivate()
{
    // Sections 0 and 4 keep their widths, and the space left after 32 more pixels is split by
    // four. For a 1000-pixel header: (1000 - 2 - 90 - 32) / 4 = 219 for each of sections 1 to 3.
    const int fixed = HeaderControl1->sectionSize(0) + HeaderControl1->sectionSize(4);
    const int each = std::max(2, (HeaderControl1->width() - fixed - 32) / 4);
    // The widths are set first, so the handler does not hold them to the old maximum.
    HeaderControl1->setProperty("maxFieldWidth", each);
    for (int i = 1; i <= 3; ++i)
        HeaderControl1->resizeSection(i, each);
    applyTabStops();
}

// Caps sections 1 to 3 at the width FormActivate stored. The resizeSection here raises
// sectionResized again, and that second call finds the size already within the cap.
void TformClockCorrection::HeaderControl1SectionResize()
{
    const int most = HeaderControl1->property("maxFieldWidth").toInt();
    // Before FormActivate has run, the property is absent, reads as 0, and no cap applies.
    for (int i = 1; i <= 3 && most > 0; ++i) {
        if (HeaderControl1->sectionSize(i) > most)
            HeaderControl1->resizeSection(i, most);
    }
    applyTabStops();
}

void TformClockCorrection::applyTabStops()
{
    // Each pair is a section's left edge in the header viewport and its width, in the form
    // setTabStops takes.
    QList<QPair<int, int>> columns;
    for (int i = 0; i < kSectionCount; ++i)
        columns.append({ HeaderControl1->sectionViewportPosition(i), HeaderControl1->sectionSize(i) });
    m_delegate->setTabStops(columns);
    // Stored tab stops are only used at paint time, so the viewport is repainted to show them.
    lbHours->viewport()->update();
}

bool TformClockCorrection::InitializeData()
{
    // The pay period is the one containing today's date on the application clock.
    m_period = currentPayPeriod(*DataModuleMain, appClock().now().date());
    if (!m_period) {
        ShowBigMessage(this, payPeriodNotSetMessage(), 3);
        return false;
    }
    FStartDate = m_period->start;
    FEndDate = db::naive(m_period->end);
    labDates->setText(m_period->datesLine(QStringLiteral("Pay Period: ")));
    // Cleared before the staff load, so no records from an earlier period stay visible if no staff
    // member becomes current.
    lbHours->clear();
    LoadStaffInPeriod();
    applyTabStops();
    return true;
}

void TformClockCorrection::LoadStaffInPeriod()
{
    // Opening the list puts the cursor on its first staff member.
    if (!fillPeriodStaffList(gridStaff, qryStaff, m_model->staffInPeriod(*m_period)))
        LoadStaffHours(-1);
}

QString TformClockCorrection::currentStaffCode() const
{
    return currentPeriodStaffCode(gridStaff);
}

std::optional<qint64> TformClockCorrection::selectedNumber() const
{
    // The list allows single selection only, so the first selected item is the only one.
    const QList<QListWidgetItem*> selected = lbHours->selectedItems();
    const QListWidgetItem* item = selected.isEmpty() ? nullptr : selected.first();
    if (!item || !item->data(kNumberRole).isValid())
        return std::nullopt;
    return item->data(kNumberRole).toLongLong();
}

void TformClockCorrection::qryStaffAfterScroll()
{
    LoadStaffHours(-1);
}

void TformClockCorrection::LoadStaffHours(qint64 selectNumber)
{
    const QString code = currentStaffCode();
    // An empty code skips the query, and buildList then gives an empty list with zero totals.
    const QList<HoursRecord> records = code.isEmpty() ? QList<HoursRecord>() : m_model->staffRecords(code, *m_period);
    const HoursList list = ClockCorrectionModel::buildList(records, FBreakMinutes, selectNumber);
    FTotalMinutes = list.totalMinutes;
    FAllowedBreak = list.allowedBreak;
    FTotalBreak = list.totalBreak;
    {
        // Blocking signals keeps clear and setCurrentRow from calling lbHoursClick for each
        // change; the buttons are set once at the end.
        const QSignalBlocker quiet(lbHours);
        lbHours->clear();
        for (const HoursLine& line : list.lines) {
            auto* item = new QListWidgetItem(line.text, lbHours);
            if (line.number)
                item->setData(kNumberRole, *line.number);
        }
        // list.selected is -1 when nothing is picked, which leaves no current line.
        lbHours->setCurrentRow(list.selected);
    }
    if (list.selected >= 0)
        lbHours->scrollToItem(lbHours->item(list.selected));
    labTotalBreakTime->setText(list.totalBreakText());
    labAllowedBreakTime->setText(list.allowedBreakText());
    labTotalTime->setText(list.totalTimeText());
    // The buttons follow whatever the rebuilt list has selected.
    lbHoursClick();
}

void TformClockCorrection::lbHoursClick()
{
    // A day header or an empty selection has no number, so both buttons turn off.
    const bool record = selectedNumber().has_value();
    sbCorrectIn->setEnabled(record);
    sbCorrectOut->setEnabled(record);
}

void TformClockCorrection::sbCloseClick()
{
    close();
}

void TformClockCorrection::sbCorrectInClick()
{
    correct(Side::In);
}

void TformClockCorrection::sbCorrectOutClick()
{
    correct(Side::Out);
}

void TformClockCorrection::correct(Side side)
{
    const bool in = side == Side::In;
    const std::optional<qint64> number = selectedNumber();
    // The record is read again by number, so the dialog starts from stored values rather than from
    // the list's text.
    const std::optional<HoursRecord> record = number ? m_model->findRecord(*number) : std::nullopt;
    if (!record) {
        ShowBigMessage(this, kRecordNotFound, 0);
        return;
    }
    // An In correction starts the dialog from the record's clock-in, and an Out correction from
    // its clock-out.
    QDateTime time = in ? record->timeIn : record->timeOut;
    // An open shift's clock-out starts at the server's time.
    if (!in && record->isOpen())
        time = DataModuleMain->GetADSServerDateTime();
    int position = record->position;
    QDate businessDay = record->businessDay;
    // If the dialog returns false, nothing is written.
    if (!ShowChangeDateTime(m_db, this, time, businessDay, in ? SecondsRule::ClockIn : SecondsRule::ClockOut,
            DateTimeAsk::WithBusinessDayAndPosition, record->staffCode, position))
        return;

    // Only the In correction passes the business day; an Out correction leaves it as stored.
    const CorrectionResult result = in ? m_model->correctIn(*record, time, businessDay, position, FManagerCode)
                                       : m_model->correctOut(*record, time, position, FManagerCode);
    switch (result) {
    case CorrectionResult::Written:
        // Reloading with the record's number keeps the corrected line selected and updated.
        LoadStaffHours(record->number);
        break;
    case CorrectionResult::RecordNotFound:
        ShowBigMessage(this, kRecordNotFound, 0);
        break;
    case CorrectionResult::InAfterOut:
        ShowBigMessage(this, kInAfterOut, 0);
        break;
    case CorrectionResult::OutBeforeIn:
        ShowBigMessage(this, kOutBeforeIn, 0);
        break;
    case CorrectionResult::ChangedElsewhere:
        ShowBigMessage(this, kChangedElsewhere, 0);
        // The list is reloaded so it shows the row as the other workstation left it.
        LoadStaffHours(record->number);
        break;
    }
}

// InitializeData runs before exec, so a missing pay period shows only its warning and no dialog.
void ShowClockCorrection(const Database& db, QWidget* owner, const QString& code)
{
    ModalDialog<TformClockCorrection> form(owner, db);
    if (!form->InitializeData())
        return;
    // Set before exec because every correction records this code as the approving manager.
    form->FManagerCode = code;
    form.exec();
}
