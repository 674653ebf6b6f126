#include "timeclock/CashTipEdit.h"

#include "data/BigMessage.h"
#include "data/CVNCommon.h"
#include "data/dmCVNMain.h"
#include "db/Clock.h"
#include "format/DateTimeFormat.h"
#include "format/NumberFormat.h"
#include "timeclock/NumberpadPay.h"
#include "timeclock/NumberpadPayModel.h"
#include "timeclock/PeriodStaffList.h"
#include "widgets/BgrColor.h"
#include "widgets/ErrorHook.h"
#include "widgets/FingerScrolling.h"
#include "widgets/Fonts.h"
#include "widgets/ModalDialog.h"
#include "widgets/SmoothButton.h"
#include "widgets/Tag.h"
#include "widgets/WidgetFactory.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace
{

constexpr int kNumberRole = Qt::UserRole + 1;
constexpr int kCashTipsRole = Qt::UserRole + 2;

QTableView* makeGrid(QWidget* parent, const QString& name, QStandardItemModel* model)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setModel(model);
    grid->setFont(arialFont(15));
    grid->horizontalHeader()->setFont(arialFont(15, QFont::Bold));
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(34);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    scrollByFinger(grid);
    return grid;
}

QString cashTipsText(const std::optional<Money>& amount)
{
    return amount ? formatCurrency(*amount) : QString();
}

} // namespace

TformCashTipEdit::TformCashTipEdit(QWidget* owner, const Database& db) : TouchDialog(owner), m_db(db)
{
    setObjectName(QStringLiteral("formCashTipEdit"));
    setWindowTitle(QStringLiteral("Edit Cash Tips"));
    setTag(this, kTagLight);

    labTitle = makeTextLabel(this);
    labTitle->setObjectName(QStringLiteral("labTitle"));
    labTitle->setFont(arialFont(27, QFont::Bold));
    labTitle->setFixedHeight(48);
    labTitle->setAutoFillBackground(true);
    QPalette strip = labTitle->palette();
    strip.setColor(QPalette::Window, colorFromBgr(kSchemeDark));
    strip.setColor(QPalette::WindowText, Qt::white);
    labTitle->setPalette(strip);
    setTag(labTitle, kTagExempt);
    labTitle->setIndent(8);
    setCaptionStrip(labTitle, QStringLiteral(" Edit Cash Tips"));

    labDates = makeTextLabel(this);
    labDates->setObjectName(QStringLiteral("labDates"));
    labDates->setFont(arialFont(19, QFont::Bold));

    qryStaff = new QStandardItemModel(0, 1, this);
    qryStaff->setObjectName(QStringLiteral("qryStaff"));
    qryStaff->setHorizontalHeaderLabels({ QStringLiteral("Staff Members") });
    gridStaff = makeGrid(this, QStringLiteral("gridStaff"), qryStaff);
    gridStaff->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridStaff->horizontalHeader()->setStretchLastSection(true);
    gridStaff->setFixedWidth(260);

    tblHours = new QStandardItemModel(0, 5, this);
    tblHours->setObjectName(QStringLiteral("tblHours"));
    tblHours->setHorizontalHeaderLabels({ QStringLiteral(" Day of Week"), QStringLiteral("Time In"),
        QStringLiteral("Time Out"), QStringLiteral("Hours"), QStringLiteral("Cash Tips") });
    gridCashTips = makeGrid(this, QStringLiteral("gridCashTips"), tblHours);
    // Widths in characters of the grid's font.
    const int charWidth = gridCashTips->fontMetrics().averageCharWidth();
    const int widths[] = { 20, 20, 20, 6, 10 };
    for (int column = 0; column < 5; ++column)
        gridCashTips->setColumnWidth(column, widths[column] * charWidth);
    gridCashTips->horizontalHeader()->setStretchLastSection(true);
    gridCashTips->installEventFilter(this);

    labTotalCaption = makeTextLabel(this, QStringLiteral("Total Cash Tips:"));
    labTotalCaption->setObjectName(QStringLiteral("labTotalCaption"));
    labTotalCaption->setFont(arialFont(21, QFont::Bold));
    labTotalCashTips = makeTextLabel(this);
    labTotalCashTips->setObjectName(QStringLiteral("labTotalCashTips"));
    labTotalCashTips->setFont(arialFont(21, QFont::Bold));
    sbClose = makeSmoothButton(
        this, QStringLiteral("sbClose"), QStringLiteral("Close"), QRect(0, 0, 160, 56), arialFont(19, QFont::Bold));
    sbClose->setFixedSize(160, 56);
    setTextColor(sbClose, QPalette::ButtonText, colorFromBgr(kDialogButtonTextBgr));

    auto* grids = new QHBoxLayout;
    grids->setSpacing(12);
    grids->addWidget(gridStaff);
    grids->addWidget(gridCashTips, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(labTotalCaption);
    bottom->addWidget(labTotalCashTips);
    bottom->addStretch(1);
    bottom->addWidget(sbClose);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 8, 16, 16);
    body->setSpacing(10);
    body->addWidget(labDates);
    body->addLayout(grids, 1);
    body->addLayout(bottom);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(labTitle);
    layout->addLayout(body, 1);

    connect(sbClose, &QAbstractButton::clicked, this, guard(this, &TformCashTipEdit::sbCloseClick));
    connect(gridStaff->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        guard(this, &TformCashTipEdit::qryStaffAfterScroll));
    connect(gridCashTips, &QAbstractItemView::clicked, this, guard([this](const QModelIndex& index) {
        if (index.column() == CashTipsColumn)
            edCashTipsEnter();
    }));
    FormCreate();
}

