#pragma once

#include "db/Database.h"
#include "format/Money.h"
#include "timeclock/CashTipEditModel.h"
#include "widgets/TouchDialog.h"

#include <QDateTime>

class QLabel;
class QStandardItemModel;
class QTableView;
class SmoothButton;

// The full-screen editor of the cash tips of the current pay period's
// shifts, one Hours row at a time, for every staff member or for the user's
// own. Reached only through ShowCashTipEdit.
class TformCashTipEdit : public TouchDialog
{
    Q_OBJECT

public:
    // The record grid's columns.
    enum Column { DayOfWeekColumn, TimeInColumn, TimeOutColumn, HoursColumn, CashTipsColumn };

    TformCashTipEdit(QWidget* owner, const Database& db);

    QLabel* labTitle;
    QLabel* labDates;
    QTableView* gridStaff;
    QStandardItemModel* qryStaff;
    QTableView* gridCashTips;
    QStandardItemModel* tblHours;
    QLabel* labTotalCaption;
    QLabel* labTotalCashTips;
    SmoothButton* sbClose;

    QString FUserCode;
    bool FboAllStaff = false;
    Money FTotalCashTips;
    QDateTime FStartDate;
    QDateTime FEndDate;

    // False when the pay period is not set (the warning has been shown).
    bool InitializeData();
    void LoadStaffInPeriod();
    void LoadStaffHours();
    void SumCashTips();

    // The keypad for the current record's cash tips.
    void edCashTipsEnter();
    void tblHoursAfterPost();
    void tblHoursCalcFields(int row);
    void qryStaffAfterScroll();
    void sbCloseClick();
    void FormCreate();

    // The staff code of the selected staff member; empty when none is.
    QString selectedStaffCode() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PayPeriod period() const;

    Database m_db;
};

// Opens the editor for the user's records (boAllStaff false) or everyone's;
// nothing shows when the pay period is not set.
void ShowCashTipEdit(const Database& db, QWidget* AOwner, const QString& sCode, bool boAllStaff);
