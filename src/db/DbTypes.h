#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <QVariant>
#include <optional>

// Conversions between the program's values and what the two engines store.
// Date-times are naive wall-clock values; the program carries them as QDateTime
// in UTC so that no time-zone or daylight-saving rule ever shifts them.
namespace db
{

// "yyyy-MM-dd HH:mm:ss.zzz", the one text form both engines accept and compare.
QString dateTimeText(const QDateTime& value);
QString dateText(const QDate& value);

// Builds the naive wall-clock value from its parts.
QDateTime naive(const QDate& date, const QTime& time = QTime(0, 0));
QDateTime naive(const QDateTime& anySpec);

// Read back what either driver returns (text from SQLite, QDateTime/QDate
// from PostgreSQL); null or unreadable gives an invalid value.
QDateTime readDateTime(const QVariant& value);
QDate readDate(const QVariant& value);
bool readBool(const QVariant& value);

// The zone stored wall-clock values were stamped in: the server's (its
// session's zone), or the workstation's own where it is the server, as the
// C library has it at each use.
class StampZone
{
public:
    static StampZone workstation() { return StampZone(); }
    static StampZone named(const QTimeZone& zone);
    // The zone's offset from UTC at an instant, in milliseconds.
    qint64 offsetMs(qint64 msecsSinceEpoch) const;

private:
    std::optional<QTimeZone> m_zone;
};

// The real time elapsed from one stored wall-clock value to another, each
// read in the zone they were stamped in. A value in an hour the clocks
// repeat has two readings: the pair giving the shortest span that is not
// negative is taken. A value in an hour the clocks skip reads as if they had
// not moved yet. Negative only when to comes before from in every reading.
qint64 elapsedMsecs(const QDateTime& from, const QDateTime& to, const StampZone& zone);
// Whole minutes of that span, the rest dropped; never negative.
qint64 elapsedMinutes(const QDateTime& from, const QDateTime& to, const StampZone& zone);

} // namespace db

// Day counts from 30 December 1899 with the time of day as the fraction, the
// suite's stored form of date-times inside options. Negative counts keep the
// time as a positive fraction of the day before, as the original format does.
double dateTimeToDayCount(const QDateTime& value);
QDateTime dayCountToDateTime(double days);
