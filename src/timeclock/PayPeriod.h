#pragma once

#include "db/Database.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class TDataModuleMain;

// The current pay period of the correction and cash-tip screens: from the
// option "Pay Period Start" to the workstation's date.
struct PayPeriod {
    QDateTime start;
    QDate end;

    // The start at midnight: the first instant whose records belong here.
    QDateTime firstInstant() const;
    // Midnight after the last day, so the whole last day is inside whatever
    // the stored time's precision.
    QDateTime endExclusive() const;
    // prefix + the start date + "   To: " + the end date, each as
    // "dddd, " and the regional short date.
    QString datesLine(const QString& prefix) const;
};

// Whose names a period's staff list holds: everyone who clocked in during
// the period, or the user alone (listed whenever anybody's row falls in it).
enum class PeriodStaff { All, Own };

struct StaffInPeriod {
    QString code;
    // "Last, First".
    QString fullName;
};

// The period's staff list, by name; userCode counts in Own mode only.
QList<StaffInPeriod> staffInPeriod(
    const Database& db, const PayPeriod& period, PeriodStaff mode, const QString& userCode = QString());

// The warning shown when the period's start is not set.
QString payPeriodNotSetMessage();

// nullopt when "Pay Period Start" is empty or written with slashes (a date
// the back office did not store as a day count).
std::optional<PayPeriod> currentPayPeriod(TDataModuleMain& module, const QDate& today);
