#include "timeclock/PayPeriod.h"

#include "data/dmCVNMain.h"
#include "format/DateTimeFormat.h"

namespace
{

const QString kPayPeriodStart = QStringLiteral("Pay Period Start");

} // namespace

QDateTime PayPeriod::firstInstant() const
{
    return QDateTime(start.date(), QTime(0, 0));
}

QDateTime PayPeriod::endExclusive() const
{
    return QDateTime(end.addDays(1), QTime(0, 0));
}

QString PayPeriod::datesLine(const QString& prefix) const
{
    const QString format = QStringLiteral("dddd, ddddd");
    return prefix + formatDateTime(format, start) + QStringLiteral("   To: ")
        + formatDateTime(format, QDateTime(end, QTime(0, 0)));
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
    return PayPeriod { module.GetAppOptionDateTime(kPayPeriodStart), today };
}
