/*
 * Reads and updates Hours rows for the clock correction dialog. staffRecords and findRecord read
 * rows through readRecord, and buildList turns records into display lines, using "//" day headers
 * and tab-separated fields, plus the totals. correct rereads the row inside a write transaction,
 * checks that the edited field is unchanged and that In still comes before Out, then updates only
 * the corrected fields. After the transaction it writes an audit record naming the manager and the
 * old and new times.
 */
#include "timeclock/ClockCorrectionModel.h"

#include "data/InternationalFormats.h"
#include "data/dmCVNMain.h"
#include "format/DateTimeFormat.h"
#include "format/FormatSettings.h"
#include "format/NumberFormat.h"

#include <cmath>

namespace
{

// Clock-ins are selected from the period's first instant up to, but not including, its exclusive
// end. They are ordered by Time In so that buildList meets each day's records together.
const QString kStaffRecords
    = QStringLiteral("SELECT \"Number\", \"Staff Code\", \"Time In\", \"Time Out\", \"Minutes\", \"Type\", "
                     "\"Business Day\", \"Position\" FROM \"Hours\" WHERE \"Staff Code\" = ? AND \"Time In\" >= ? "
                     "AND \"Time In\" < ? ORDER BY \"Time In\"");
const QString kRecord
    = QStringLiteral("SELECT \"Number\", \"Staff Code\", \"Time In\", \"Time Out\", \"Minutes\", \"Type\", "
                     "\"Business Day\", \"Position\" FROM \"Hours\" WHERE \"Number\" = ?");
// Only the fields a correction changes are written: whatever another
// workstation wrote to the others (a clock-out, cash tips) stays.
const QString kCorrectInWithMinutes = QStringLiteral(
    "UPDATE \"Hours\" SET \"Time In\" = ?, \"TI Approved By\" = ?, \"Time In Correction\" = ?, \"Minutes\" = ?, "
    "\"Date Modified\" = ?, \"Business Day\" = ?, \"Position\" = ? WHERE \"Number\" = ?");
// For an open shift there is no clock-out, so Minutes is left out of the update.
const QString kCorrectInOpen
    = QStringLiteral("UPDATE \"Hours\" SET \"Time In\" = ?, \"TI Approved By\" = ?, \"Time In Correction\" = ?, "
                     "\"Date Modified\" = ?, \"Business Day\" = ?, \"Position\" = ? WHERE \"Number\" = ?");
const QString kCorrectOut = QStringLiteral(
    "UPDATE \"Hours\" SET \"Time Out\" = ?, \"TO Approved By\" = ?, \"Time Out Correction\" = ?, \"Minutes\" = ?, "
    "\"Date Modified\" = ?, \"Position\" = ? WHERE \"Number\" = ?");

// The format used for the Time In and Time Out columns of record lines.
const QString kRecordTimeFormat = QStringLiteral("h:nn am/pm   mmm d");

// The column indexes follow the SELECT lists of kStaffRecords and kRecord, which name the same
// columns in the same order.
HoursRecord readRecord(const DbQuery& query)
{
    HoursRecord record;
    record.number = query.integer(0);
    record.staffCode = query.text(1);
    record.timeIn = query.dateTime(2);
    record.timeOut = query.dateTime(3);
    record.minutes = int(query.integer(4));
    record.type = query.text(5);
    record.businessDay = query.date(6);
    record.position = int(query.integer(7));
    return record;
}

QString auditTime(const QDateTime& value)
{
    // An open shift has no clock-out to name.
    return value.isValid() ? formatDateTime(DateTimeEntryFormat, value) : QStringLiteral("(none)");
}

} // namespace

// Rounds to six significant digits, then shows two decimals. For 7.5: 1 integer digit, 2 decimals,
// "7.50". For 12345.67: 5 digits, 1 decimal, 12345.7, shown as "12345.70". From 7 integer digits
// up, exponent notation is used with the locale's decimal separator.
QString formatHours(double hours)
{
    const double magnitude = std::abs(hours);
    const int integerDigits = magnitude < 1 ? 1 : int(std::floor(std::log10(magnitude))) + 1;
    if (integerDigits > 6) {
        QString text = QString::number(hours, 'E', 5);
        return text.replace(u'.', formatSettings().decimalSeparator);
    }
    // Six significant digits first, then two decimals shown.
    const int decimals = std::min(2, 6 - integerDigits);
    const double scale = std::pow(10.0, decimals);
    const double rounded = std::round(hours * scale) / scale;
    return formatFloat(QStringLiteral("0.00"), rounded);
}

