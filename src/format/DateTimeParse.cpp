#include "format/DateTimeParse.h"

#include "format/DateTimeTokens.h"
#include "format/FormatSettings.h"
#include "format/NaiveDateTime.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <optional>

namespace
{

// Deep enough for "c" inside a format and the date and time formats inside "c".
constexpr int kMaxNesting = 2;

// Right-to-left locales put direction marks between a date's numbers; they
// steer the display and carry no meaning, so the reader passes over them.
bool isDirectionMark(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x200E || u == 0x200F || u == 0x061C || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

bool isIgnorable(QChar c)
{
    return c.isSpace() || isDirectionMark(c);
}

struct Fields {
    int day = -1;
    int month = -1;
    int year = -1;
    int yearDigits = 0;
    int hour = -1;
    int minute = -1;
    int second = -1;
    int msec = -1;
    int afternoon = -1; // -1 no marker read, 0 morning, 1 afternoon
};

// Reads a text against a format of the formatter's language (DateTimeFormat.h):
// each number field takes its digits, whatever the count of letters says, and
// literal text matches with blanks and direction marks passed over and letters
// in any case. Literal text after the last field may be left out.
class Reader
{
public:
    Reader(QStringView text, const FormatSettings& settings) : m_text(text), m_settings(settings) { }

    bool read(const QString& format, Fields& fields, int depth = 0)
    {
        if (depth > kMaxNesting)
            return false;
        using Kind = format_tokens::Part::Kind;
        qsizetype beforeTrailing = -1; // where the literal text being read began
        const bool matched = format_tokens::forEachPart(format, [&](const format_tokens::Part& part) {
            switch (part.kind) {
            case Kind::Literal:
                literal(part.text, beforeTrailing);
                return true;
            case Kind::DateSeparator:
            case Kind::TimeSeparator: {
                const QChar separator
                    = part.kind == Kind::DateSeparator ? m_settings.dateSeparator : m_settings.timeSeparator;
                literal(QStringView(&separator, 1), beforeTrailing);
                return true;
            }
            case Kind::AmPm:
            case Kind::Field:
                break;
            }
            // A field: whatever literal text came before it was required.
            if (beforeTrailing >= 0) {
                if (m_failedLiteral)
                    return false;
                beforeTrailing = -1;
            }
            if (part.kind == Kind::AmPm) {
                if (part.amPm == format_tokens::AmPmCode::None) {
                    literal(part.text, beforeTrailing);
                    return true;
                }
                return marker(fields);
            }
            return field(part.token, part.count, fields, depth);
        });
        if (!matched)
            return false;
        // Literal text that did not match after the last field is left unread.
        if (beforeTrailing >= 0 && m_failedLiteral)
            m_pos = beforeTrailing;
        m_failedLiteral = false;
        return true;
    }

    qsizetype position() const { return m_pos; }

    bool atEnd()
    {
        skipIgnorable();
        return m_pos >= m_text.size();
    }

private:
    void skipIgnorable()
    {
        while (m_pos < m_text.size() && isIgnorable(m_text[m_pos]))
            ++m_pos;
    }

    // Literal text. A mismatch is held until the next field, which then fails
    // the read; with no field after it the run was trailing text left out.
    void literal(QStringView text, qsizetype& beforeTrailing)
    {
        if (beforeTrailing < 0) {
            beforeTrailing = m_pos;
            m_failedLiteral = false;
        }
        if (m_failedLiteral)
            return;
        for (QChar c : text) {
            if (isIgnorable(c))
                continue;
            skipIgnorable();
            if (m_pos < m_text.size() && m_text[m_pos].toCaseFolded() == c.toCaseFolded()) {
                ++m_pos;
                continue;
            }
            m_failedLiteral = true;
            return;
        }
    }

    bool number(int maxDigits, int& value, int* digits = nullptr)
    {
        skipIgnorable();
        int n = 0;
        value = 0;
        while (m_pos < m_text.size() && n < maxDigits && m_text[m_pos].isDigit()) {
            value = value * 10 + m_text[m_pos].digitValue();
            ++m_pos;
            ++n;
        }
        if (digits)
            *digits = n;
        return n > 0;
    }

    // The longest of the names that the text goes on with, in any case.
    template <std::size_t N> bool name(const std::array<QString, N>& names, int* index)
    {
        skipIgnorable();
        const QStringView rest = m_text.mid(m_pos);
        qsizetype best = 0;
        for (std::size_t i = 0; i < N; ++i) {
            const QString& n = names[i];
            if (n.size() > best && rest.startsWith(n, Qt::CaseInsensitive)) {
                best = n.size();
                if (index)
                    *index = int(i);
            }
        }
        m_pos += best;
        return best > 0;
    }

    bool marker(Fields& fields)
    {
        skipIgnorable();
        const QStringView rest = m_text.mid(m_pos);
        const std::array<std::pair<QString, int>, 6> markers = { {
            { m_settings.timeAMString, 0 },
            { m_settings.timePMString, 1 },
            { QStringLiteral("am"), 0 },
            { QStringLiteral("pm"), 1 },
            { QStringLiteral("a"), 0 },
            { QStringLiteral("p"), 1 },
        } };
        for (const auto& [text, afternoon] : markers) {
            if (!text.isEmpty() && rest.startsWith(text, Qt::CaseInsensitive)) {
                m_pos += text.size();
                fields.afternoon = afternoon;
                return true;
            }
        }
        return false;
    }

    bool field(char16_t token, int count, Fields& fields, int depth)
    {
        switch (token) {
        case u'D':
            if (count <= 2)
                return number(2, fields.day);
            if (count == 3)
                return name(m_settings.shortDayNames, nullptr);
            if (count == 4)
                return name(m_settings.longDayNames, nullptr);
            return read(count == 5 ? m_settings.shortDateFormat : m_settings.longDateFormat, fields, depth + 1);
        case u'M':
            if (count <= 2)
                return number(2, fields.month);
            if (name(count == 3 ? m_settings.shortMonthNames : m_settings.longMonthNames, &fields.month)) {
                ++fields.month;
                return true;
            }
            return false;
        case u'Y':
            return number(4, fields.year, &fields.yearDigits);
        case u'H':
            return number(2, fields.hour);
        case u'N':
            return number(2, fields.minute);
        case u'S':
            return number(2, fields.second);
        case u'Z':
            return number(3, fields.msec);
        case u'T':
            return read(count == 1 ? m_settings.shortTimeFormat : m_settings.longTimeFormat, fields, depth + 1);
        default:
            return false;
        }
    }

    QStringView m_text;
    const FormatSettings& m_settings;
    qsizetype m_pos = 0;
    bool m_failedLiteral = false;
};

std::optional<QDate> dateOf(const Fields& f)
{
    if (f.day < 0 || f.month < 0 || f.year < 0)
        return std::nullopt;
    int year = f.year;
    if (f.yearDigits <= 2)
        year += year < 50 ? 2000 : 1900;
    const QDate date(year, f.month, f.day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<QTime> timeOf(const Fields& f)
{
    if (f.hour < 0 || f.minute < 0)
        return std::nullopt;
    int hour = f.hour;
    if (f.afternoon >= 0) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        hour = hour % 12 + (f.afternoon ? 12 : 0);
    }
    const QTime time(hour, f.minute, std::max(f.second, 0), std::max(f.msec, 0));
    if (!time.isValid())
        return std::nullopt;
    return time;
}

// The date at the start of the text in the short date format; the reader
// stands after it.
std::optional<QDate> readDate(Reader& reader, const FormatSettings& fs)
{
    Fields fields;
    const QString format = fs.shortDateFormat.isEmpty() ? QStringLiteral("m/d/yyyy") : fs.shortDateFormat;
    if (!reader.read(format, fields))
        return std::nullopt;
    return dateOf(fields);
}

bool readNumber(QStringView text, int maxDigits, int& value)
{
    if (text.isEmpty() || text.size() > maxDigits)
        return false;
    value = 0;
    for (QChar c : text) {
        if (!c.isDigit())
            return false;
        value = value * 10 + c.digitValue();
    }
    return true;
}

// Typed times: hours and minutes, perhaps seconds and milliseconds, split by
// the time separator, with a morning or afternoon marker before or after.
std::optional<QTime> readTypedTime(QString rest, const FormatSettings& fs)
{
    rest.removeIf(isDirectionMark);
    rest = rest.trimmed();
    int pm = -1;
    const std::array<std::pair<QString, int>, 6> markers = { {
        { fs.timeAMString, 0 },
        { fs.timePMString, 1 },
        { QStringLiteral("am"), 0 },
        { QStringLiteral("pm"), 1 },
        { QStringLiteral("a"), 0 },
        { QStringLiteral("p"), 1 },
    } };
    for (const auto& [marker, afternoon] : markers) {
        if (marker.isEmpty())
            continue;
        if (rest.endsWith(marker, Qt::CaseInsensitive)) {
            rest = rest.left(rest.size() - marker.size()).trimmed();
        } else if (rest.startsWith(marker, Qt::CaseInsensitive)) {
            rest = rest.mid(marker.size()).trimmed();
        } else {
            continue;
        }
        pm = afternoon;
        break;
    }
    const QStringList parts = rest.split(fs.timeSeparator);
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    Fields f;
    f.afternoon = pm;
    if (!readNumber(parts[0], 2, f.hour) || !readNumber(parts[1], 2, f.minute))
        return std::nullopt;
    if (parts.size() == 3) {
        const QStringList secondParts = parts[2].split(fs.decimalSeparator);
        if (secondParts.size() > 2 || !readNumber(secondParts[0], 2, f.second))
            return std::nullopt;
        if (secondParts.size() == 2 && !readNumber(secondParts[1], 3, f.msec))
            return std::nullopt;
    }
    return timeOf(f);
}

std::optional<QTime> readTime(const QString& text, const FormatSettings& fs)
{
    // As the formatter writes it, then as typed.
    for (const QString& format : { fs.longTimeFormat, fs.shortTimeFormat }) {
        if (format.isEmpty())
            continue;
        Reader reader(text, fs);
        Fields fields;
        if (reader.read(format, fields) && reader.atEnd()) {
            if (const std::optional<QTime> time = timeOf(fields))
                return time;
        }
    }
    return readTypedTime(text, fs);
}

} // namespace

bool tryStrToDate(const QString& text, QDate& value)
{
    const FormatSettings& fs = formatSettings();
    Reader reader(text, fs);
    const std::optional<QDate> date = readDate(reader, fs);
    if (!date || !reader.atEnd())
        return false;
    value = *date;
    return true;
}

bool tryStrToTime(const QString& text, QTime& value)
{
    const std::optional<QTime> time = readTime(text, formatSettings());
    if (!time)
        return false;
    value = *time;
    return true;
}

bool tryStrToDateTime(const QString& text, QDateTime& value)
{
    const FormatSettings& fs = formatSettings();
    Reader reader(text, fs);
    const std::optional<QDate> date = readDate(reader, fs);
    if (!date)
        return false;
    QTime time(0, 0);
    const qsizetype at = reader.position();
    if (!reader.atEnd()) {
        // A blank parts the date from the time: "3/1/2025x" is no date.
        if (!isIgnorable(text[at]))
            return false;
        const std::optional<QTime> read = readTime(text.mid(at), fs);
        if (!read)
            return false;
        time = *read;
    }
    value = naiveDateTime(*date, time);
    return true;
}
