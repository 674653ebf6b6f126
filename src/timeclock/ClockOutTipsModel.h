#pragma once

#include "db/Database.h"
#include "format/Money.h"

#include <QDate>
#include <QString>

// Which of a staff member's orders count: as server of orders that are no
// deliveries, or as driver of deliveries.
enum class TipRole { Server, Driver };

// The clock-out tips worksheet of a staff member's business day: the
// allocated sales S (orders of service types allocated for tips), the
// percentage p, the minimum M = p x S / 100, the tips collected on those
// orders T, the cash tips reported on earlier shifts R, and the proposal C.
struct TipsWorksheet {
    Money sales;
    int percent = 0;
    Money minimum;
    Money collected;
    Money reported;
    Money recommended;
};

// The tips of the staff member's closed orders of the day, of every service
// type: as server of orders that are no deliveries and as driver of deliveries.
Money orderTips(const Database& db, const QString& code, const QDate& day);

// Whether any service type is allocated for tips.
bool anyServiceTypeAllocatedForTips(const Database& db);

struct AllocatedSales {
    Money sales;
    Money tips;
};
// One bound aggregate statement per role, the same on both engines.
QString allocatedSalesSql(TipRole role);
AllocatedSales allocatedSales(const Database& db, const QString& code, const QDate& day, TipRole role);

// The "Cash Tips" of the staff member's Hours rows of the business day.
Money reportedCashTips(const Database& db, const QString& code, const QDate& day);

// percent of amount, to the money type's four decimals, half away from zero.
Money percentOf(Money amount, int percent);
// M - (T + R) to whole cents when M is above T + R, else nothing.
Money recommendedCashTip(Money minimum, Money collected, Money reported);

TipsWorksheet computeTipsWorksheet(const Database& db, const QString& code, const QDate& day, int percent);