QString HoursList::totalBreakText() const
{
    return QStringLiteral("Total Break Time Taken: %1").arg(totalBreak);
}

QString HoursList::allowedBreakText() const
{
    return formatHours(allowedBreak / 60.0);
}

QString HoursList::totalTimeText() const
{
    // The allowed break counts as worked time. For 480 work minutes and a 45-minute break with a
    // 30-minute allowance: (480 + 30) / 60 = 8.5, shown as "8.50".
    return formatHours((totalMinutes + allowedBreak) / 60.0);
}

ClockCorrectionModel::ClockCorrectionModel(TDataModuleMain& module, const Database& data)
    : m_module(module), m_data(data)
{
}

QList<StaffInPeriod> ClockCorrectionModel::staffInPeriod(const PayPeriod& period) const
{
    return ::staffInPeriod(m_data, period, PeriodStaff::All);
}

QList<HoursRecord> ClockCorrectionModel::staffRecords(const QString& code, const PayPeriod& period) const
{
    DbQuery query(m_data, kStaffRecords);
    query.bind(code).bind(period.firstInstant()).bind(period.endExclusive()).exec();
    QList<HoursRecord> records;
    while (query.next())
        records.append(readRecord(query));
    return records;
}

std::optional<HoursRecord> ClockCorrectionModel::findRecord(qint64 number) const
{
    DbQuery query(m_data, kRecord);
    query.bind(number).exec();
    if (!query.next())
        return std::nullopt;
    return readRecord(query);
}

QString ClockCorrectionModel::dayOfWeekText(const QDateTime& timeIn)
{
    return formatDateTime(QStringLiteral("dddd - ") + LongDateDisplayFormat, timeIn);
}

QString ClockCorrectionModel::hoursText(int minutes)
{
    return formatHours(minutes / 60.0);
}

// Builds the display lines and totals. selectNumber above 0 selects that record's line, below 0
// selects the last line, and 0 selects none.
HoursList ClockCorrectionModel::buildList(const QList<HoursRecord>& records, int breakMinutes, qint64 selectNumber)
{
    HoursList list;
    QString lastDay;
    for (const HoursRecord& record : records) {
        // Grouped by the clock-in's calendar day, whatever the business day.
        const QString day = dayOfWeekText(record.timeIn);
        if (day != lastDay) {
            list.lines.append({ QStringLiteral("//") + day, std::nullopt });
            lastDay = day;
        }
        const QString timeOut
            = record.isOpen() ? QStringLiteral(" ") : formatDateTime(kRecordTimeFormat, record.timeOut);
        // A position of 0 or less is shown as 1.
        const QString position = record.position > 0 ? QString::number(record.position) : QStringLiteral("1");
        // The leading tab makes the kind prefix field 0 for HoursLineDelegate.
        const QString fields = u'\t' + formatDateTime(QStringLiteral("ddddd"), db::naive(record.businessDay)) + u'\t'
            + formatDateTime(kRecordTimeFormat, record.timeIn) + u'\t' + timeOut + u'\t' + hoursText(record.minutes)
            + u'\t' + position;
        // Only types "T" and "B" get a line, yet records of any other type still add to
        // totalMinutes and can produce a day header with no lines under it.
        if (record.type == u"T" || record.type == u"B") {
            list.lines.append({ (record.type == u"T" ? QStringLiteral("Work") : QStringLiteral("  *Break")) + fields,
                record.number });
            if (selectNumber > 0 && selectNumber == record.number)
                list.selected = int(list.lines.size()) - 1;
        }
        if (record.type == u"B") {
            list.totalBreak += record.minutes;
            // Each break counts toward the allowance up to breakMinutes. With 30, breaks of 45 and
            // 20 allow 30 + 20 = 50.
            list.allowedBreak += std::min(record.minutes, breakMinutes);
        } else {
            list.totalMinutes += record.minutes;
        }
    }
    // One record gives a header and a work line, which is 2 lines, so index 1 is selected; a lone
    // header is never selected.
    if (selectNumber < 0 && list.lines.size() >= 2)
        list.selected = int(list.lines.size()) - 1;
    return list;
}

