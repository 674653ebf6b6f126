/*
 * Stateless text helpers for the card layer: keeping digits, cutting separated fields, narrowing
 * to the 8-bit code page, masking card numbers and reading answer amounts. maskCardNumbers scans
 * for digit runs and masks only those that passesLuhn accepts. The other functions hand off to the
 * shared format routines.
 */
#include "cards/CardServicesText.h"

#include "data/CVNCommon.h"
#include "format/FormatSettings.h"
#include "format/Windows1252.h"

namespace
{

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Walks from the rightmost digit, doubling every second one and taking 9 off any double above 9.
// For "59": 9, plus 5×2−9=1, gives 10, which passes. Expects ASCII digits only.
bool passesLuhn(QStringView digits)
{
    int sum = 0;
    bool doubled = false;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        int d = digits[i].unicode() - u'0';
        if (doubled) {
            d *= 2;
            if (d > 9)
                d -= 9;
        }
        sum += d;
        doubled = !doubled;
    }
    return sum % 10 == 0;
}

} // namespace

QString KeepDigits(const QString& text, int maxLen)
{
    return DigitsOnly(text, maxLen);
}

QString NextField(QString& text, const QString& separator)
{
    const QString sep = separator.isEmpty() ? QStringLiteral("\t") : separator;
    // Appending the separator guarantees a hit. For "ab" pos is 2, so the whole text is returned
    // and text is left empty. For "ab\tcd" it returns "ab" and leaves "cd".
    const qsizetype pos = (text + sep).indexOf(sep);
    if (pos == 0) {
        text.remove(0, 1);
        return QString();
    }
    const QString field = text.left(pos);
    text.remove(0, pos + 1);
    return field;
}

QString narrowedToCodePage(const QString& text)
{
    return fromWindows1252(toWindows1252(text));
}

QString maskCardNumbers(const QString& text)
{
    constexpr qsizetype kShortestCard = 13;
    constexpr qsizetype kLongestCard = 19;
    constexpr qsizetype kShown = 4;
    QString result = text;
    for (qsizetype at = 0; at < result.size();) {
        if (!isAsciiDigit(result[at])) {
            ++at;
            continue;
        }
        qsizetype end = at;
        while (end < result.size() && isAsciiDigit(result[end]))
            ++end;
        const qsizetype length = end - at;
        // A passing 16-digit run keeps its last four: positions at to at+11 become X. Runs of 12
        // or 20 digits are never checked.
        if (length >= kShortestCard && length <= kLongestCard && passesLuhn(QStringView(result).mid(at, length))) {
            for (qsizetype i = at; i < end - kShown; ++i)
                result[i] = u'X';
        }
        at = end;
    }
    return result;
}

bool answerAmount(const QString& text, Money& amount)
{
    if (text.isEmpty())
        return false;
    return Money::tryParse(text, amount, formatSettings().decimalSeparator) || Money::tryParse(text, amount, u'.');
}
