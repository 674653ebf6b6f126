/*
 * Turns doubles and Money amounts into text, either in a short general form or through a
 * semicolon-separated picture such as "#,##0.00;(#,##0.00);'nil'". Each value first becomes a
 * Decimal, a sign plus whole and fraction digit strings, so rounding acts on the digits a reader
 * sees rather than on binary values. format() splits the picture into positive, negative and zero
 * sections, rounds to the chosen section's decimal slots and hands the digits to Picture::render.
 * Separators are read from formatSettings() on every call, so a change to the process-wide record
 * shows in the next result.
 */
#include "format/NumberFormat.h"

#include "format/FormatSettings.h"

#include <QStringList>
#include <cmath>
#include <cstdio>

namespace
{

// A magnitude as decimal digits, so rounding works on what the reader sees.
struct Decimal {
    bool negative = false;
    QString whole;
    QString fraction;

    // Empty digit strings count as zero, so a default Decimal is zero.
    bool isZero() const
    {
        auto zeros
            = [](const QString& s) { return std::all_of(s.begin(), s.end(), [](QChar c) { return c == u'0'; }); };
        return zeros(whole) && zeros(fraction);
    }

    // Half away from zero: the magnitude goes up when the first dropped digit is 5 or more.
    void roundTo(int decimals)
    {
        if (fraction.size() <= decimals) {
            fraction += QString(decimals - fraction.size(), u'0');
            return;
        }
        const bool up = fraction[decimals] >= u'5';
        fraction.truncate(decimals);
        if (!up)
            return;
        // The carry runs through whole and fraction joined. Whole "9" with fraction "995", rounded
        // to two decimals, becomes "999", carries to "1000" and splits back into whole "10" and
        // fraction "00".
        QString digits = whole + fraction;
        qsizetype i = digits.size() - 1;
        for (; i >= 0 && digits[i] == u'9'; --i)
            digits[i] = u'0';
        if (i < 0) {
            digits.prepend(u'1');
        } else {
            digits[i] = QChar(digits[i].unicode() + 1);
        }
        whole = digits.left(digits.size() - decimals);
        fraction = digits.right(decimals);
    }
};

// Fifteen significant digits, the precision a double carries, so 1234.565
// rounds as written rather than as its nearest binary value 1234.56499....
Decimal fromDouble(double value)
{
    Decimal d;
    d.negative = std::signbit(value);
    char buffer[40];
    // Prints one digit, a point, fourteen digits and an exponent. fabs keeps the minus out of the
    // text, since signbit has already recorded it, including for -0.0.
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
    const QString text = QString::fromLatin1(buffer);
    const qsizetype e = text.indexOf(u'e');
    const QString digits = text.left(1) + text.mid(2, e - 2);
    // Example: 1234.565 prints "1.23456500000000e+03". The digits are "123456500000000" and the
    // point falls after four of them, giving whole "1234" and fraction "56500000000".
    const int pointAt = text.mid(e + 1).toInt() + 1;
    // When the point falls at or before the first digit, the whole part stays empty. For 0.005,
    // pointAt is -2, so the fraction is "00" followed by the fifteen digits.
    if (pointAt <= 0) {
        d.fraction = QString(-pointAt, u'0') + digits;
    } else if (pointAt >= digits.size()) {
        d.whole = digits + QString(pointAt - digits.size(), u'0');
    } else {
        d.whole = digits.left(pointAt);
        d.fraction = digits.mid(pointAt);
    }
    return d;
}

Decimal fromMoney(Money value)
{
    const std::int64_t raw = value.raw();
    // Negating raw+1 and then adding 1 in unsigned arithmetic gives the magnitude even for the
    // most negative amount, whose plain negation would overflow.
    const std::uint64_t magnitude = raw < 0 ? std::uint64_t(-(raw + 1)) + 1 : std::uint64_t(raw);
    Decimal d;
    d.negative = raw < 0;
    d.whole = QString::number(magnitude / Money::kScale);
    d.fraction = QStringLiteral("%1").arg(magnitude % Money::kScale, 4, 10, QLatin1Char('0'));
    return d;
}

QStringList splitSections(const QString& format)
{
    QStringList sections { QString() };
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        // Quoted text is copied with its quotes, so a ';' inside it does not split; an unclosed
        // quote runs to the end.
        if (c == u'\'' || c == u'"') {
            qsizetype close = format.indexOf(c, i + 1);
            if (close < 0)
                close = format.size() - 1;
            sections.back() += format.mid(i, close - i + 1);
            i = close;
        } else if (c == u';') {
            sections.append(QString());
        } else {
            sections.back() += c;
        }
    }
    return sections;
}

