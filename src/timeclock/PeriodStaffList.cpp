/*
 * Fills and reads the one-column staff list of the pay-period dialogs; each name's item keeps its
 * staff code under Qt::UserRole.
 */
#include "timeclock/PeriodStaffList.h"

#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTableView>

namespace
{
constexpr int kCodeRole = Qt::UserRole;
}

bool fillPeriodStaffList(QTableView* grid, QStandardItemModel* model, const QList<StaffInPeriod>& staff)
{
    {
        // The blocker ends with this block, so setCurrentIndex below is the first change the
        // selection model reports.
        const QSignalBlocker quiet(grid->selectionModel());
        model->removeRows(0, model->rowCount());
        for (const StaffInPeriod& member : staff) {
            auto* item = new QStandardItem(member.fullName);
            item->setData(member.code, kCodeRole);
            model->appendRow(item);
        }
    }
    if (model->rowCount() == 0)
        return false;
    grid->setCurrentIndex(model->index(0, 0));
    return true;
}

QString currentPeriodStaffCode(const QTableView* grid)
{
    const QModelIndex current = grid->currentIndex();
    // The code sits in column 0, so a cursor in any column still finds it.
    return current.isValid() ? current.siblingAtColumn(0).data(kCodeRole).toString() : QString();
}