void TformCashTipEdit::FormCreate()
{
    ApplyColorScheme(this);
}

PayPeriod TformCashTipEdit::period() const
{
    return PayPeriod { FStartDate, FEndDate.date() };
}

bool TformCashTipEdit::InitializeData()
{
    const std::optional<PayPeriod> current = currentPayPeriod(*DataModuleMain, appClock().now().date());
    if (!current) {
        ShowBigMessage(this, payPeriodNotSetMessage(), 3);
        return false;
    }
    FStartDate = current->start;
    FEndDate = db::naive(current->end);
    labDates->setText(current->datesLine(QStringLiteral("Current Pay Period: ")));
    LoadStaffInPeriod();
    return true;
}

void TformCashTipEdit::LoadStaffInPeriod()
{
    const QList<StaffInPeriod> staff
        = staffInPeriod(m_db, period(), FboAllStaff ? PeriodStaff::All : PeriodStaff::Own, FUserCode);
    if (!fillPeriodStaffList(gridStaff, qryStaff, staff))
        LoadStaffHours();
}

QString TformCashTipEdit::selectedStaffCode() const
{
    return currentPeriodStaffCode(gridStaff);
}

void TformCashTipEdit::LoadStaffHours()
{
    gridCashTips->setEnabled(false);
    tblHours->removeRows(0, tblHours->rowCount());
    const QString code = selectedStaffCode();
    if (!code.isEmpty()) {
        for (const CashTipRecord& record : cashTipRecords(m_db, code, period())) {
            QList<QStandardItem*> items;
            for (int column = 0; column < 5; ++column)
                items << new QStandardItem;
            items[DayOfWeekColumn]->setData(record.number, kNumberRole);
            items[DayOfWeekColumn]->setData(record.timeIn, Qt::UserRole);
            items[TimeInColumn]->setText(formatDateTime(QStringLiteral("ddddd tt"), record.timeIn));
            items[TimeOutColumn]->setText(formatDateTime(QStringLiteral("ddddd tt"), record.timeOut));
            items[HoursColumn]->setData(record.minutes, Qt::UserRole);
            items[CashTipsColumn]->setText(cashTipsText(record.cashTips));
            if (record.cashTips)
                items[CashTipsColumn]->setData(QVariant::fromValue(record.cashTips->raw()), kCashTipsRole);
            tblHours->appendRow(items);
            tblHoursCalcFields(tblHours->rowCount() - 1);
        }
    }
    SumCashTips();
    gridCashTips->setEnabled(true);
}

void TformCashTipEdit::tblHoursCalcFields(int row)
{
    const QDateTime timeIn = tblHours->index(row, DayOfWeekColumn).data(Qt::UserRole).toDateTime();
    tblHours->setData(tblHours->index(row, DayOfWeekColumn), dayOfWeekText(timeIn));
    tblHours->setData(tblHours->index(row, HoursColumn),
        hoursText(tblHours->index(row, HoursColumn).data(Qt::UserRole).toLongLong()));
}

void TformCashTipEdit::SumCashTips()
{
    FTotalCashTips = totalCashTips(m_db, period());
    labTotalCashTips->setText(formatCurrency(FTotalCashTips));
}

void TformCashTipEdit::edCashTipsEnter()
{
    const int row = gridCashTips->currentIndex().row();
    if (row < 0)
        return;
    const QModelIndex cell = tblHours->index(row, CashTipsColumn);
    const QVariant stored = cell.data(kCashTipsRole);
    const Money recorded = stored.isValid() ? Money::fromRaw(stored.toLongLong()) : Money();
    Money amount = recorded > Money() ? recorded : Money();
    QString tender;
    QPointer<TformCashTipEdit> self(this);
    if (!ShowAmountPad(
            m_db, this, amount, amount, kEnterCashTipsCaption, kPanelCashTips, tender, kPreAuthAmount, Money())
        || !self)
        return;
    setCashTips(m_db, tblHours->index(row, DayOfWeekColumn).data(kNumberRole).toLongLong(), amount);
    tblHours->setData(cell, QVariant::fromValue(amount.raw()), kCashTipsRole);
    tblHours->setData(cell, formatCurrency(amount));
    tblHoursAfterPost();
    if (row + 1 < tblHours->rowCount())
        gridCashTips->setCurrentIndex(tblHours->index(row + 1, CashTipsColumn));
}

void TformCashTipEdit::tblHoursAfterPost()
{
    SumCashTips();
}

void TformCashTipEdit::qryStaffAfterScroll()
{
    LoadStaffHours();
}

void TformCashTipEdit::sbCloseClick()
{
    close();
}

bool TformCashTipEdit::eventFilter(QObject* watched, QEvent* event)
{
    // Enter on a cash-tips cell opens the keypad as a touch does.
    if (watched == gridCashTips && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter)
            && gridCashTips->currentIndex().column() == CashTipsColumn) {
            runShowingErrors([this] { edCashTipsEnter(); });
            return true;
        }
    }
    return TouchDialog::eventFilter(watched, event);
}

void ShowCashTipEdit(const Database& db, QWidget* AOwner, const QString& sCode, bool boAllStaff)
{
    ModalDialog<TformCashTipEdit> form(AOwner, db);
    form->FUserCode = sCode;
    form->FboAllStaff = boAllStaff;
    if (!form->InitializeData())
        return;
    form->setWindowState(Qt::WindowMaximized);
    if (const QScreen* screen = form->ownerScreen())
        form->setGeometry(screen->geometry());
    form.exec();
}