// Whether a picture writes a leading minus before the digits.
enum class Sign { None, Minus };

class Picture
{
public:
    explicit Picture(const QString& section) : m_text(section)
    {
        // Example: "#,##0.0#" has four whole slots with its first '0' in the fourth, so at least
        // one whole digit shows. It allows one or two decimals and turns grouping on.
        bool afterPoint = false;
        int wholeSlots = 0;
        int firstZero = -1;
        for (qsizetype i = 0; i < section.size(); ++i) {
            const QChar c = section[i];
            if (c == u'\'' || c == u'"') {
                const qsizetype close = section.indexOf(c, i + 1);
                i = close < 0 ? section.size() : close;
            } else if (c == u'0' || c == u'#') {
                if (afterPoint) {
                    ++m_maxDecimals;
                    if (c == u'0')
                        m_minDecimals = m_maxDecimals;
                } else {
                    if (c == u'0' && firstZero < 0)
                        firstZero = wholeSlots;
                    ++wholeSlots;
                }
            } else if (c == u'.' && !afterPoint) {
                afterPoint = true;
            } else if (c == u',' && !afterPoint) {
                m_grouped = true;
            }
        }
        m_minWholeDigits = firstZero < 0 ? 0 : wholeSlots - firstZero;
    }

    int decimals() const { return m_maxDecimals; }

    QString render(const Decimal& value, Sign sign, const FormatSettings& fs) const
    {
        QString whole = value.whole;
        while (!whole.isEmpty() && whole.front() == u'0')
            whole.remove(0, 1);
        if (whole.size() < m_minWholeDigits)
            whole.prepend(QString(m_minWholeDigits - whole.size(), u'0'));
        if (m_grouped) {
            // Separators go in from the right, every three digits: "1234567" becomes "1,234,567".
            for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
                whole.insert(at, fs.thousandSeparator);
        }
        QString fraction = value.fraction;
        // Trailing zeros beyond the last required '0' slot are dropped, so 2.50 under "0.0#" shows
        // as "2.5".
        while (fraction.size() > m_minDecimals && fraction.back() == u'0')
            fraction.chop(1);

        QString out = sign == Sign::Minus ? QStringLiteral("-") : QString();
        bool wholeShown = false;
        bool afterPoint = false;
        qsizetype nextDecimal = 0;
        // All whole digits come out together at the first whole slot or at the point, so "000"
        // with 12345 prints "12345".
        auto showWhole = [&] {
            if (!wholeShown)
                out += whole;
            wholeShown = true;
        };
        for (qsizetype i = 0; i < m_text.size(); ++i) {
            const QChar c = m_text[i];
            if (c == u'\'' || c == u'"') {
                qsizetype close = m_text.indexOf(c, i + 1);
                if (close < 0)
                    close = m_text.size();
                out += QStringView(m_text).mid(i + 1, close - i - 1);
                i = close;
            } else if (c == u'0' || c == u'#') {
                if (!afterPoint) {
                    showWhole();
                } else if (nextDecimal < fraction.size()) {
                    out += fraction[nextDecimal++];
                }
            } else if (c == u'.' && !afterPoint) {
                showWhole();
                afterPoint = true;
                // With no fraction digits left, the separator is also left out, so 3 under "0.##"
                // prints "3".
                if (!fraction.isEmpty())
                    out += fs.decimalSeparator;
            } else if (c == u',' && !afterPoint) {
                // only marks grouping
            } else {
                out += c;
            }
        }
        return out;
    }

private:
    QString m_text;
    int m_minWholeDigits = 0;
    int m_minDecimals = 0;
    int m_maxDecimals = 0;
    bool m_grouped = false;
};

