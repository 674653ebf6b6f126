#pragma once

#include <QString>
#include <compare>
#include <cstdint>
#include <stdexcept>

// An amount past the range of Money: what a sum, a difference, a product or a
// conversion raises instead of wrapping around.
class MoneyOverflow : public std::overflow_error
{
public:
    MoneyOverflow();
};

// Fixed-point amount in ten-thousandths, as the suite stores money: sums and
// comparisons never go through binary floating point.
class Money
{
public:
    static constexpr std::int64_t kScale = 10000;

    constexpr Money() = default;
    static constexpr Money fromRaw(std::int64_t raw)
    {
        Money m;
        m.m_raw = raw;
        return m;
    }
    static constexpr Money fromCents(std::int64_t cents) { return fromRaw(checked(mul(cents, 100))); }
    // Rounds to the nearest ten-thousandth, half away from zero. Raises
    // MoneyOverflow for a value out of range and for NaN.
    static Money fromDouble(double value);
    // Reads "12.5", "-0.1234", "1,234.50" with the given separators; more than
    // four decimals round half away from zero. Returns false on anything else,
    // and on a value past the range (-922337203685477.5808 to 922337203685477.5807).
    static bool tryParse(
        const QString& text, Money& out, QChar decimalSeparator = u'.', QChar thousandSeparator = QChar());

    constexpr std::int64_t raw() const { return m_raw; }
    double toDouble() const { return double(m_raw) / kScale; }
    // Plain text with a point and exactly four decimals ("-12.3400"), for storage.
    QString toStorageString() const;
    // Shortest decimal text without trailing zeros ("12.5", "7"), using the given separator.
    QString toPlainString(QChar decimalSeparator = u'.') const;

    // Half away from zero; exact over the whole range, since the extremes end in 07 and 08.
    Money roundedToCents() const;

    // Arithmetic raises MoneyOverflow rather than wrap around.
    constexpr Money operator+(Money o) const { return fromRaw(checked(add(m_raw, o.m_raw))); }
    constexpr Money operator-(Money o) const { return fromRaw(checked(sub(m_raw, o.m_raw))); }
    constexpr Money operator-() const { return fromRaw(checked(sub(0, m_raw))); }
    Money& operator+=(Money o) { return *this = *this + o; }
    Money& operator-=(Money o) { return *this = *this - o; }
    // Scales by a whole number (quantities, counts).
    Money operator*(std::int64_t n) const { return fromRaw(checked(mul(m_raw, n))); }
    constexpr auto operator<=>(const Money&) const = default;

private:
    struct Result {
        std::int64_t value = 0;
        bool overflow = false;
    };
    static constexpr Result add(std::int64_t a, std::int64_t b)
    {
        Result r;
        r.overflow = __builtin_add_overflow(a, b, &r.value);
        return r;
    }
    static constexpr Result sub(std::int64_t a, std::int64_t b)
    {
        Result r;
        r.overflow = __builtin_sub_overflow(a, b, &r.value);
        return r;
    }
    static constexpr Result mul(std::int64_t a, std::int64_t b)
    {
        Result r;
        r.overflow = __builtin_mul_overflow(a, b, &r.value);
        return r;
    }
    static constexpr std::int64_t checked(Result r)
    {
        if (r.overflow)
            throw MoneyOverflow();
        return r.value;
    }

    std::int64_t m_raw = 0;
};
