#include "format/NumberText.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace
{

// The number rewritten with a point ("12,5" -> "12.5"); empty when the text
// is not a number in that notation.
QString cNotation(const QString& text, QChar decimalSeparator)
{
    // The separator is escaped because it is placed into a regular expression; an unescaped '.'
    // would match any character and let "12x5" through.
    const QString sep = QRegularExpression::escape(QString(decimalSeparator));
    const QRegularExpression pattern(
        QStringLiteral("^\\s*([+-]?(?:[0-9]+(?:%1[0-9]*)?|%1[0-9]+))([eE][+-]?[0-9]+)?\\s*$").arg(sep));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return {};
    QString mantissa = match.captured(1);
    mantissa.replace(decimalSeparator, u'.');
    return mantissa + match.captured(2);
}

} // namespace

ConvertError::ConvertError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message)
{
}

int strToInt(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = false;
    // toInt is tried only after the pattern matched, so " 12" or "0x1F" never reach it; ok stays
    // false for those and for values beyond 32 bits such as "2147483648", and both throw.
    const int value = pattern.match(text).hasMatch() ? text.toInt(&ok) : 0;
    if (!ok)
        throw ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

bool parsePort(const QString& text, quint16& port)
{
    if (text.isEmpty())
        return false;
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
        // The bound is checked after every digit, so a long digit run stops before int overflows:
        // "65536" fails at its fifth digit.
        value = value * 10 + (c.unicode() - u'0');
        if (value > 65535)
            return false;
    }
    port = quint16(value);
    return true;
}

bool tryStrToFloat(const QString& text, double& value, QChar decimalSeparator)
{
    const QString c = cNotation(text, decimalSeparator);
    if (c.isEmpty())
        return false;
    bool ok = false;
    const double v = c.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool tryStrToCurr(const QString& text, Money& value, QChar decimalSeparator)
{
    const QString c = cNotation(text, decimalSeparator);
    if (c.isEmpty())
        return false;
    // c already uses a point, hence '.' as the separator handed to Money::tryParse.
    if (!c.contains(u'e', Qt::CaseInsensitive))
        return Money::tryParse(c, value, u'.');
    bool ok = false;
    const double v = c.toDouble(&ok);
    // The range of the 64-bit amount, with a margin for the rounding of the double.
    if (!ok || !std::isfinite(v) || std::fabs(v) >= 922337203685477.0)
        return false;
    value = Money::fromDouble(v);
    return true;
}

QString floatToStr(double value, QChar decimalSeparator)
{
    // -0.0 also compares equal to 0, so it is written "0" without a sign.
    if (value == 0)
        return QStringLiteral("0");
    // With 'g' and precision 15, Qt gives at most 15 significant digits and no trailing zeros, and
    // switches to exponent form only for very large or small magnitudes.
    QString s = QString::number(value, 'g', 15);
    // Qt writes "1e-06" and "1e+20" where the general format has "1E-6" and "1E20".
    const qsizetype e = s.indexOf(u'e');
    if (e >= 0) {
        QString exponent = s.mid(e + 1);
        const bool negative = exponent.startsWith(u'-');
        if (negative || exponent.startsWith(u'+'))
            exponent.remove(0, 1);
        // Leading zeros are dropped but one digit stays: "1e-06" becomes "1E-6" and "1e+20"
        // becomes "1E20".
        while (exponent.size() > 1 && exponent.startsWith(u'0'))
            exponent.remove(0, 1);
        s = s.left(e) + (negative ? QStringLiteral("E-") : QStringLiteral("E")) + exponent;
    }
    // The separator is replaced last, after the exponent is rebuilt, so only the mantissa's point
    // is affected.
    s.replace(u'.', decimalSeparator);
    return s;
}

QString currToStr(Money value, QChar decimalSeparator)
{
    // An amount has up to 19 digits; the general format keeps 15 of them.
    std::int64_t raw = value.raw();
    // The magnitude is computed in unsigned as -(raw+1)+1, so the most negative raw value, whose
    // negation overflows int64, still yields 2^63.
    const std::uint64_t magnitude = raw < 0 ? std::uint64_t(-(raw + 1)) + 1 : std::uint64_t(raw);
    int digits = 0;
    for (std::uint64_t m = magnitude; m != 0; m /= 10)
        ++digits;
    if (digits > 15) {
        std::uint64_t factor = 1;
        for (int i = 15; i < digits; ++i)
            factor *= 10;
        // With 17 digits the factor is 100: 12345678901234567 becomes
        // (12345678901234567+50)/100*100 = 12345678901234600, rounding half away from zero on the
        // magnitude.
        const std::uint64_t rounded = (magnitude + factor / 2) / factor * factor;
        // Rounding up near the extreme can pass int64's maximum; then raw keeps its unrounded
        // value.
        if (rounded <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            raw = raw < 0 ? -std::int64_t(rounded) : std::int64_t(rounded);
    }
    return Money::fromRaw(raw).toPlainString(decimalSeparator);
}
