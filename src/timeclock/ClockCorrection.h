#pragma once

#include "db/Database.h"
#include "timeclock/ClockCorrectionModel.h"
#include "timeclock/PayPeriod.h"
#include "widgets/TouchDialog.h"

#include <QList>
#include <QStyledItemDelegate>
#include <memory>

class QFrame;
class QHeaderView;
class QLabel;
class QListWidget;
class QStandardItemModel;
class QTableView;
class SmoothButton;

// Draws the record list: "//" lines as day headers across the width, other
// lines as tab-separated fields placed at the list's tab stops.
class HoursLineDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The columns' left edges and widths, from the header sections.
    void setTabStops(const QList<QPair<int, int>>& columns) { m_columns = columns; }
    const QList<QPair<int, int>>& tabStops() const { return m_columns; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QList<QPair<int, int>> m_columns;
};

// The full-screen clock correction: the staff who clocked in during the pay
// period, the selected one's records grouped by day with the break
// allowance and the totals, and the In and Out corrections. Reached only
// through ShowClockCorrection.
class TformClockCorrection : public TouchDialog
{
    Q_OBJECT

public:
    TformClockCorrection(QWidget* owner, const Database& db);
    ~TformClockCorrection() override;

    QFrame* panelTitle;
    QLabel* labTitle;
    QTableView* gridStaff;
    QStandardItemModel* qryStaff;
    QLabel* labDates;
    QHeaderView* HeaderControl1;
    QListWidget* lbHours;
    QLabel* labTotalBreakTime;
    QLabel* labAllowedBreakCaption;
    QLabel* labAllowedBreakTime;
    QLabel* labTotalCaption;
    QLabel* labTotalTime;
    SmoothButton* sbClose;
    SmoothButton* sbCorrectIn;
    SmoothButton* sbCorrectOut;

    QString FManagerCode;
    int FTotalMinutes = 0;
    int FAllowedBreak = 0;
    int FTotalBreak = 0;
    int FBreakMinutes = 0;
    QDateTime FStartDate;
    QDateTime FEndDate;

    // Sets the pay period and loads the lists; false (after the warning)
    // when the pay period is not set.
    bool InitializeData();
    void LoadStaffInPeriod();
    // Rebuilds the record list and the totals of the staff member under the
    // cursor; selectNumber as ClockCorrectionModel::buildList takes it.
    void LoadStaffHours(qint64 selectNumber);

    void FormCreate();
    void FormActivate();
    void sbCorrectInClick();
    void sbCorrectOutClick();
    void sbCloseClick();
    void lbHoursClick();
    void qryStaffAfterScroll();
    void HeaderControl1SectionResize();

    // The code of the staff member under the cursor; empty when none.
    QString currentStaffCode() const;
    // The record number of the selected line; nothing for a day header or
    // no selection.
    std::optional<qint64> selectedNumber() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    enum class Side { In, Out };
    void correct(Side side);
    void layoutComponents();
    void applyTabStops();

    Database m_db;
    std::unique_ptr<ClockCorrectionModel> m_model;
    std::optional<PayPeriod> m_period;
    HoursLineDelegate* m_delegate;
};

// Opens the clock correction over owner with code as the approving manager of
// every correction; nothing shows when the pay period is not set.
void ShowClockCorrection(const Database& db, QWidget* owner, const QString& code);
