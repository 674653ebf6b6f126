#include "format/Money.h"

#include <cmath>

Money Money::fromDouble(double value)
{
    return fromRaw(std::llround(value * kScale));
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
    std::int64_t whole = 0;
    int wholeDigits = 0;
    for (; pos < text.size(); ++pos) {
        const QChar c = text[pos];
        if (c.isDigit()) {
            if (whole > (INT64_MAX / kScale) / 10)
                return false;
            whole = whole * 10 + c.digitValue();
            ++wholeDigits;
        } else if (!thousandSeparator.isNull() && c == thousandSeparator && wholeDigits > 0) {
            continue;
        } else {
            break;
        }
    }
    std::int64_t fraction = 0;
    int fractionDigits = 0;
    bool roundUp = false;
    if (pos < text.size() && text[pos] == decimalSeparator) {
        ++pos;
        for (; pos < text.size() && text[pos].isDigit(); ++pos) {
            if (fractionDigits < 4) {
                fraction = fraction * 10 + text[pos].digitValue();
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
    std::int64_t raw = whole * kScale + fraction + (roundUp ? 1 : 0);
    out = fromRaw(negative ? -raw : raw);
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
    const std::int64_t r = m_raw >= 0 ? (m_raw + 50) / 100 : -((-m_raw + 50) / 100);
    return fromRaw(r * 100);
}
