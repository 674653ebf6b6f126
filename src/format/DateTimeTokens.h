#pragma once

// The pieces of a date/time format of the formatter's language, walked once
// for both the formatter and the parser so that the two always agree on what
// a format says.

#include <QString>
#include <QStringView>

namespace format_tokens
{

enum class AmPmCode { None, AsWritten, Letter, Process };

inline AmPmCode amPmCodeAt(QStringView format, qsizetype i, qsizetype* length)
{
    const QStringView rest = format.mid(i);
    if (rest.startsWith(u"am/pm", Qt::CaseInsensitive)) {
        *length = 5;
        return AmPmCode::AsWritten;
    }
    if (rest.startsWith(u"a/p", Qt::CaseInsensitive)) {
        *length = 3;
        return AmPmCode::Letter;
    }
    if (rest.startsWith(u"ampm", Qt::CaseInsensitive)) {
        *length = 4;
        return AmPmCode::Process;
    }
    *length = 1;
    return AmPmCode::None;
}

inline qsizetype closingQuote(QStringView format, qsizetype open)
{
    const qsizetype close = format.indexOf(format[open], open + 1);
    return close < 0 ? format.size() : close;
}

struct Part {
    enum class Kind { Literal, DateSeparator, TimeSeparator, AmPm, Field };
    Kind kind;
    QStringView text; // the literal text, or the letters as written
    AmPmCode amPm = AmPmCode::None; // AmPm: None is a lone "a", text to the parser
    char16_t token = 0; // Field: its upper-case letter, N for minutes
    int count = 0; // Field: how many letters
};

// Calls visit(part) for each piece in order; stops early when visit returns false.
template <typename Visit> bool forEachPart(QStringView format, Visit&& visit)
{
    using Kind = Part::Kind;
    char16_t lastToken = 0;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        Part part { Kind::Literal, format.mid(i, 1) };
        qsizetype next = i + 1;
        const char16_t upper = c.toUpper().unicode();
        if (c == u'\'' || c == u'"') {
            const qsizetype close = closingQuote(format, i);
            part.text = format.mid(i + 1, close - i - 1);
            next = close + 1;
        } else if (c == u'/') {
            part.kind = Kind::DateSeparator;
        } else if (c == u':') {
            part.kind = Kind::TimeSeparator;
        } else if (upper == u'A') {
            qsizetype length = 0;
            part.kind = Kind::AmPm;
            part.amPm = amPmCodeAt(format, i, &length);
            part.text = format.mid(i, length);
            lastToken = upper;
            next = i + length;
        } else if (upper >= u'A' && upper <= u'Z') {
            while (next < format.size() && format[next].toUpper() == upper)
                ++next;
            part.kind = Kind::Field;
            part.count = int(next - i);
            part.text = format.mid(i, part.count);
            // The original language reads m after an hour (separators and
            // quoted text in between) as minutes.
            part.token = upper == u'M' && lastToken == u'H' ? u'N' : upper;
            lastToken = part.token;
        }
        if (!visit(part))
            return false;
        i = next;
    }
    return true;
}

} // namespace format_tokens
