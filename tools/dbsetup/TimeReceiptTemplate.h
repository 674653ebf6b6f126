#pragma once

#include <QString>

// The demo restaurant's time receipt for an 80 mm receipt roll: the staff
// member's name and code, the pay period searched for, each work shift of
// the period (business day, in, out, hours, cash tips) and the totals. It
// expects the criteria Staff.Code and Hours."Business Day" that the time
// clock gives at clock-out.
QString timeReceiptTemplate();

inline const QString kTimeReceiptName = QStringLiteral("Time Receipt");
