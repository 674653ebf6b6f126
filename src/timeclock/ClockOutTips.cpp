#include "timeclock/ClockOutTips.h"

#include "data/CVNCommon.h"
#include "data/dmCVNMain.h"
#include "format/NumberFormat.h"
#include "timeclock/ClockOutTipsModel.h"
#include "timeclock/NumberpadPay.h"
#include "timeclock/NumberpadPayModel.h"
#include "widgets/BgrColor.h"
#include "widgets/ErrorHook.h"
#include "widgets/Fonts.h"
#include "widgets/ModalDialog.h"
#include "widgets/SmoothButton.h"
#include "widgets/Tag.h"
#include "widgets/WidgetFactory.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace
{

constexpr int kWidth = 560;
constexpr int kWorksheetHeight = 388;
constexpr int kTipsHeight = 200;

const QString kAmountPattern = QStringLiteral("#,##0.00");
const QString kDollarPattern = QStringLiteral("$#,##0.00");
const QString kPercentOption = QStringLiteral("Default Cash Tip Percent");
const QString kHideTipsLine = QStringLiteral("Hide Clock Out Tips Line");
const QString kPercentCaption = QStringLiteral("% of Allocated Sales:");
const QString kTotalsCaption = QStringLiteral("Today's Totals for");
const QString kStaffName = QStringLiteral("SELECT \"First Name\", \"Last Name\" FROM \"Staff\" WHERE \"Code\" = ?");

const QString kExplanation = QStringLiteral(
    "This worksheet helps calculate additional cash tips that should be reported.  The Allocated Sales for Tips is "
    "calculated by adding all sales for a Staff Member for each Service Type that is tipped. [NOTE:  Service Types "
    "that are tipped are types with Allocated Sales for Tips checked in Corvane Backroom Console => Tools => Service "
    "Types.]  X% of Allocated Sales uses a user-defined percentage multiplied by the Allocated Sales Total.  [NOTE: "
    "The percentage used is the Default Cash Tips Percentage that is entered in Corvane Backroom Console => Staff => "
    "Time Clock.]  CVN Collected Tips is the order tips total.  Reported Cash Tips are addtional tips reported today "
    "previously.  The Minimum Recommend Cash Tip amount is a suggested minimum tip amount that should be reported "
    "using \"Record addtional tips\".");

QFrame* makeFrame(QWidget* parent, const QString& name, const QRect& geometry)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setGeometry(geometry);
    frame->setStyleSheet(QStringLiteral("QFrame { border: 2px solid #C0C0C0; border-radius: 8px; }"));
    return frame;
}

} // namespace

