#include "format/DateTimeParse.h"

#include "format/FormatSettings.h"
#include "format/NaiveDateTime.h"

#include <QStringList>
#include <algorithm>
#include <array>

namespace
{

bool readNumber(QStringView text, int maxDigits, int& value)
{
    if (text.isEmpty() || text.size() > maxDigits)
        return false;
    value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c.unicode() - u'0');
    }
    return true;
}

// Positions of day, month and year in the short date format, by which letter comes first.
std::array<char, 3> dateOrder(const QString& format)
{
    std::array<char, 3> order {};
    int found = 0;
    bool inQuote = false;
    QChar quote;
    for (QChar c : format) {
        if (inQuote) {
            inQuote = c != quote;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            inQuote = true;
            quote = c;
            continue;
        }
        const char letter = char(c.toLower().unicode());
        if ((letter == 'd' || letter == 'm' || letter == 'y')
            && std::find(order.begin(), order.end(), letter) == order.end()) {
            order[found++] = letter;
            if (found == 3)
                return order;
        }
    }
    return { 'm', 'd', 'y' };
}

} // namespace

bool tryStrToDate(const QString& text, QDate& value)
{
    const FormatSettings& fs = formatSettings();
    const QStringList parts = text.trimmed().split(fs.dateSeparator);
    if (parts.size() != 3)
        return false;
    const std::array<char, 3> order = dateOrder(fs.shortDateFormat);
    int day = 0, month = 0, year = 0;
    for (int i = 0; i < 3; ++i) {
        const QString part = parts[i].trimmed();
        bool ok = false;
        switch (order[i]) {
        case 'd':
            ok = readNumber(part, 2, day);
            break;
        case 'm':
            ok = readNumber(part, 2, month);
            break;
        default:
            ok = readNumber(part, 4, year);
            if (ok && part.size() <= 2)
                year += year < 50 ? 2000 : 1900;
            break;
        }
        if (!ok)
            return false;
    }
    const QDate date(year, month, day);
    if (!date.isValid())
        return false;
    value = date;
    return true;
}

bool tryStrToTime(const QString& text, QTime& value)
{
    const FormatSettings& fs = formatSettings();
    QString rest = text.trimmed();
    int pm = -1; // -1 a 24-hour time, 0 morning, 1 afternoon
    const std::array<std::pair<QString, int>, 6> markers = { {
        { fs.timeAMString, 0 },
        { fs.timePMString, 1 },
        { QStringLiteral("am"), 0 },
        { QStringLiteral("pm"), 1 },
        { QStringLiteral("a"), 0 },
        { QStringLiteral("p"), 1 },
    } };
    for (const auto& [marker, afternoon] : markers) {
        if (!marker.isEmpty() && rest.endsWith(marker, Qt::CaseInsensitive)) {
            rest = rest.left(rest.size() - marker.size()).trimmed();
            pm = afternoon;
            break;
        }
    }
    const QStringList parts = rest.split(fs.timeSeparator);
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    int hour = 0, minute = 0, second = 0, ms = 0;
    if (!readNumber(parts[0], 2, hour) || !readNumber(parts[1], 2, minute))
        return false;
    if (parts.size() == 3) {
        const QStringList secondParts = parts[2].split(fs.decimalSeparator);
        if (secondParts.size() > 2 || !readNumber(secondParts[0], 2, second))
            return false;
        if (secondParts.size() == 2 && !readNumber(secondParts[1], 3, ms))
            return false;
    }
    if (pm >= 0) {
        if (hour < 1 || hour > 12)
            return false;
        hour = hour % 12 + (pm ? 12 : 0);
    }
    const QTime time(hour, minute, second, ms);
    if (!time.isValid())
        return false;
    value = time;
    return true;
}

bool tryStrToDateTime(const QString& text, QDateTime& value)
{
    const QString trimmed = text.trimmed();
    const qsizetype blank = trimmed.indexOf(u' ');
    QDate date;
    if (!tryStrToDate(blank < 0 ? trimmed : trimmed.left(blank), date))
        return false;
    QTime time(0, 0);
    if (blank >= 0 && !tryStrToTime(trimmed.mid(blank + 1), time))
        return false;
    value = naiveDateTime(date, time);
    return true;
}