QString format(const QString& format, Decimal value)
{
    const FormatSettings& fs = formatSettings();
    const QStringList sections = splitSections(format);
    // A section counts only if it is not empty, so "0.00;;'none'" still puts a minus before
    // negative values.
    const bool ownNegative = sections.size() > 1 && !sections[1].isEmpty();
    const bool ownZero = sections.size() > 2 && !sections[2].isEmpty();
    const Picture picture(value.negative && ownNegative ? sections[1] : sections[0]);
    value.roundTo(picture.decimals());
    // A value that rounds to nothing shows no sign.
    if (value.isZero()) {
        // Zero is judged after rounding with the chosen section. Under "0.00;(0.00)", -0.004
        // rounds to zero and prints "0.00" from the first section, without a sign.
        const Picture zero(ownZero ? sections[2] : sections[0]);
        Decimal z;
        z.roundTo(zero.decimals());
        return zero.render(z, Sign::None, fs);
    }
    return picture.render(value, value.negative && !ownNegative ? Sign::Minus : Sign::None, fs);
}

QString general(const Decimal& value, const FormatSettings& fs)
{
    QString whole = value.whole;
    while (whole.size() > 1 && whole.front() == u'0')
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    QString fraction = value.fraction;
    while (!fraction.isEmpty() && fraction.back() == u'0')
        fraction.chop(1);
    // -0.0, and any value whose digits are all zero, prints without a minus.
    QString out = value.negative && !value.isZero() ? QStringLiteral("-") : QString();
    out += whole;
    if (!fraction.isEmpty())
        out += fs.decimalSeparator + fraction;
    return out;
}

} // namespace

QString formatFloat(const QString& pattern, double value)
{
    // NaN and infinities are answered first, because fromDouble's parsing needs an exponent, which
    // "%e" prints only for finite values.
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // The fifteen significant digits absorb binary error here, so 0.1 + 0.2 prints "0.3".
    if (pattern.isEmpty())
        return general(fromDouble(value), formatSettings());
    return format(pattern, fromDouble(value));
}

QString formatFloat(const QString& pattern, Money value)
{
    if (pattern.isEmpty())
        return general(fromMoney(value), formatSettings());
    return format(pattern, fromMoney(value));
}

QString formatCurrency(Money value)
{
    const FormatSettings& fs = formatSettings();
    Decimal amount = fromMoney(value);
    // Rounding to cents happens before the layout is chosen, so -0.004 takes the positive layout.
    amount.roundTo(2);
    const QString digits = Picture(QStringLiteral("#,##0.00")).render(amount, Sign::None, fs);
    static const char16_t* const positive[] = { u"$1", u"1$", u"$ 1", u"1 $" };
    static const char16_t* const negative[] = { u"($1)", u"-$1", u"$-1", u"$1-", u"(1$)", u"-1$", u"1-$", u"1$-",
        u"-1 $", u"-$ 1", u"1 $-", u"$ 1-", u"$ -1", u"1- $", u"($ 1)", u"(1 $)" };
    const bool minus = amount.negative && !amount.isZero();
    // A code outside either table falls back to layout 0.
    const int code = minus ? fs.negCurrFormat : fs.currencyFormat;
    const char16_t* layout
        = minus ? negative[code >= 0 && code < 16 ? code : 0] : positive[code >= 0 && code < 4 ? code : 0];
    QString out;
    // In the layout, '$' stands for currencyString and '1' for the digits; every other character
    // is copied as is. With currencyString "kr", negCurrFormat 8 and ',' and '.' as separators,
    // -1234.5 gives "-1,234.50 kr".
    for (const char16_t* p = layout; *p; ++p) {
        if (*p == u'$')
            out += fs.currencyString;
        else if (*p == u'1')
            out += digits;
        else
            out += QChar(*p);
    }
    return out;
}
