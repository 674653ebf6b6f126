#pragma once

#include <QString>
#include <compare>
#include <cstdint>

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
    static constexpr Money fromCents(std::int64_t cents) { return fromRaw(cents * 100); }
    // Rounds to the nearest ten-thousandth, half away from zero.
    static Money fromDouble(double value);
    // Reads "12.5", "-0.1234", "1,234.50" with the given separators; more than
    // four decimals round half away from zero. Returns false on anything else.
    static bool tryParse(
        const QString& text, Money& out, QChar decimalSeparator = u'.', QChar thousandSeparator = QChar());

    constexpr std::int64_t raw() const { return m_raw; }
    double toDouble() const { return double(m_raw) / kScale; }
    // Plain text with a point and exactly four decimals ("-12.3400"), for storage.
    QString toStorageString() const;
    // Shortest decimal text without trailing zeros ("12.5", "7"), using the given separator.
    QString toPlainString(QChar decimalSeparator = u'.') const;

    Money roundedToCents() const;

    constexpr Money operator+(Money o) const { return fromRaw(m_raw + o.m_raw); }
    constexpr Money operator-(Money o) const { return fromRaw(m_raw - o.m_raw); }
    constexpr Money operator-() const { return fromRaw(-m_raw); }
    Money& operator+=(Money o)
    {
        m_raw += o.m_raw;
        return *this;
    }
    Money& operator-=(Money o)
    {
        m_raw -= o.m_raw;
        return *this;
    }
    // Scales by a whole number (quantities, counts).
    Money operator*(std::int64_t n) const { return fromRaw(m_raw * n); }
    constexpr auto operator<=>(const Money&) const = default;

private:
    std::int64_t m_raw = 0;
};
