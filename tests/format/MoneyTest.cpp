/*
 * Checks Money, a fixed-point amount whose int64 raw value counts ten-thousandths (raw 125000 is
 * 12.5). It covers parsing with chosen decimal and thousands characters, the four-decimal storage
 * text, rounding half away from zero, and the exact int64 range. Parsing past that range fails,
 * while arithmetic or conversion past it throws MoneyOverflow.
 */
#include "format/Money.h"
#include "format/NumberText.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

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
    // A fifth decimal rounds half away from zero (0.00005 gives raw 1, -0.00005 gives -1). Storage
    // text always has four decimals, a "." point and no grouping. Empty text, a lone "-", letters
    // or a second decimal point fail.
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
        // Raw value and storage text are only defined for a successful parse.
        if (!c.ok)
            continue;
        EXPECT_EQ(m.raw(), c.raw) << c.text;
        EXPECT_EQ(m.toStorageString(), QString::fromUtf8(c.storage)) << c.text;
    }
}

TEST(MoneyTest, RoundsHalfAwayFromZero)
{
    // 1.00005 becomes raw 10001 and -2.34565 becomes -23457. roundedToCents keeps two decimals:
    // raw 23450 (2.3450) gives 23500, and 10049 gives 10000. toPlainString drops trailing zeros,
    // so raw 70000 prints "7".
    EXPECT_EQ(Money::fromDouble(1.00005).raw(), 10001);
    EXPECT_EQ(Money::fromDouble(-2.34565).raw(), -23457);
    EXPECT_EQ(Money::fromRaw(23450).roundedToCents(), Money::fromRaw(23500));
    EXPECT_EQ(Money::fromRaw(-23450).roundedToCents(), Money::fromRaw(-23500));
    EXPECT_EQ(Money::fromRaw(10049).roundedToCents(), Money::fromRaw(10000));
    EXPECT_EQ(Money::fromRaw(125000).toPlainString(u','), QStringLiteral("12,5"));
    EXPECT_EQ(Money::fromRaw(70000).toPlainString(), QStringLiteral("7"));
}

constexpr std::int64_t kMaxRaw = std::numeric_limits<std::int64_t>::max(); // 922337203685477.5807
constexpr std::int64_t kMinRaw = std::numeric_limits<std::int64_t>::min(); // -922337203685477.5808

TEST(MoneyTest, ParsesOnlyAmountsWithinTheRange)
{
    struct Case {
        const char* text;
        bool ok;
        std::int64_t raw;
    };
    // Leading zeros do not count toward the limit. Digits past the fifth decimal do not move the
    // rounding, and no exponent is read. A fifth decimal can round past a limit: ...58075 rounds
    // to ...5808, one over the maximum, while its negative lands exactly on the minimum.
    const Case cases[] = {
        { "922337203685477.5807", true, kMaxRaw },
        { "-922337203685477.5808", true, kMinRaw },
        { "922337203685477.5808", false, 0 },
        { "-922337203685477.5809", false, 0 },
        { "922337203685478", false, 0 },
        { "-922337203685478", false, 0 },
        // The fifth decimal rounds, and may round past the limit.
        { "922337203685477.58074", true, kMaxRaw },
        { "922337203685477.58075", false, 0 },
        { "-922337203685477.58075", true, kMinRaw },
        { "-922337203685477.58085", false, 0 },
        { "999999999999999.9999", false, 0 },
        { "-999999999999999.9999", false, 0 },
        { "9223372036854775807", false, 0 },
        { "184467440737095516160000", false, 0 },
        { "000000000000000000000922337203685477.5807", true, kMaxRaw },
        { "-0000000000000000000000000000000000001.5", true, -15000 },
        { "1.000049999999999999999999999999", true, 10000 },
        { "1e3", false, 0 },
    };
    for (const Case& c : cases) {
        // 42 is no expected result, so a failed parse that wrote anything would show.
        Money m = Money::fromRaw(42);
        EXPECT_EQ(Money::tryParse(QString::fromUtf8(c.text), m), c.ok) << c.text;
        EXPECT_EQ(m.raw(), c.ok ? c.raw : 42) << c.text;
    }
    Money m;
    // With "," as decimal and "." as thousands the minimum still parses exactly, and its storage
    // text gives back every digit.
    ASSERT_TRUE(Money::tryParse(QStringLiteral("-922.337.203.685.477,5808"), m, u',', u'.'));
    EXPECT_EQ(m.raw(), kMinRaw);
    EXPECT_EQ(m.toStorageString(), QStringLiteral("-922337203685477.5808"));
    EXPECT_FALSE(Money::tryParse(QStringLiteral("922,337,203,685,478"), m, u'.', u','));
}

