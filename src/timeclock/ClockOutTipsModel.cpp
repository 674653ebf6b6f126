#include "timeclock/ClockOutTipsModel.h"

namespace
{

const QString kClosed = QStringLiteral("Closed");

// Server of orders that are no deliveries, driver of deliveries.
const QString kOrderTips
    = QStringLiteral("SELECT %1 FROM \"Order\" WHERE \"Business Day\" = ? AND \"Status\" = ? "
                     "AND ((\"Server\" = ? AND \"Delivery\" = ?) OR (\"Driver\" = ? AND \"Delivery\" = ?))");
const QString kAllocatedTypes = QStringLiteral("SELECT COUNT(*) FROM \"ServiceType\" WHERE \"Allocated for Tips\" = ?");
// %1 and %2 the sums, %3 the role's column.
const QString kAllocatedSales
    = QStringLiteral("SELECT %1, %2 FROM \"Order\" o JOIN \"ServiceType\" t ON t.\"Description\" = o.\"Service Type\" "
                     "WHERE o.\"Status\" = ? AND t.\"Allocated for Tips\" = ? AND o.\"Business Day\" = ? AND o.%3 = ? "
                     "AND o.\"Delivery\" = ?");
const QString kReportedCashTips
    = QStringLiteral("SELECT %1 FROM \"Hours\" WHERE \"Business Day\" = ? AND \"Staff Code\" = ?");

} // namespace

Money orderTips(const Database& db, const QString& code, const QDate& day)
{
    DbQuery query(db, kOrderTips.arg(db.dialect().moneySumSql(QStringLiteral("\"Tip Amount\""))));
    query.bind(day).bind(kClosed).bind(code).bind(false).bind(code).bind(true).exec();
    return query.next() ? query.moneySum(0) : Money();
}

bool anyServiceTypeAllocatedForTips(const Database& db)
{
    DbQuery query(db, kAllocatedTypes);
    query.bind(true).exec();
    return query.next() && query.integer(0) > 0;
}

QString allocatedSalesSql(TipRole role)
{
    return kAllocatedSales.arg(QStringLiteral("%1"), QStringLiteral("%2"),
        role == TipRole::Driver ? QStringLiteral("\"Driver\"") : QStringLiteral("\"Server\""));
}

AllocatedSales allocatedSales(const Database& db, const QString& code, const QDate& day, TipRole role)
{
    const SqlDialect& dialect = db.dialect();
    DbQuery query(db,
        allocatedSalesSql(role).arg(dialect.moneySumSql(QStringLiteral("o.\"Total Amount\"")),
            dialect.moneySumSql(QStringLiteral("o.\"Tip Amount\""))));
    query.bind(kClosed).bind(true).bind(day).bind(code).bind(role == TipRole::Driver).exec();
    if (!query.next())
        return {};
    return { query.moneySum(0), query.moneySum(1) };
}

Money reportedCashTips(const Database& db, const QString& code, const QDate& day)
{
    DbQuery query(db, kReportedCashTips.arg(db.dialect().moneySumSql(QStringLiteral("\"Cash Tips\""))));
    query.bind(day).bind(code).exec();
    return query.next() ? query.moneySum(0) : Money();
}

Money percentOf(Money amount, int percent)
{
    const std::int64_t scaled = (amount * percent).raw();
    std::int64_t result = scaled / 100;
    const std::int64_t rest = scaled % 100;
    if (rest >= 50)
        ++result;
    else if (rest <= -50)
        --result;
    return Money::fromRaw(result);
}

Money recommendedCashTip(Money minimum, Money collected, Money reported)
{
    const Money known = collected + reported;
    return minimum > known ? (minimum - known).roundedToCents() : Money();
}

TipsWorksheet computeTipsWorksheet(const Database& db, const QString& code, const QDate& day, int percent)
{
    TipsWorksheet sheet;
    sheet.percent = percent;
    sheet.reported = reportedCashTips(db, code, day);
    for (const TipRole role : { TipRole::Server, TipRole::Driver }) {
        const AllocatedSales part = allocatedSales(db, code, day, role);
        sheet.sales += part.sales;
        sheet.collected += part.tips;
    }
    sheet.minimum = percentOf(sheet.sales, percent);
    sheet.recommended = recommendedCashTip(sheet.minimum, sheet.collected, sheet.reported);
    return sheet;
}
