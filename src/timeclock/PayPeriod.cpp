/*
 * Turns the "Pay Period Start" option and today's date into a pay period, and lists the staff with
 * Hours rows inside it. The bounds are sent as naive midnights: from the start day's midnight up
 * to, but not including, the midnight after today. Both queries bind those two times last, in that
 * order.
 */
#include "timeclock/PayPeriod.h"

#include "data/dmCVNMain.h"
#include "format/DateTimeFormat.h"

namespace
{

const QString kPayPeriodStart = QStringLiteral("Pay Period Start");
// "Last, First" on both engines; a missing name is left empty rather than
// emptying the whole text.
const QString kFullName
    = QStringLiteral("RTRIM(COALESCE(s.\"Last Name\", '')) || ', ' || COALESCE(s.\"First Name\", '') AS \"Full Name\"");
// DISTINCT folds the many Hours rows a staff member has in the period into one name.
const QString kAllStaff = QStringLiteral(
    "SELECT DISTINCT s.\"Code\", %1 FROM \"Staff\" s JOIN \"Hours\" h ON s.\"Code\" = h.\"Staff Code\" "
    "WHERE h.\"Time In\" >= ? AND h.\"Time In\" < ? ORDER BY \"Full Name\"")
                              .arg(kFullName);
// Hours is not tied to the staff code here, so the user's one row appears when any Hours row lies
// in the range; the code is bound before the two times to match the placeholders.
const QString kOwnStaff
    = QStringLiteral("SELECT DISTINCT s.\"Code\", %1 FROM \"Staff\" s, \"Hours\" h WHERE s.\"Code\" = ? "
                     "AND h.\"Time In\" >= ? AND h.\"Time In\" < ? ORDER BY \"Full Name\"")
          .arg(kFullName);

} // namespace

// Naive midnights: a zone whose clocks go forward at midnight has no local
// midnight on the day of the change.
QDateTime PayPeriod::firstInstant() const
{
    // The option's time of day is dropped, so every record from the whole start day counts.
    return db::naive(start.date());
}

QDateTime PayPeriod::endExclusive() const
{
    return db::naive(end.addDays(1));
}

QString PayPeriod::datesLine(const QString& prefix) const
{
    const QString format = QStringLiteral("dddd, ddddd");
    // The end is a plain date, so it is turned into a midnight to go through the same format as
    // the start.
    return prefix + formatDateTime(format, start) + QStringLiteral("   To: ") + formatDateTime(format, db::naive(end));
}

QString payPeriodNotSetMessage()
{
    return QStringLiteral("The current pay period dates need to be set.\n"
                          "This is done in the Staff Center of the Backroom program.");
}

std::optional<PayPeriod> currentPayPeriod(TDataModuleMain& module, const QDate& today)
{
    const QString text = module.GetAppOptionString(kPayPeriodStart);
    if (text.isEmpty() || text.contains(u'/'))
        return std::nullopt;
    // GetAppOptionDateTime reads the same option as a date-time only once both text checks have
    // passed.
    return PayPeriod { module.GetAppOptionDateTime(kPayPeriodStart), today };
}

QList<StaffInPeriod> staffInPeriod(
    const Database& db, const PayPeriod& period, PeriodStaff mode, const QString& userCode)
{
    DbQuery query(db, mode == PeriodStaff::All ? kAllStaff : kOwnStaff);
    if (mode == PeriodStaff::Own)
        query.bind(userCode);
    query.bind(period.firstInstant()).bind(period.endExclusive()).exec();
    QList<StaffInPeriod> staff;
    while (query.next())
        staff.append({ query.text(0), query.text(1) });
    return staff;
}