CorrectionResult ClockCorrectionModel::correctIn(const HoursRecord& seen, const QDateTime& newTimeIn,
    const QDate& businessDay, int position, const QString& managerCode)
{
    return correct(Field::TimeIn, seen, newTimeIn, businessDay, position, managerCode);
}

CorrectionResult ClockCorrectionModel::correctOut(
    const HoursRecord& seen, const QDateTime& newTimeOut, int position, const QString& managerCode)
{
    return correct(Field::TimeOut, seen, newTimeOut, QDate(), position, managerCode);
}

// Returns at the first failing check without calling commit, so a write happens only when every
// check passes and exactly one row changes.
CorrectionResult ClockCorrectionModel::correct(Field field, const HoursRecord& seen, const QDateTime& newTime,
    const QDate& businessDay, int position, const QString& managerCode)
{
    const bool in = field == Field::TimeIn;
    const db::StampZone zone = m_data.stampZone();
    HoursRecord now;
    {
        // The dialog left time for other workstations: the row is read again
        // and written in one short transaction that holds it.
        WriteTransaction tx(m_data);
        if (!tx.lockRow(QStringLiteral("Hours"), QStringLiteral("Number"), seen.number))
            return CorrectionResult::RecordNotFound;
        const std::optional<HoursRecord> fresh = findRecord(seen.number);
        if (!fresh)
            return CorrectionResult::RecordNotFound;
        now = *fresh;
        // Only the field being corrected is compared; a change to the other field is taken from
        // the fresh row.
        if (in ? now.timeIn != seen.timeIn : now.timeOut != seen.timeOut)
            return CorrectionResult::ChangedElsewhere;
        // Compared as the time that really passed, so a shift across the
        // night the clocks go back is not taken for one that ends first.
        if (in && !now.isOpen() && db::elapsedMsecs(newTime, now.timeOut, zone) < 0)
            return CorrectionResult::InAfterOut;
        if (!in && db::elapsedMsecs(now.timeIn, newTime, zone) < 0)
            return CorrectionResult::OutBeforeIn;
        // A position outside the staff member's three is never written.
        const int keptPosition = position >= 1 && position <= 3 ? position : (now.position > 0 ? now.position : 1);
        const QDateTime modified = m_module.GetADSServerDateTime();
        if (in) {
            // The bind order follows the placeholders: time, approver, the correction flag,
            // Minutes only for a closed shift, date modified, business day, position, and number.
            DbQuery update(m_data, now.isOpen() ? kCorrectInOpen : kCorrectInWithMinutes);
            update.bind(newTime).bind(managerCode).bind(true);
            // Minutes are recomputed from the new clock-in to the stored clock-out.
            if (!now.isOpen())
                update.bind(db::elapsedMinutes(newTime, now.timeOut, zone));
            update.bind(modified).bind(businessDay).bind(keptPosition).bind(seen.number).exec();
            if (update.rowsAffected() != 1)
                return CorrectionResult::RecordNotFound;
        } else {
            DbQuery update(m_data, kCorrectOut);
            // Minutes are recomputed from the stored clock-in to the new clock-out.
            update.bind(newTime).bind(managerCode).bind(true).bind(db::elapsedMinutes(now.timeIn, newTime, zone));
            update.bind(modified).bind(keptPosition).bind(seen.number).exec();
            if (update.rowsAffected() != 1)
                return CorrectionResult::RecordNotFound;
        }
        tx.commit();
    }
    // The audit runs after the transaction block, with the old time taken from the freshly read
    // row.
    const QDateTime oldTime = in ? now.timeIn : now.timeOut;
    m_module.WriteAuditRecord(autChange, QString(), QString(),
        QStringLiteral("Manager %1 did a time clock %2 correction for staff member %3. The hours were changed from "
                       "%4 to %5.")
            .arg(managerCode, in ? QStringLiteral("IN") : QStringLiteral("OUT"), now.staffCode, auditTime(oldTime),
                auditTime(newTime)),
        managerCode, QString(), Money());
    return CorrectionResult::Written;
}
