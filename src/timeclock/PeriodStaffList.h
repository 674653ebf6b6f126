#pragma once

#include "timeclock/PayPeriod.h"

#include <QList>
#include <QString>

class QStandardItemModel;
class QTableView;

// The staff list of the dialogs that work through a pay period (correction,
// cash tips): one column of "Last, First", each row carrying its staff code.

// Puts the period's staff in the list without announcing the emptied list,
// then moves the cursor to the first name, which announces it. False when
// nobody is listed (nothing is announced then).
bool fillPeriodStaffList(QTableView* grid, QStandardItemModel* model, const QList<StaffInPeriod>& staff);

// The staff code under the list's cursor; empty when there is none.
QString currentPeriodStaffCode(const QTableView* grid);
