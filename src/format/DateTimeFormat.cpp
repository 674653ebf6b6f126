#include "format/DateTimeFormat.h"

#include "format/FormatSettings.h"

namespace
{

// Deep enough for "c" inside a format and the date and time formats inside "c".
constexpr int kMaxNesting = 2;

enum class AmPmCode { None, AsWritten, Letter, Process };

AmPmCode amPmCodeAt(const QString& format, qsizetype i, qsizetype* length)
{
    const QStringView rest = QStringView(format).mid(i);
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

qsizetype closingQuote(const QString& format, qsizetype open)
{
    const qsizetype close = format.indexOf(format[open], open + 1);
    return close < 0 ? format.size() : close;
}

// An am/pm code anywhere outside quotes puts every hour of the format on a 12-hour clock.
bool usesTwelveHourClock(const QString& format)
{
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'\'' || c == u'"') {
            i = closingQuote(format, i);
        } else if (c == u'a' || c == u'A') {
            qsizetype length = 0;
            if (amPmCodeAt(format, i, &length) != AmPmCode::None)
                return true;
        }
    }
    return false;
}

QString number(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

class Formatter
{
public:
    Formatter(const QDate& date, const QTime& time) : m_date(date), m_time(time), m_settings(formatSettings()) { }

    void append(const QString& format, int depth)
    {
        if (depth > kMaxNesting)
            return;
        if (format.isEmpty()) {
            appendGeneral(depth);
            return;
        }
        const bool twelveHour = usesTwelveHourClock(format);
        char16_t lastToken = 0;
        for (qsizetype i = 0; i < format.size();) {
            const QChar c = format[i];
            if (c == u'\'' || c == u'"') {
                const qsizetype close = closingQuote(format, i);
                m_out += QStringView(format).mid(i + 1, close - i - 1);
                i = close + 1;
                continue;
            }
            if (c == u'/') {
                m_out += m_settings.dateSeparator;
                ++i;
                continue;
            }
            if (c == u':') {
                m_out += m_settings.timeSeparator;
                ++i;
                continue;
            }
            const char16_t upper = c.toUpper().unicode();
            if (upper < u'A' || upper > u'Z') {
                m_out += c;
                ++i;
                continue;
            }
            if (upper == u'A') {
                qsizetype length = 0;
                const AmPmCode code = amPmCodeAt(format, i, &length);
                appendAmPm(code, QStringView(format).mid(i, length));
                lastToken = upper;
                i += length;
                continue;
            }
            qsizetype end = i + 1;
            while (end < format.size() && format[end].toUpper() == upper)
                ++end;
            const int count = int(end - i);
            // The original language reads m after an hour (separators and
            // quoted text in between) as minutes.
            const char16_t token = upper == u'M' && lastToken == u'H' ? u'N' : upper;
            lastToken = token;
            appendToken(token, count, twelveHour, QStringView(format).mid(i, count), depth);
            i = end;
        }
    }

    QString result() const { return m_out; }

private:
    void appendGeneral(int depth)
    {
        append(m_settings.shortDateFormat, depth + 1);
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
            m_out += morning ? written.left(2) : written.mid(3, 2);
            break;
        case AmPmCode::Letter:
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
            m_out += count <= 2 ? number(m_date.year() % 100, 2) : number(m_date.year(), 4);
            break;
        case u'H': {
            int hour = m_time.hour();
            if (twelveHour) {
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
            m_out += number(m_time.msec(), count < 3 ? 1 : 3);
            break;
        case u'C':
            appendGeneral(depth);
            break;
        case u'T':
            append(count == 1 ? m_settings.shortTimeFormat : m_settings.longTimeFormat, depth + 1);
            break;
        default:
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