TformClockOutTips::TformClockOutTips(QWidget* owner, const Database& db) : TouchDialog(owner), m_db(db)
{
    setObjectName(QStringLiteral("formClockOutTips"));
    setWindowTitle(QStringLiteral("Report Tips"));
    setTag(this, kTagDark);

    panelAllocateTips = new QFrame(this);
    panelAllocateTips->setObjectName(QStringLiteral("panelAllocateTips"));
    panelAllocateTips->setFixedSize(kWidth, kWorksheetHeight);
    setTag(panelAllocateTips, kTagLight);
    QWidget* sheet = panelAllocateTips;
    labTitle = makeLabel(sheet, QStringLiteral("labTitle"), QRect(0, 8, kWidth, 28), arialFont(20, QFont::Bold),
        Qt::black, Qt::AlignCenter);
    labTitle->setText(QStringLiteral("Report Tips "));
    labExplanation = makeLabel(sheet, QStringLiteral("labExplanation"), QRect(16, 40, kWidth - 32, 160), arialFont(12),
        Qt::black, Qt::AlignLeft | Qt::AlignTop);
    labExplanation->setWordWrap(true);
    labExplanation->setText(kExplanation);
    Label6 = makeLabel(sheet, QStringLiteral("Label6"), QRect(16, 206, kWidth - 32, 24), arialFont(16, QFont::Bold),
        Qt::black, Qt::AlignLeft | Qt::AlignVCenter);
    Label6->setText(kTotalsCaption);

    const auto row = [sheet](const QString& captionName, const QString& caption, const QString& valueName, int y,
                         QLabel*& captionLabel, QLabel*& value) {
        captionLabel = makeLabel(
            sheet, captionName, QRect(16, y, 330, 24), arialFont(16), Qt::black, Qt::AlignRight | Qt::AlignVCenter);
        captionLabel->setText(caption);
        value = makeLabel(
            sheet, valueName, QRect(356, y, 180, 24), arialFont(16), Qt::black, Qt::AlignRight | Qt::AlignVCenter);
    };
    row(QStringLiteral("labSalesCaption"), QStringLiteral("Allocated Sales Total:"), QStringLiteral("labSales"), 236,
        labSalesCaption, labSales);
    row(QStringLiteral("Label5"), kPercentCaption, QStringLiteral("labTipMin"), 262, Label5, labTipMin);
    row(QStringLiteral("labCollectedCaption"), QStringLiteral("CVN Collected Tips:"),
        QStringLiteral("labCollectedTips"), 288, labCollectedCaption, labCollectedTips);
    row(QStringLiteral("labReportedCaption"), QStringLiteral("Reported Cash Tips:"),
        QStringLiteral("labReportedCashTips"), 314, labReportedCaption, labReportedCashTips);
    shpRule = new QFrame(sheet);
    shpRule->setObjectName(QStringLiteral("shpRule"));
    shpRule->setGeometry(356, 342, 180, 2);
    shpRule->setStyleSheet(QStringLiteral("background-color: black;"));
    labRecommendedCaption = makeLabel(sheet, QStringLiteral("labRecommendedCaption"), QRect(16, 350, 330, 30),
        arialFont(19, QFont::Bold), Qt::black, Qt::AlignRight | Qt::AlignVCenter);
    labRecommendedCaption->setText(QStringLiteral("Minimum Recommended Cash Tip:"));
    labRecommended = makeLabel(sheet, QStringLiteral("labRecommended"), QRect(356, 350, 180, 30),
        arialFont(21, QFont::Bold), Qt::black, Qt::AlignRight | Qt::AlignVCenter);

    panelTips = new QWidget(this);
    panelTips->setObjectName(QStringLiteral("panelTips"));
    panelTips->setFixedSize(kWidth, kTipsHeight);
    labYourTipsFromToday = makeLabel(panelTips, QStringLiteral("labYourTipsFromToday"), QRect(20, 20, 310, 30),
        arialFont(19), Qt::white, Qt::AlignLeft | Qt::AlignVCenter);
    labYourTipsFromToday->setText(QStringLiteral("Your tips from today so far"));
    Shape1 = makeFrame(panelTips, QStringLiteral("Shape1"), QRect(340, 14, 200, 42));
    labReportedTips = makeLabel(panelTips, QStringLiteral("labReportedTips"), QRect(350, 20, 180, 30),
        arialFont(21, QFont::Bold), Qt::white, Qt::AlignRight | Qt::AlignVCenter);
    labRecordTips = makeLabel(panelTips, QStringLiteral("labRecordTips"), QRect(20, 76, 310, 30), arialFont(19),
        Qt::white, Qt::AlignLeft | Qt::AlignVCenter);
    labRecordTips->setText(QStringLiteral("Record additional tips"));
    Shape2 = makeFrame(panelTips, QStringLiteral("Shape2"), QRect(340, 70, 200, 42));
    labCashTips = makeLabel(panelTips, QStringLiteral("labCashTips"), QRect(350, 76, 180, 30),
        arialFont(21, QFont::Bold), Qt::white, Qt::AlignRight | Qt::AlignVCenter);
    for (QLabel* label : { labYourTipsFromToday, labReportedTips, labRecordTips, labCashTips })
        setTag(label, kTagWhiteText);

    btnCancel = makeSmoothButton(panelTips, QStringLiteral("btnCancel"), QStringLiteral("Cancel"),
        QRect(20, 130, 160, 56), arialFont(19, QFont::Bold));
    btnUpdate = makeSmoothButton(panelTips, QStringLiteral("btnUpdate"), QStringLiteral("Add Tips"),
        QRect(200, 130, 160, 56), arialFont(19, QFont::Bold));
    btnOK = makeSmoothButton(panelTips, QStringLiteral("btnOK"), QStringLiteral("Done"), QRect(380, 130, 160, 56),
        arialFont(19, QFont::Bold));
    for (SmoothButton* button : { btnCancel, btnUpdate, btnOK })
        setTextColor(button, QPalette::ButtonText, colorFromBgr(kDialogButtonTextBgr));
    // No cancel button for Escape: a stray key must not throw the reported
    // tips away, so Done and Cancel are the only ways out.
    connect(btnOK, &QAbstractButton::clicked, this, guard(this, &TformClockOutTips::btnOKClick));
    connect(btnCancel, &QAbstractButton::clicked, this, guard(this, &TformClockOutTips::btnCancelClick));
    connect(btnUpdate, &QAbstractButton::clicked, this, guard(this, &TformClockOutTips::btnUpdateClick));

    // The dialog is as large as the parts that show.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(panelAllocateTips);
    layout->addWidget(panelTips);

    FormCreate();
}

