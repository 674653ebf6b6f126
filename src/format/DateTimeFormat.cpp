/*
 * Formats a date and time by walking the pieces of a format with format_tokens::forEachPart and
 * appending each to one output string. A Formatter holds the date, the time, the process's
 * settings and the growing output. append handles one format and calls itself for nested formats
 * ("c", "ddddd", "dddddd", "t", "tt" or an empty format), adding one to the depth each time. Once
 * the depth passes kMaxNesting, a nested format adds nothing. formatDateTime builds a fresh
 * Formatter for each call, appends at depth 0 and returns the text.
 */
#include "format/DateTimeFormat.h"

#include "format/DateTimeTokens.h"
#include "format/FormatSettings.h"

namespace
{

// Deep enough for "c" inside a format and the date and time formats inside "c".
constexpr int kMaxNesting = 2;

using format_tokens::AmPmCode;
using FormatPart = format_tokens::Part;

// An am/pm code anywhere outside quotes puts every hour of the format on a 12-hour clock.
bool usesTwelveHourClock(const QString& format)
{
    // forEachPart stops and returns false at the first AmPm part with a real code, so the negation
    // is true exactly when one exists. A lone "a" (code None) does not switch the clock.
    return !format_tokens::forEachPart(format,
        [](const FormatPart& part) { return part.kind != FormatPart::Kind::AmPm || part.amPm == AmPmCode::None; });
}

QString number(int value, int width)
{
    // The number is zero-padded up to width and never cut, so number(7, 2) gives "07" and
    // number(2025, 2) gives "2025".
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

class Formatter
{
public:
    Formatter(const QDate& date, const QTime& time) : m_date(date), m_time(time), m_settings(formatSettings()) { }

    void append(const QString& format, int depth)
    {
        // A settings format that refers back to itself, such as a short date format containing
        // "c", ends here instead of recursing without end.
        if (depth > kMaxNesting)
            return;
        if (format.isEmpty()) {
            appendGeneral(depth);
            return;
        }
        // This is decided once for the whole format, so an am/pm code written after the hour still
        // puts that hour on a 12-hour clock.
        const bool twelveHour = usesTwelveHourClock(format);
        format_tokens::forEachPart(format, [&](const FormatPart& part) {
            switch (part.kind) {
            case FormatPart::Kind::Literal:
                m_out += part.text;
                break;
            case FormatPart::Kind::DateSeparator:
                m_out += m_settings.dateSeparator;
                break;
            case FormatPart::Kind::TimeSeparator:
                m_out += m_settings.timeSeparator;
                break;
            case FormatPart::Kind::AmPm:
                appendAmPm(part.amPm, part.text);
                break;
            case FormatPart::Kind::Field:
                appendToken(part.token, part.count, twelveHour, part.text, depth);
                break;
            }
            return true;
        });
    }

    QString result() const { return m_out; }

private:
    void appendGeneral(int depth)
    {
        append(m_settings.shortDateFormat, depth + 1);
        // At exactly 00:00:00.000 only the short date is written. Any other time, even 500 ms past
        // midnight, adds a blank and the long time.
        if (m_time != QTime(0, 0)) {
            m_out += u' ';
            append(m_settings.longTimeFormat, depth + 1);
        }
    }

    void appendAmPm(AmPmCode code, QStringView written)
    {
        const bool morning = m_time.hour() < 12;
        switch (code) {
        case AmPmCode::AsWritten:
            // AsWritten text is the five letters as the format wrote them, so "AM/PM" yields "AM"
            // or "PM" in the format's own case.
            m_out += morning ? written.left(2) : written.mid(3, 2);
            break;
        case AmPmCode::Letter:
            // The three letters of "a/p" give index 0 or 2, which keeps the case the format used.
            m_out += morning ? written[0] : written[2];
            break;
        case AmPmCode::Process:
            m_out += morning ? m_settings.timeAMString : m_settings.timePMString;
            break;
        case AmPmCode::None:
            m_out += written;
            break;
        }
    }

    void appendToken(char16_t token, int count, bool twelveHour, QStringView written, int depth)
    {
        switch (token) {
        case u'D':
            if (count <= 2)
                m_out += number(m_date.day(), count);
            else if (count == 3)
                m_out += m_settings.shortDayNames[m_date.dayOfWeek() % 7];
            else if (count == 4)
                m_out += m_settings.longDayNames[m_date.dayOfWeek() % 7];
            else
                append(count == 5 ? m_settings.shortDateFormat : m_settings.longDateFormat, depth + 1);
            break;
        case u'M':
            if (count <= 2)
                m_out += number(m_date.month(), count);
            else if (count == 3)
                m_out += m_settings.shortMonthNames[m_date.month() - 1];
            else
                m_out += m_settings.longMonthNames[m_date.month() - 1];
            break;
        case u'Y':
            // "y" and "yy" give the last two digits, so 2005 becomes "05". Three or more letters
            // give four digits.
            m_out += count <= 2 ? number(m_date.year() % 100, 2) : number(m_date.year(), 4);
            break;
        case u'H': {
            int hour = m_time.hour();
            if (twelveHour) {
                // On a 12-hour clock, hours 0 and 12 both show as 12, and 13 shows as 1.
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            m_out += number(hour, count == 1 ? 1 : 2);
            break;
        }
        case u'N':
            m_out += number(m_time.minute(), count == 1 ? 1 : 2);
            break;
        case u'S':
            m_out += number(m_time.second(), count == 1 ? 1 : 2);
            break;
        case u'Z':
            // "z" and "zz" write the milliseconds unpadded, and "zzz" or longer pads them to three
            // digits.
            m_out += number(m_time.msec(), count < 3 ? 1 : 3);
            break;
        case u'C':
            // The depth is passed unchanged because appendGeneral already adds one for the formats
            // it opens.
            appendGeneral(depth);
            break;
        case u'T':
            append(count == 1 ? m_settings.shortTimeFormat : m_settings.longTimeFormat, depth + 1);
            break;
        default:
            // A letter with no meaning here, such as "q", is copied as it was written.
            m_out += written;
            break;
        }
    }

    QDate m_date;
    QTime m_time;
    const FormatSettings& m_settings;
    QString m_out;
};

} // namespace

QString formatDateTime(const QString& format, const QDateTime& value)
{
    if (!value.isValid())
        return QString();
    Formatter formatter(value.date(), value.time());
    formatter.append(format, 0);
    return formatter.result();
}
