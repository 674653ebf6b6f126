#pragma once

#include "db/Database.h"
#include "timeclock/PayPeriod.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class TDataModuleMain;

// One Hours row as the correction reads it.
struct HoursRecord {
    qint64 number = 0;
    QString staffCode;
    QDateTime timeIn;
    // Invalid while the shift is open.
    QDateTime timeOut;
    int minutes = 0;
    QString type;
    QDate businessDay;
    // 0 when the row holds none.
    int position = 0;

    bool isOpen() const { return !timeOut.isValid(); }
};

// A line of the record list: a day header ("//" and the day) or a record's
// tab-separated fields with its number.
struct HoursLine {
    QString text;
    std::optional<qint64> number;

    bool isHeader() const { return !number; }
};

// The record list of one staff member with its totals and the line to select.
struct HoursList {
    QList<HoursLine> lines;
    int totalMinutes = 0;
    int allowedBreak = 0;
    int totalBreak = 0;
    // Index into lines; -1 selects nothing.
    int selected = -1;

    QString totalBreakText() const;
    QString allowedBreakText() const;
    QString totalTimeText() const;
};

// What a correction came to.
enum class CorrectionResult {
    Written,
    RecordNotFound,
    InAfterOut,
    OutBeforeIn,
    // The field being corrected no longer holds what the dialog started
    // from: another workstation wrote it meanwhile.
    ChangedElsewhere,
};

// The decisions of the clock correction, apart from its widgets: the pay
// period, the staff and record lists, the totals, and the re-read and write
// of a corrected row with its audit row.
class ClockCorrectionModel
{
public:
    ClockCorrectionModel(TDataModuleMain& module, const Database& data);

    // The staff members with a clock-in in the period, by "Full Name".
    QList<StaffInPeriod> staffInPeriod(const PayPeriod& period) const;
    // The staff member's rows with a clock-in in the period, by "Time In".
    QList<HoursRecord> staffRecords(const QString& code, const PayPeriod& period) const;
    std::optional<HoursRecord> findRecord(qint64 number) const;

    // The list as the screen shows it; selectNumber is the record to select
    // (a correction's), or -1 for the latest line after a change of staff.
    static HoursList buildList(const QList<HoursRecord>& records, int breakMinutes, qint64 selectNumber);

    // Rewrites the row's "Time In" with the chosen business day and position.
    // seen is the row as it was when the dialog opened; the row is read
    // again inside the write and the rule is checked on what it holds now.
    CorrectionResult correctIn(const HoursRecord& seen, const QDateTime& newTimeIn, const QDate& businessDay,
        int position, const QString& managerCode);
    // Rewrites (or, on an open shift, writes) the row's "Time Out".
    CorrectionResult correctOut(
        const HoursRecord& seen, const QDateTime& newTimeOut, int position, const QString& managerCode);

    // The texts a record line is made of.
    static QString dayOfWeekText(const QDateTime& timeIn);
    static QString hoursText(int minutes);

private:
    enum class Field { TimeIn, TimeOut };
    CorrectionResult correct(Field field, const HoursRecord& seen, const QDateTime& newTime, const QDate& businessDay,
        int position, const QString& managerCode);

    TDataModuleMain& m_module;
    Database m_data;
};

// Fixed-point hours with two decimals and at most six significant digits, in
// the regional decimal separator.
QString formatHours(double hours);
