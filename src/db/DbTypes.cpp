/*
 * Converts the engines' stored date-time, date and boolean forms into the program's naive
 * wall-clock values, and measures the real time between two stored wall-clock values. instantsOf
 * gives the UTC instants a value's digits can stand for under a StampZone's offsets, and
 * elapsedMsecs pairs them up. The day-count functions map to and from a fixed day zero, with the
 * time of day as the fraction.
 */
#include "db/DbTypes.h"

#include "format/NaiveDateTime.h"

#include <QList>
#include <cmath>
#include <optional>

namespace
{
const QDate kDayZero(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;

// The instants a wall-clock value stands for in the zone.
QList<qint64> instantsOf(const QDateTime& wallClock, const db::StampZone& zone)
{
    // The digits are read as if they were UTC; subtracting an offset then gives a real instant, so
    // 02:30 at +1h stands for 01:30 UTC.
    const qint64 asUtc = db::naive(wallClock).toMSecsSinceEpoch();
    // A day either side lies beyond any one change of the clocks and short of
    // the next; an offset counts where the instant it gives really has it.
    const qint64 before = zone.offsetMs(asUtc - kMsPerDay);
    const qint64 after = zone.offsetMs(asUtc + kMsPerDay);
    QList<qint64> instants;
    // In an hour the clocks repeat, both offsets check out and give two instants: 02:30 where +2h
    // falls back to +1h at 03:00 gives 00:30 and 01:30 UTC.
    for (const qint64 offset : { before, after }) {
        const qint64 instant = asUtc - offset;
        if (zone.offsetMs(instant) == offset && !instants.contains(instant))
            instants.append(instant);
    }
    // In an hour the clocks skip, neither offset holds at its own instant, so the offset in force
    // before the change is used.
    if (instants.isEmpty())
        instants.append(asUtc - before);
    return instants;
}

} // namespace

namespace db
{

QString dateTimeText(const QDateTime& value)
{
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString dateText(const QDate& value)
{
    return value.toString(QStringLiteral("yyyy-MM-dd"));
}

QDateTime naive(const QDate& date, const QTime& time)
{
    return naiveDateTime(date, time);
}

QDateTime naive(const QDateTime& anySpec)
{
    return naive(anySpec.date(), anySpec.time());
}

QDateTime readDateTime(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return {};
    if (value.metaType().id() == QMetaType::QDateTime)
        return naive(value.toDateTime());
    if (value.metaType().id() == QMetaType::QDate)
        return naive(value.toDate());
    QString text = value.toString().trimmed();
    if (text.isEmpty())
        return {};
    text.replace(u'T', u' ');
    // Date and time are read apart: a combined parse would take the local
    // zone and shift a wall-clock time that falls in a daylight-saving gap.
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return {};
    const QString timeText = text.mid(11);
    if (timeText.isEmpty())
        return naive(date);
    // Longest form first; a time matching none of them makes the whole value invalid rather than
    // midnight.
    for (const char* format : { "HH:mm:ss.zzz", "HH:mm:ss", "HH:mm" }) {
        const QTime time = QTime::fromString(timeText, QString::fromLatin1(format));
        if (time.isValid())
            return naive(date, time);
    }
    return {};
}

QDate readDate(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return {};
    if (value.metaType().id() == QMetaType::QDate)
        return value.toDate();
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime().date();
    return QDate::fromString(value.toString().trimmed().left(10), QStringLiteral("yyyy-MM-dd"));
}

StampZone StampZone::named(const QTimeZone& zone)
{
    StampZone stamp;
    stamp.m_zone = zone;
    return stamp;
}

qint64 StampZone::offsetMs(qint64 msecsSinceEpoch) const
{
    if (m_zone)
        return qint64(m_zone->offsetFromUtc(QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::UTC))) * 1000;
    return qint64(QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::LocalTime).offsetFromUtc()) * 1000;
}

qint64 elapsedMsecs(const QDateTime& from, const QDateTime& to, const StampZone& zone)
{
    if (!from.isValid() || !to.isValid())
        return 0;
    // Keeps the shortest span that is not negative and, only when there is none, the negative span
    // nearest zero; two readings each give at most four pairs.
    std::optional<qint64> shortest;
    std::optional<qint64> latestBehind;
    for (const qint64 start : instantsOf(from, zone)) {
        for (const qint64 end : instantsOf(to, zone)) {
            const qint64 span = end - start;
            if (span >= 0 && (!shortest || span < *shortest))
                shortest = span;
            if (span < 0 && (!latestBehind || span > *latestBehind))
                latestBehind = span;
        }
    }
    return shortest ? *shortest : latestBehind.value_or(0);
}

qint64 elapsedMinutes(const QDateTime& from, const QDateTime& to, const StampZone& zone)
{
    // Negative spans count as zero, and the rest is dropped: 119999 ms gives 1 minute.
    return std::max<qint64>(elapsedMsecs(from, to, zone), 0) / 60000;
}

bool readBool(const QVariant& value)
{
    // Text counts only 1, t or true after trimming and lower-casing; other types use QVariant's
    // own conversion.
    if (value.isNull())
        return false;
    if (value.metaType().id() == QMetaType::QString) {
        const QString s = value.toString().trimmed().toLower();
        return s == u"1" || s == u"t" || s == u"true";
    }
    return value.toBool();
}

} // namespace db

double dateTimeToDayCount(const QDateTime& value)
{
    const QDateTime v = db::naive(value);
    const qint64 days = kDayZero.daysTo(v.date());
    const double fraction = double(v.time().msecsSinceStartOfDay()) / kMsPerDay;
    // The fraction is subtracted for negative days, so noon on day -1 is stored as -1.5, not -0.5.
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

QDateTime dayCountToDateTime(double days)
{
    const double whole = std::trunc(days);
    // The sign goes to the whole part and the fraction's size to the time: -1.25 gives day -1 at
    // 06:00.
    const qint64 ms = std::llround(std::fabs(days - whole) * kMsPerDay);
    QDate date = kDayZero.addDays(qint64(whole));
    QTime time = QTime::fromMSecsSinceStartOfDay(int(std::min<qint64>(ms, kMsPerDay - 1)));
    if (ms >= kMsPerDay) {
        // A fraction that rounds up to a whole day is midnight of the next day.
        date = date.addDays(days >= 0 ? 1 : -1);
        time = QTime(0, 0);
    }
    return db::naive(date, time);
}
