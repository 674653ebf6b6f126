/*
 * Both escapers take their characters and entities from one table, and amounts are written with a
 * "." and at least two decimals; every routine works only on its arguments.
 */
#include "cardcontrols/CardControlText.h"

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

// Scans the table in order and gives nullptr for a character that has no entity, so the caller
// copies it.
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
    // \G together with AnchorAtOffsetMatchOption makes the match start at the "&" found at the
    // offset. Numeric references are checked only by their count of digits, not by the value they
    // name.
    static const QRegularExpression reference(
        QStringLiteral(R"(\G&(?:amp|lt|gt|quot|apos|#[0-9]{1,7}|#x[0-9A-Fa-f]{1,6});)"));
    return reference.match(text, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption)
        .hasMatch();
}

} // namespace

QString XmlEscape(const QString& text)
{
    QString result = text;
    for (const Replacement& r : kReplacements)
        result.replace(r.character, QString::fromUtf16(r.entity));
    return result;
}

QString xmlValueEscapedOnce(const QString& text)
{
    QString result;
    result.reserve(text.size());
    // Example: "A&amp;B" comes out unchanged, because the "&" starts a reference and "amp;" is
    // ordinary text; "A&B" becomes "A&amp;B"; a line feed is dropped; a tab is kept.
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

QString processorAmount(Money value)
{
    QString text = value.toPlainString(u'.');
    qsizetype point = text.indexOf(u'.');
    if (point < 0) {
        point = text.size();
        text += u'.';
    }
    // Pads to two digits after the point and never cuts any: "7" becomes "7." and then "7.00", and
    // "12.5" becomes "12.50".
    while (text.size() - point - 1 < 2)
        text += u'0';
    return text;
}