TEST(MoneyTest, TextToCurrencyRefusesAmountsPastTheRange)
{
    struct Case {
        const char* text;
        QChar decimal;
        bool ok;
        std::int64_t raw;
    };
    // Exponent forms pass through a double, so they stop a whole unit short of the limit.
    const Case cases[] = {
        { "922337203685478", u'.', false, 0 },
        { " 922337203685477.5807 ", u'.', true, kMaxRaw },
        { "-922337203685477,5808", u',', true, kMinRaw },
        { "922337203685477,5808", u',', false, 0 },
        { "00000000000000000000000012,5", u',', true, 125000 },
        { "1,5E3", u',', true, 15000000 },
        { "-9.2E14", u'.', true, -9200000000000000000 },
        { "9.22337203685477E14", u'.', false, 0 },
        { "1E15", u'.', false, 0 },
        { "-1E15", u'.', false, 0 },
        { "1E400", u'.', false, 0 },
    };
    // tryStrToCurr trims blanks, reads exponents with the given decimal character ("1,5E3" is
    // 1500, raw 15000000) and keeps 42 on failure.
    for (const Case& c : cases) {
        Money m = Money::fromRaw(42);
        EXPECT_EQ(tryStrToCurr(QString::fromUtf8(c.text), m, c.decimal), c.ok) << c.text;
        EXPECT_EQ(m.raw(), c.ok ? c.raw : 42) << c.text;
    }
}

TEST(MoneyTest, ArithmeticPastTheRangeRaisesInsteadOfWrapping)
{
    const Money max = Money::fromRaw(kMaxRaw);
    const Money min = Money::fromRaw(kMinRaw);
    const Money tick = Money::fromRaw(1);
    // Up to the limits every operation is exact.
    EXPECT_EQ((max + min).raw(), -1);
    EXPECT_EQ((min + max - max).raw(), kMinRaw);
    // The range is asymmetric, so negating the maximum gives the minimum plus one.
    EXPECT_EQ((-max).raw(), kMinRaw + 1);
    EXPECT_EQ((max - tick + tick).raw(), kMaxRaw);
    // kMaxRaw is 3 × 3074457345618258602 + 1, so dividing by 3 and multiplying back loses the one.
    EXPECT_EQ((Money::fromRaw(kMaxRaw / 3) * 3).raw(), kMaxRaw - 1);
    EXPECT_EQ((max * -1).raw(), kMinRaw + 1);
    EXPECT_EQ(Money::fromCents(kMaxRaw / 100).raw(), kMaxRaw / 100 * 100);

    // Each of these goes one step past a limit: tick - min is 1 + 2^63. Every one throws instead
    // of wrapping round.
    EXPECT_THROW(max + tick, MoneyOverflow);
    EXPECT_THROW(min - tick, MoneyOverflow);
    EXPECT_THROW(min + -tick, MoneyOverflow);
    EXPECT_THROW(tick - min, MoneyOverflow);
    EXPECT_THROW(-min, MoneyOverflow);
    EXPECT_THROW(min * -1, MoneyOverflow);
    EXPECT_THROW(max * 2, MoneyOverflow);
    EXPECT_THROW(Money::fromRaw(kMaxRaw / 3 + 1) * 3, MoneyOverflow);
    // kMaxRaw / 100 + 1 cents is raw 9223372036854775900, past the maximum, and the negative case
    // mirrors it.
    EXPECT_THROW(Money::fromCents(kMaxRaw / 100 + 1), MoneyOverflow);
    EXPECT_THROW(Money::fromCents(kMinRaw / 100 - 1), MoneyOverflow);

    // A failed compound assignment leaves the amount as it was.
    Money total = max;
    EXPECT_THROW(total += tick, MoneyOverflow);
    EXPECT_EQ(total, max);
    total = min;
    EXPECT_THROW(total -= tick, MoneyOverflow);
    EXPECT_EQ(total, min);
}

TEST(MoneyTest, DoublesPastTheRangeRaise)
{
    // 9.2e14 converts to its exact raw value, and the double nearest the minimum still maps to
    // kMinRaw. Anything larger in size, the infinities and NaN throw.
    EXPECT_EQ(Money::fromDouble(920000000000000.0).raw(), 9200000000000000000);
    EXPECT_EQ(Money::fromDouble(-922337203685477.5808).raw(), kMinRaw);
    for (const double value : { 922337203685477.6, 1e15, -1e15, 1e300, std::numeric_limits<double>::infinity(),
             -std::numeric_limits<double>::infinity(), std::nan("") })
        EXPECT_THROW(Money::fromDouble(value), MoneyOverflow) << value;
}

TEST(MoneyTest, RoundingToCentsIsExactUpToTheLimits)
{
    struct Case {
        std::int64_t raw;
        std::int64_t rounded;
    };
    // Halves round away from zero (-50 gives -100, -49 gives 0). At the limits the last two digits
    // 07 and 08 round down, so rounding never leaves the range.
    const Case cases[] = {
        { kMaxRaw, 9223372036854775800 },
        { kMinRaw, -9223372036854775800 },
        { 9223372036854775750, 9223372036854775800 },
        { 9223372036854775749, 9223372036854775700 },
        { -9223372036854775750, -9223372036854775800 },
        { -9223372036854775749, -9223372036854775700 },
        { -50, -100 },
        { -49, 0 },
        { 50, 100 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Money::fromRaw(c.raw).roundedToCents().raw(), c.rounded) << c.raw;
}

} // namespace
