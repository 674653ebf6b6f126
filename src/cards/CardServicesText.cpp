#include "cards/CardServicesText.h"

#include "data/CVNCommon.h"
#include "format/Windows1252.h"

#include <QRegularExpression>

namespace
{

struct Replacement {
    QChar character;
    const char16_t* entity;
};

// In the order they are applied; "&" comes first so the entities written by
// the later ones are not touched again.
constexpr Replacement kReplacements[] = {
    { u'&', u"&amp;" },
    { u'<', u"&lt;" },
    { u'>', u"&gt;" },
    { u'"', u"&quot;" },
    { u'\\', u"&#92;" },
    { QChar(0x00A0), u"&#160;" },
    { QChar(0x00FF), u"&#255;" },
};

const char16_t* entityFor(QChar c)
{
    for (const Replacement& r : kReplacements) {
        if (r.character == c)
            return r.entity;
    }
    return nullptr;
}

// A reference XML itself understands: a predefined entity or a character
// reference by number.
bool isReferenceAt(const QString& text, qsizetype at)
{
    static const QRegularExpression reference(
        QStringLiteral(R"(\G&(?:amp|lt|gt|quot|apos|#[0-9]{1,7}|#x[0-9A-Fa-f]{1,6});)"));
    return reference.match(text, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption)
        .hasMatch();
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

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

QString XmlEscape(const QString& text)
{
    QString result = text;
    for (const Replacement& r : kReplacements)
        result.replace(r.character, QString::fromUtf16(r.entity));
    return result;
}

QString KeepDigits(const QString& text, int maxLen)
{
    return DigitsOnly(text, maxLen);
}

QString NextField(QString& text, const QString& separator)
{
    const QString sep = separator.isEmpty() ? QStringLiteral("\t") : separator;
    const qsizetype pos = (text + sep).indexOf(sep);
    if (pos == 0) {
        text.remove(0, 1);
        return QString();
    }
    const QString field = text.left(pos);
    text.remove(0, pos + 1);
    return field;
}

QString xmlValueEscapedOnce(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'&' && isReferenceAt(text, i)) {
            result += c;
        } else if (const char16_t* entity = entityFor(c)) {
            result += QString::fromUtf16(entity);
        } else if (c.unicode() >= 0x20 || c == u'\t') {
            result += c;
        }
    }
    return result;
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
        if (length >= kShortestCard && length <= kLongestCard && passesLuhn(QStringView(result).mid(at, length))) {
            for (qsizetype i = at; i < end - kShown; ++i)
                result[i] = u'X';
        }
        at = end;
    }
    return result;
}

QString processorAmount(Money value)
{
    QString text = value.toPlainString(u'.');
    qsizetype point = text.indexOf(u'.');
    if (point < 0) {
        point = text.size();
        text += u'.';
    }
    while (text.size() - point - 1 < 2)
        text += u'0';
    return text;
}
