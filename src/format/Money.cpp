#include "format/Money.h"

#include <cmath>
#include <limits>

MoneyOverflow::MoneyOverflow() : std::overflow_error("Amount out of range")
{
}

Money Money::fromDouble(double value)
{
    const double scaled = value * kScale;
    // 2^63 is exact as a double; below it every double of that size is whole,
    // so llround cannot carry past the limit. NaN fails both comparisons.
    constexpr double kLimit = 9223372036854775808.0;
    if (!(scaled >= -kLimit && scaled < kLimit))
        throw MoneyOverflow();
    return fromRaw(std::llround(scaled));
}

bool Money::tryParse(const QString& input, Money& out, QChar decimalSeparator, QChar thousandSeparator)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return false;
    int pos = 0;
    bool negative = false;
    if (text[0] == u'-' || text[0] == u'+') {
        negative = text[0] == u'-';
        ++pos;
    }
    // The magnitude of the most negative amount is one more than the largest.
    const std::uint64_t limit = std::uint64_t(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
    std::uint64_t whole = 0;
    int wholeDigits = 0;
    for (; pos < text.size(); ++pos) {
        const QChar c = text[pos];
        if (c.isDigit()) {
            // Leading zeros never count against the range.
            if (whole > limit / kScale / 10)
                return false;
            whole = whole * 10 + std::uint64_t(c.digitValue());
            ++wholeDigits;
        } else if (!thousandSeparator.isNull() && c == thousandSeparator && wholeDigits > 0) {
            continue;
        } else {
            break;
        }
    }
    std::uint64_t fraction = 0;
    int fractionDigits = 0;
    bool roundUp = false;
    if (pos < text.size() && text[pos] == decimalSeparator) {
        ++pos;
        for (; pos < text.size() && text[pos].isDigit(); ++pos) {
            if (fractionDigits < 4) {
                fraction = fraction * 10 + std::uint64_t(text[pos].digitValue());
            } else if (fractionDigits == 4) {
                roundUp = text[pos].digitValue() >= 5;
            }
            ++fractionDigits;
        }
    }
    if (pos != text.size() || (wholeDigits == 0 && fractionDigits == 0))
        return false;
    for (int i = fractionDigits; i < 4; ++i)
        fraction *= 10;
    // At most 15 whole digits: the sum stays far below 2^64 and only the range check can fail.
    const std::uint64_t magnitude = whole * kScale + fraction + (roundUp ? 1 : 0);
    if (magnitude > limit)
        return false;
    // Negated in unsigned arithmetic: the most negative amount has no positive twin.
    out = fromRaw(negative ? std::int64_t(0 - magnitude) : std::int64_t(magnitude));
    return true;
}

QString Money::toStorageString() const
{
    const std::uint64_t magnitude = m_raw < 0 ? std::uint64_t(-(m_raw + 1)) + 1 : std::uint64_t(m_raw);
    return QStringLiteral("%1%2.%3")
        .arg(m_raw < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / kScale)
        .arg(magnitude % kScale, 4, 10, QLatin1Char('0'));
}

QString Money::toPlainString(QChar decimalSeparator) const
{
    QString s = toStorageString();
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.'))
        s.chop(1);
    s.replace(u'.', decimalSeparator);
    return s;
}

Money Money::roundedToCents() const
{
    // Quotient and remainder first, so neither the halfway step nor a negation can overflow.
    std::int64_t cents = m_raw / 100;
    const std::int64_t rest = m_raw % 100;
    if (rest >= 50)
        ++cents;
    else if (rest <= -50)
        --cents;
    return fromRaw(cents * 100);
}
