#pragma once

#include "db/Database.h"
#include "format/Money.h"
#include "widgets/TouchDialog.h"

#include <QDate>

class QFrame;
class QLabel;
class SmoothButton;

// "Report Tips": at clock-out, the order tips the staff member collected on
// the business day and the additional cash tips to report; with a cash-tip
// percentage and service types allocated for tips, a worksheet above proposes
// the least cash tip to report. Reached only through AskClockOutTips.
class TformClockOutTips : public TouchDialog
{
    Q_OBJECT

public:
    TformClockOutTips(QWidget* owner, const Database& db);

    QFrame* panelAllocateTips;
    QLabel* labTitle;
    QLabel* labExplanation;
    QLabel* Label6;
    QLabel* labSalesCaption;
    QLabel* labSales;
    QLabel* Label5;
    QLabel* labTipMin;
    QLabel* labCollectedCaption;
    QLabel* labCollectedTips;
    QLabel* labReportedCaption;
    QLabel* labReportedCashTips;
    QFrame* shpRule;
    QLabel* labRecommendedCaption;
    QLabel* labRecommended;

    QWidget* panelTips;
    QLabel* labYourTipsFromToday;
    QFrame* Shape1;
    QLabel* labReportedTips;
    QLabel* labRecordTips;
    QFrame* Shape2;
    QLabel* labCashTips;
    SmoothButton* btnCancel;
    SmoothButton* btnUpdate;
    SmoothButton* btnOK;

    bool FOKPressed = false;
    QString FUserCode;
    Money FTipAmount;
    QDate FBusinessDay;
    bool FDoRecommendedTips = false;
    // The allocated-sales statement of the role asked for last.
    QString qryAllocatedSalesSql;

    Money GetOrderTips();
    void CalcRecommendedCashTips();
    void SetAllocatedSalesSQL(bool boByDriver);
    void EnterAdditionalTips();

    void FormCreate();
    void btnOKClick();
    void btnCancelClick();
    void btnUpdateClick();

private:
    Database m_db;
};

// Shows the dialog for the staff member's business day; the cash tips to
// record: the last amount entered with Add Tips, else the proposal, else 0.
// Cancel gives 0.
Money AskClockOutTips(const Database& db, QWidget* AOwner, const QString& sCode, const QDate& businessDay);
