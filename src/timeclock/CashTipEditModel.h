#pragma once

#include "db/Database.h"
#include "format/Money.h"
#include "timeclock/PayPeriod.h"

#include <QDateTime>
#include <QList>
#include <QString>

// One Hours row as the editor shows it.
struct CashTipRecord {
    qint64 number = 0;
    QDateTime timeIn;
    QDateTime timeOut;
    qint64 minutes = 0;
    // Nothing recorded (empty) reads as no amount.
    std::optional<Money> cashTips;
};

// The staff member's rows clocked in during the period, by clock-in.
QList<CashTipRecord> cashTipRecords(const Database& db, const QString& code, const PayPeriod& period);

// The restaurant's cash tips of the period: every staff member's, in both
// modes and whoever is selected.
Money totalCashTips(const Database& db, const PayPeriod& period);

// Writes the row's cash tips and nothing else, so a clock-out written
// meanwhile on another workstation keeps its times. Raises DbError
// ChangedByOtherUser when the row is gone.
void setCashTips(const Database& db, qint64 number, Money amount);

// "Tuesday - 03/04/2025" with the regional date separator, whatever the
// regional formats.
QString dayOfWeekText(const QDateTime& timeIn);
// Minutes as hours with two decimals and the regional separator.
QString hoursText(qint64 minutes);
