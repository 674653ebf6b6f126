#pragma once

#include <QDate>
#include <QDateTime>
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

// The warning shown when the period's start is not set.
QString payPeriodNotSetMessage();

// nullopt when "Pay Period Start" is empty or written with slashes (a date
// the back office did not store as a day count).
std::optional<PayPeriod> currentPayPeriod(TDataModuleMain& module, const QDate& today);