void TformClockOutTips::FormCreate()
{
    ApplyColorScheme(this);
}

Money TformClockOutTips::GetOrderTips()
{
    return orderTips(m_db, FUserCode, FBusinessDay);
}

void TformClockOutTips::SetAllocatedSalesSQL(bool boByDriver)
{
    qryAllocatedSalesSql = allocatedSalesSql(boByDriver ? TipRole::Driver : TipRole::Server);
}

void TformClockOutTips::CalcRecommendedCashTips()
{
    {
        DbQuery staff(m_db, kStaffName);
        staff.bind(FUserCode).exec();
        const QString name = staff.next() ? staff.text(0) + u' ' + staff.text(1) : QString();
        Label6->setText(kTotalsCaption + u' ' + name);
    }
    const int percent = DataModuleMain->GetAppOptionInteger(kPercentOption);
    SetAllocatedSalesSQL(false);
    const TipsWorksheet sheet = computeTipsWorksheet(m_db, FUserCode, FBusinessDay, percent);
    if (sheet.recommended > Money()) {
        labCashTips->setText(formatFloat(kAmountPattern, sheet.recommended));
        FTipAmount = sheet.recommended;
    }
    labSales->setText(formatFloat(kDollarPattern, sheet.sales));
    Label5->setText(QString::number(percent) + kPercentCaption);
    labTipMin->setText(formatFloat(kDollarPattern, sheet.minimum));
    labCollectedTips->setText(formatFloat(kDollarPattern, sheet.collected));
    labReportedCashTips->setText(formatFloat(kDollarPattern, sheet.reported));
    labRecommended->setText(formatFloat(kDollarPattern, sheet.recommended));
}

void TformClockOutTips::EnterAdditionalTips()
{
    Money amount;
    QString tender;
    if (!ShowAmountPad(m_db, this, amount, Money::fromCents(1000000), QStringLiteral("Enter additional tips"),
            kPanelCashTips, tender, kPreAuthAmount, Money()))
        return;
    labCashTips->setText(formatFloat(kAmountPattern, amount));
    FTipAmount = amount;
}

void TformClockOutTips::btnOKClick()
{
    FOKPressed = true;
    close();
}

void TformClockOutTips::btnCancelClick()
{
    FTipAmount = Money();
    FOKPressed = false;
    close();
}

void TformClockOutTips::btnUpdateClick()
{
    EnterAdditionalTips();
}

Money AskClockOutTips(const Database& db, QWidget* AOwner, const QString& sCode, const QDate& businessDay)
{
    ModalDialog<TformClockOutTips> form(AOwner, db);
    form->FUserCode = sCode;
    form->FBusinessDay = businessDay;
    form->labReportedTips->setText(formatFloat(kAmountPattern, form->GetOrderTips()));
    form->labCashTips->setText(formatFloat(kAmountPattern, Money()));

    form->FDoRecommendedTips
        = DataModuleMain->GetAppOptionInteger(kPercentOption) > 0 && anyServiceTypeAllocatedForTips(db);
    form->panelAllocateTips->setVisible(form->FDoRecommendedTips);
    if (form->FDoRecommendedTips)
        form->CalcRecommendedCashTips();
    if (DataModuleMain->GetAppOptionBoolean(kHideTipsLine, false)) {
        form->labYourTipsFromToday->hide();
        form->labReportedTips->hide();
        form->Shape1->hide();
    }

    form->adjustSize();
    form->centerOnOwnerScreen();
    if (!form.exec())
        return Money();
    return form->FTipAmount;
}
