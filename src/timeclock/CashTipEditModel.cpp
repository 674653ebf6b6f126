#include "timeclock/CashTipEditModel.h"

#include "format/DateTimeFormat.h"
#include "format/NumberFormat.h"

namespace
{

const QString kRecords = QStringLiteral(
    "SELECT \"Number\", \"Time In\", \"Time Out\", \"Minutes\", \"Cash Tips\" FROM \"Hours\" "
    "WHERE \"Staff Code\" = ? AND \"Time In\" >= ? AND \"Time In\" < ? ORDER BY \"Time In\", \"Number\"");
const QString kTotal = QStringLiteral("SELECT %1 FROM \"Hours\" WHERE \"Time In\" >= ? AND \"Time In\" < ?");
const QString kSetCashTips = QStringLiteral("UPDATE \"Hours\" SET \"Cash Tips\" = ? WHERE \"Number\" = ?");

} // namespace

QList<CashTipRecord> cashTipRecords(const Database& db, const QString& code, const PayPeriod& period)
{
    DbQuery query(db, kRecords);
    query.bind(code).bind(period.firstInstant()).bind(period.endExclusive()).exec();
    QList<CashTipRecord> records;
    while (query.next()) {
        CashTipRecord record;
        record.number = query.integer(0);
        record.timeIn = query.dateTime(1);
        record.timeOut = query.dateTime(2);
        record.minutes = query.integer(3);
        if (!query.isNull(4))
            record.cashTips = query.money(4);
        records.append(record);
    }
    return records;
}

Money totalCashTips(const Database& db, const PayPeriod& period)
{
    DbQuery query(db, kTotal.arg(db.dialect().moneySumSql(QStringLiteral("\"Cash Tips\""))));
    query.bind(period.firstInstant()).bind(period.endExclusive()).exec();
    return query.next() ? query.moneySum(0) : Money();
}

void setCashTips(const Database& db, qint64 number, Money amount)
{
    DbQuery update(db, kSetCashTips);
    update.bind(amount).bind(number).exec();
    if (update.rowsAffected() != 1)
        throw DbError(DbErrorCode::ChangedByOtherUser,
            QStringLiteral("The record was deleted by another user; its cash tips were not saved."));
}

QString dayOfWeekText(const QDateTime& timeIn)
{
    return formatDateTime(QStringLiteral("dddd - mm/dd/yyyy"), timeIn);
}

QString hoursText(qint64 minutes)
{
    return formatFloat(QStringLiteral("0.00"), double(minutes) / 60.0);
}
