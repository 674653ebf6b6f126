// The pay period the correction and cash-tip screens share.

#include "timeclock/PayPeriod.h"
#include "format/FormatSettings.h"
#include "support/DataModuleTest.h"

#include <gtest/gtest.h>

namespace
{

class PayPeriodTest : public DataModuleTest
{
};

TEST_P(PayPeriodTest, StartsAtTheOptionAndEndsAfterTheWholeOfToday)
{
    const QDate today(2025, 3, 14);
    struct Case {
        const char* stored;
        bool set;
        QDate start;
    };
    // 45717 is 2025-03-01 as a day count; a text that is no number reads as
    // day 0, as every date-time option does.
    const Case cases[] = {
        { "", false, {} },
        { "3/1/2025", false, {} },
        { "45717", true, QDate(2025, 3, 1) },
        { "45717.75", true, QDate(2025, 3, 1) },
        { "soon", true, QDate(1899, 12, 30) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        putOption(QStringLiteral("Pay Period Start"), QString::fromUtf8(c.stored));
        const std::optional<PayPeriod> period = currentPayPeriod(dm(), today);
        ASSERT_EQ(period.has_value(), c.set);
        if (!period)
            continue;
        EXPECT_EQ(period->firstInstant(), QDateTime(c.start, QTime(0, 0)));
        EXPECT_EQ(period->endExclusive(), QDateTime(QDate(2025, 3, 15), QTime(0, 0)));
    }
}

TEST_P(PayPeriodTest, DatesLineNamesTheWeekdays)
{
    formatSettings().shortDateFormat = QStringLiteral("m/d/yyyy");
    putOption(QStringLiteral("Pay Period Start"), QStringLiteral("45717"));
    const std::optional<PayPeriod> period = currentPayPeriod(dm(), QDate(2025, 3, 14));
    ASSERT_TRUE(period);
    EXPECT_EQ(period->datesLine(QStringLiteral("Pay Period: ")),
        QStringLiteral("Pay Period: Saturday, 3/1/2025   To: Friday, 3/14/2025"));
}

CVN_DB_TEST_SUITE(PayPeriodTest);

} // namespace
