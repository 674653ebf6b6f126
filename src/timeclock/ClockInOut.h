#pragma once

#include "db/Database.h"
#include "format/Money.h"
#include "reports/ReportParam.h"

#include <QDate>
#include <QString>

// What the clock entries need of the main screen: its PIN and display, the
// business day and break length it keeps, and the dialogs it opens.
class ClockScreen
{
public:
    virtual ~ClockScreen() = default;
    virtual QString Password() const = 0;
    virtual void SetPassword(const QString& value) = 0;
    virtual void ShowDisplayMessage(const QString& text) = 0;
    virtual void RefreshBusinessDay() = 0;
    virtual QDate CurrentBusinessDay() const = 0;
    virtual int BreakMinutes() const = 0;
    // The screen is closing: nothing more may be written.
    virtual bool ClosingRequested() const = 0;
    // Staff code found by fingerprint; the next look-up uses it when
    // DoFingerprintLogin() is set.
    virtual QString UserCode() const = 0;
    virtual void SetUserCode(const QString& value) = 0;
    virtual bool DoFingerprintLogin() const = 0;
    // Minutes of the break row that End Break closed last.
    virtual int TotalBreakMinutes() const = 0;
    virtual void SetTotalBreakMinutes(int value) = 0;

    // The large error message.
    virtual void ShowError(const QString& text) = 0;
    // A manager's approval of the operation in the staff member's place.
    virtual bool ManagerApproves(int nOperation) = 0;
    // The position (1 to 3) the staff member works under.
    virtual int ChoosePosition(const QString& sCode) = 0;
    virtual Money AskClockOutTips(const QString& sCode, const QDate& businessDay) = 0;
    // Prints the report on the workstation's receipt printer with the criteria.
    virtual void PrintReceipt(int nReportID, const TReportParam& criteria) = 0;
};

// The engine behind In, Out, Start Break and End Break: identifies the staff
// member, applies the status, permission, schedule and open-order rules, and
// writes the shift and break rows of the Hours table.
class ClockEntries
{
public:
    ClockEntries(ClockScreen& screen, const Database& data);

    bool ClockInOut(bool clockIn, bool askTips, bool isBreak, bool returnFromBreak, bool printReceipt);
    void sbInClick();
    void sbOutClick();
    void btnStartBreakClick();
    void btnEndBreakClick();

    int CheckOpenOrders(const QString& code);
    // Rows of the staff member's schedule for the position and day.
    int OpenScheduleQuery(const QString& code, int position, const QDate& day, QDateTime* start, QDateTime* end);
    void PrintTimeReceipt(const QString& code);

private:
    struct Staff {
        QString code;
        QString firstName;
        QString lastName;
        QString status;
        int group = 0;
        QString titles[3];
    };
    bool FindStaff(const QString& key, bool byCode, Staff& staff);
    bool OpenRowExists(const QString& code, qint64* number);
    bool ClockIn(const Staff& staff, const QDateTime& now, int early, bool isBreak, bool returnFromBreak);
    bool ClockOut(const Staff& staff, qint64 number, const QDateTime& now, int late, bool askTips, bool isBreak,
        bool returnFromBreak, bool printReceipt);
    // Outside the schedule by more than the allowance needs permission 73 or
    // a manager; false when the entry must stop (refused, or the screen closing).
    bool ScheduleAllows(const Staff& staff, int position, const QDateTime& now, int allowance, bool clockIn);
    void Refuse(const QString& text, bool beep, const QString& auditComment, const QString& code, bool clearPin);
    void RefuseAlreadyClockedIn(const Staff& staff);

    ClockScreen& m_screen;
    Database m_data;
};
