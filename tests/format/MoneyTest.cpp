#include "format/Money.h"
#include "db/DbTypes.h"

#include <gtest/gtest.h>

namespace
{

TEST(MoneyTest, ParsesAndWritesTheStorageForm)
{
    struct Case {
        const char* text;
        QChar decimal;
        QChar thousands;
        bool ok;
        std::int64_t raw;
        const char* storage;
    };
    const Case cases[] = {
        { "12.5", u'.', QChar(), true, 125000, "12.5000" },
        { "-0.1234", u'.', QChar(), true, -1234, "-0.1234" },
        { "1,234.50", u'.', u',', true, 12345000, "1234.5000" },
        { "12,5", u',', QChar(), true, 125000, "12.5000" },
        { "0.00005", u'.', QChar(), true, 1, "0.0001" },
        { "-0.00005", u'.', QChar(), true, -1, "-0.0001" },
        { ".75", u'.', QChar(), true, 7500, "0.7500" },
        { "", u'.', QChar(), false, 0, "" },
        { "12a", u'.', QChar(), false, 0, "" },
        { "1.2.3", u'.', QChar(), false, 0, "" },
        { "-", u'.', QChar(), false, 0, "" },
    };
    for (const Case& c : cases) {
        Money m;
        EXPECT_EQ(Money::tryParse(QString::fromUtf8(c.text), m, c.decimal, c.thousands), c.ok) << c.text;
        if (!c.ok)
            continue;
        EXPECT_EQ(m.raw(), c.raw) << c.text;
        EXPECT_EQ(m.toStorageString(), QString::fromUtf8(c.storage)) << c.text;
    }
}

TEST(MoneyTest, RoundsHalfAwayFromZero)
{
    EXPECT_EQ(Money::fromDouble(1.00005).raw(), 10001);
    EXPECT_EQ(Money::fromDouble(-2.34565).raw(), -23457);
    EXPECT_EQ(Money::fromRaw(23450).roundedToCents(), Money::fromRaw(23500));
    EXPECT_EQ(Money::fromRaw(-23450).roundedToCents(), Money::fromRaw(-23500));
    EXPECT_EQ(Money::fromRaw(10049).roundedToCents(), Money::fromRaw(10000));
    EXPECT_EQ(Money::fromRaw(125000).toPlainString(u','), QStringLiteral("12,5"));
    EXPECT_EQ(Money::fromRaw(70000).toPlainString(), QStringLiteral("7"));
}

TEST(DayCountTest, ConvertsBothWays)
{
    struct Case {
        double days;
        QDateTime value;
    };
    const Case cases[] = {
        { 0.0, db::naive(QDate(1899, 12, 30)) },
        { 45719.5, db::naive(QDate(2025, 3, 3), QTime(12, 0)) },
        { 45719.25, db::naive(QDate(2025, 3, 3), QTime(6, 0)) },
        { -1.25, db::naive(QDate(1899, 12, 29), QTime(6, 0)) },
        { 2.0, db::naive(QDate(1900, 1, 1)) },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dayCountToDateTime(c.days), c.value) << c.days;
        EXPECT_DOUBLE_EQ(dateTimeToDayCount(c.value), c.days) << c.days;
    }
    // A fraction a hair below the next day is midnight of that day, not 23:59:59.999+.
    EXPECT_EQ(dayCountToDateTime(45719.9999999999), db::naive(QDate(2025, 3, 4)));
}

} // namespace
