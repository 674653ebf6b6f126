#include "timeclock/ClockEntries.h"

#include "data/dmCVNMain.h"
#include "db/Clock.h"
#include "format/DateTimeFormat.h"
#include "format/FormatSettings.h"
#include "widgets/Beeper.h"

namespace
{

constexpr int kTimeClockEntry = 74;
constexpr int kOutsideSchedule = 73;

const QString kFindByPassword = QStringLiteral(
    "SELECT \"Code\", \"First Name\", \"Last Name\", \"Status\", \"Security Group\", \"Title\", \"Title 2\", "
    "\"Title 3\" FROM \"Staff\" WHERE \"Password\" = ? ORDER BY \"Code\" LIMIT 1");
const QString kFindByCode = QStringLiteral(
    "SELECT \"Code\", \"First Name\", \"Last Name\", \"Status\", \"Security Group\", \"Title\", \"Title 2\", "
    "\"Title 3\" FROM \"Staff\" WHERE \"Code\" = ?");
const QString kOpenRows = QStringLiteral(
    "SELECT \"Number\" FROM \"Hours\" WHERE \"Staff Code\" = ? AND \"Time Out\" IS NULL ORDER BY \"Number\"");
const QString kHoursRow
    = QStringLiteral("SELECT \"Staff Code\", \"Time In\", \"Position\" FROM \"Hours\" WHERE \"Number\" = ?");
const QString kSchedule
    = QStringLiteral("SELECT \"Start Time\", \"End Time\" FROM \"WorkScheduleItem\" "
                     "WHERE (\"Staff Code\" = ?) AND (\"Position\" = ?) AND (\"Schedule Day\" = ?)");
const QString kInsertRow = QStringLiteral(
    "INSERT INTO \"Hours\" (\"Staff Code\", \"Time In\", \"Time In Correction\", \"Time Out Correction\", \"Type\", "
    "\"Status\", \"Posted\", \"Minutes\", \"Date Created\", \"Date Modified\", \"Business Day\", \"Position\") "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
// Names the row by its key and the state it must still be in, so a row
// another workstation closed meanwhile is never written over.
const QString kCloseRow
    = QStringLiteral("UPDATE \"Hours\" SET \"Time Out\" = ?, \"Minutes\" = ?, \"Cash Tips\" = ?, \"Date Modified\" = ? "
                     "WHERE \"Number\" = ? AND \"Time Out\" IS NULL");
const QString kOpenOrders = QStringLiteral(
    "SELECT COUNT(*) FROM (SELECT DISTINCT o.\"Number\", o.\"Daily Order Sequence\", o.\"Customer Name\", "
    "o.\"Service Type\", o.\"Server\", o.\"Driver\", o.\"Delivery\", o.\"Status\" FROM \"Order\" o "
    "WHERE (o.\"Server\" = ?) AND (COALESCE(o.\"Driver\", '') <> ?) AND (o.\"Status\" = ?) "
    "AND (o.\"Delivery\" = ?) AND (o.\"Business Day\" = ?)) AS open_orders");
const QString kOpenDeliveries = QStringLiteral(
    "SELECT COUNT(*) FROM (SELECT DISTINCT o.\"Number\", o.\"Daily Order Sequence\", o.\"Customer Name\", "
    "o.\"Service Type\", o.\"Server\", o.\"Driver\", o.\"Delivery\", o.\"Status\" FROM \"Order\" o "
    "WHERE (o.\"Driver\" = ?) AND (o.\"Status\" = ?) AND (o.\"Delivery\" = ?) "
    "AND (o.\"Business Day\" = ?)) AS open_deliveries");

// Whole minutes from whole seconds, truncated.
qint64 wholeMinutes(const QDateTime& from, const QDateTime& to)
{
    return from.secsTo(to) / 60;
}

} // namespace

ClockEntries::ClockEntries(ClockScreen& screen, ClockSession& session, TDataModuleMain& module, const Database& data)
    : m_screen(screen), m_session(session), m_module(module), m_data(data)
{
}

void ClockEntries::sbInClick()
{
    ClockInOut(true, false, false, false, false);
}

void ClockEntries::sbOutClick()
{
    ClockInOut(false, true, false, false, true);
}

void ClockEntries::btnStartBreakClick()
{
    const QString password = m_session.FPassword;
    const QString userCode = m_session.FUserCode;
    if (!ClockInOut(false, false, false, false, false))
        return;
    m_session.FPassword = password;
    m_screen.showPassword();
    m_session.FUserCode = userCode;
    ClockInOut(true, false, true, false, false);
}

void ClockEntries::btnEndBreakClick()
{
    const QString password = m_session.FPassword;
    const QString userCode = m_session.FUserCode;
    if (!ClockInOut(false, false, true, false, false))
        return;
    m_session.FPassword = password;
    m_screen.showPassword();
    m_session.FUserCode = userCode;
    ClockInOut(true, false, false, true, false);
}

bool ClockEntries::findStaff(const QString& key, bool byCode, Staff& staff)
{
    DbQuery query(m_data, byCode ? kFindByCode : kFindByPassword);
    query.bind(key).exec();
    if (!query.next())
        return false;
    staff.code = query.text(0);
    staff.firstName = query.text(1);
    staff.lastName = query.text(2);
    staff.status = query.text(3);
    // Only working staff carry their group; anyone else is tested as group 0.
    const bool working = staff.status == u"Full Time" || staff.status == u"Part Time";
    staff.group = working ? int(query.integer(4)) : 0;
    for (int i = 0; i < 3; ++i)
        staff.titles[i] = query.text(5 + i);
    return true;
}

bool ClockEntries::openRowExists(const QString& code, qint64* number)
{
    DbQuery query(m_data, kOpenRows);
    query.bind(code).exec();
    if (!query.next())
        return false;
    if (number)
        *number = query.integer(0);
    return true;
}

void ClockEntries::refuse(const QString& text, Refusals how, const QString& auditComment, const QString& code)
{
    if (how.testFlag(Refusal::Beep))
        appBeeper().beep();
    m_screen.showError(text);
    if (!auditComment.isEmpty())
        m_module.WriteAuditRecord(autAccess, QString(), QString(), auditComment, code, QString(), Money());
    if (how.testFlag(Refusal::ClearPin))
        clearPassword();
}

void ClockEntries::clearPassword()
{
    m_session.FPassword.clear();
    m_screen.showPassword();
}

void ClockEntries::refuseAlreadyClockedIn(const Staff& staff)
{
    refuse(staff.firstName + u' ' + staff.lastName
            + QStringLiteral(" is already clocked in! See supervisor to make a time clock correction."),
        Refusal::Beep | Refusal::ClearPin, QStringLiteral("Staff Member %1 has already clocked in!").arg(staff.code),
        staff.code);
}

bool ClockEntries::ClockInOut(bool clockIn, bool askTips, bool isBreak, bool returnFromBreak, bool printReceipt)
{
    const bool byCode = m_session.FDoFingerprintLogin;
    const QString key = byCode ? m_session.FUserCode : m_session.FPassword;
    m_session.FUserCode.clear();

    Staff staff;
    if (key.isEmpty() || !findStaff(key, byCode, staff)) {
        refuse(QStringLiteral("Invalid PIN"), Refusal::Beep | Refusal::ClearPin, QString(), QString());
        return false;
    }
    if (staff.status == u"Former Employee") {
        refuse(QStringLiteral("Staff member is a Former Employee"), Refusal::Beep | Refusal::ClearPin,
            QStringLiteral("Access denied trying to do a time clock entry.  Staff Member %1 is a former employee.")
                .arg(staff.code),
            staff.code);
        return false;
    }
    m_module.setUserGroup(staff.group);
    if (!m_module.CanUserDoOperation(kTimeClockEntry) && !m_screen.managerApproves(kTimeClockEntry)) {
        if (m_screen.closingRequested())
            return false;
        m_module.WriteAuditRecord(autAccess, QString(), QString(),
            QStringLiteral("Access denied. Manager approval required for clock %1.  Staff Member: %2")
                .arg(clockIn ? QStringLiteral("in") : QStringLiteral("out"), staff.code),
            staff.code, QString(), Money());
        m_screen.showError(QStringLiteral("Access Denied!"));
        return false;
    }
    if (m_screen.closingRequested())
        return false;

    qint64 openNumber = 0;
    const bool open = openRowExists(staff.code, &openNumber);
    const QDateTime now = m_module.GetADSServerDateTime();
    const int early = m_module.GetAppOptionInteger(QStringLiteral("Early Clock In Allowance"));
    const int late = m_module.GetAppOptionInteger(QStringLiteral("Late Clock Out Allowance"));
    if (clockIn) {
        if (open) {
            refuseAlreadyClockedIn(staff);
            return false;
        }
        return clockInStaff(staff, now, early, isBreak, returnFromBreak);
    }
    if (!open) {
        refuse(staff.firstName + u' ' + staff.lastName
                + (isBreak ? QStringLiteral(" is not on break!") : QStringLiteral(" has not clocked in!")),
            Refusal::Beep | Refusal::ClearPin, QString(), staff.code);
        return false;
    }
    return clockOutStaff(staff, openNumber, now, late, askTips, isBreak, returnFromBreak, printReceipt);
}

bool ClockEntries::clockInStaff(const Staff& staff, const QDateTime& now, int early, bool isBreak, bool returnFromBreak)
{
    int position = 1;
    if (!staff.titles[1].isEmpty() || !staff.titles[2].isEmpty()) {
        position = m_screen.ChoosePosition(staff.code);
        if (m_screen.closingRequested())
            return false;
    }
    m_screen.RefreshBusinessDay();

    if (!isBreak && !returnFromBreak && !scheduleAllows(staff, position, now, early, Direction::In))
        return false;

    // The dialogs above leave time for another workstation: check again and
    // write in one short transaction, holding the staff member's row.
    {
        WriteTransaction tx(m_data);
        tx.lockRow(QStringLiteral("Staff"), QStringLiteral("Code"), staff.code);
        if (openRowExists(staff.code, nullptr)) {
            tx.commit();
            refuseAlreadyClockedIn(staff);
            return false;
        }
        DbQuery insert(m_data, kInsertRow);
        insert.bind(staff.code).bind(now).bind(false).bind(false);
        insert.bind(isBreak ? QStringLiteral("B") : QStringLiteral("T")).bind(QStringLiteral("Pending")).bind(false);
        insert.bind(0).bind(now).bind(now).bind(m_session.FCurrentBusinessDay).bind(position);
        insert.exec();
        tx.commit();
    }
    clearPassword();

    if (isBreak) {
        m_screen.ShowDisplayMessage(
            QStringLiteral("%1 minute break for %2").arg(m_session.FBreakMinutes).arg(staff.firstName));
    } else if (returnFromBreak) {
        const int over = m_session.FTotalBreakMinutes - m_session.FBreakMinutes;
        if (over > 0) {
            m_screen.ShowDisplayMessage(QStringLiteral("%1 minute%2 over limit for %3")
                                            .arg(over)
                                            .arg(over == 1 ? QString() : QStringLiteral("s"), staff.firstName));
            appBeeper().beep();
        } else {
            m_screen.ShowDisplayMessage(QStringLiteral("Return from break for ") + staff.firstName);
        }
    } else {
        m_screen.ShowDisplayMessage(QStringLiteral("Hello ") + staff.firstName);
    }
    return true;
}

bool ClockEntries::clockOutStaff(const Staff& staff, qint64 number, const QDateTime& now, int late, bool askTips,
    bool isBreak, bool returnFromBreak, bool printReceipt)
{
    QDateTime timeIn;
    int position = 0;
    {
        // Read and let go: a statement left open keeps SQLite's snapshot, which
        // the write below would then find stale.
        DbQuery row(m_data, kHoursRow);
        row.bind(number).exec();
        if (!row.next()) {
            refuse(QStringLiteral("Clock in record cannot be found"), Refusal::ClearPin, QString(), staff.code);
            return false;
        }
        if (row.text(0) != staff.code) {
            refuse(QStringLiteral("Clock in record for Staff %1 cannot be found").arg(staff.code),
                Refusal::Beep | Refusal::ClearPin,
                QStringLiteral("Staff Member %1 tried to clock out, but has not clocked in yet!").arg(staff.code),
                staff.code);
            return false;
        }
        timeIn = row.dateTime(1);
        position = int(row.integer(2));
    }

    if (CheckOpenOrders(staff.code) > 0) {
        clearPassword();
        return false;
    }

    if (!isBreak && !returnFromBreak && !scheduleAllows(staff, position, now, late, Direction::Out))
        return false;

    Money tips;
    if (askTips && m_module.GetAppOptionBoolean(QStringLiteral("Ask for Clock Out Tips"), false)) {
        tips = m_screen.AskClockOutTips(staff.code, m_session.FCurrentBusinessDay);
        if (m_screen.closingRequested())
            return false;
    }

    const qint64 minutes = wholeMinutes(timeIn, now);
    DbQuery close(m_data, kCloseRow);
    close.bind(now).bind(qint64(minutes)).bind(tips).bind(now).bind(number).exec();
    if (close.rowsAffected() != 1) {
        // Closed by another workstation since it was found.
        refuse(QStringLiteral("Clock in record cannot be found"), Refusal::ClearPin, QString(), staff.code);
        return false;
    }
    clearPassword();

    if (isBreak) {
        m_session.FTotalBreakMinutes = int(minutes);
        m_screen.ShowDisplayMessage(QString());
    } else {
        m_screen.ShowDisplayMessage(QStringLiteral("Goodbye ") + staff.firstName);
    }
    if (printReceipt)
        PrintTimeReceipt(staff.code);
    return true;
}

bool ClockEntries::scheduleAllows(
    const Staff& staff, int position, const QDateTime& now, int allowance, Direction direction)
{
    const bool clockIn = direction == Direction::In;
    if (allowance <= 0)
        return true;
    QDateTime start;
    QDateTime end;
    // Only a day with exactly one schedule row for the position is tested.
    if (OpenScheduleQuery(staff.code, position, appClock().now().date(), &start, &end) != 1)
        return true;
    const bool outside = clockIn ? now < start && wholeMinutes(now, start) > allowance
                                 : now > end && wholeMinutes(end, now) > allowance;
    if (!outside || m_module.CanUserDoOperation(kOutsideSchedule))
        return true;
    const bool approved = m_screen.managerApproves(kOutsideSchedule);
    if (m_screen.closingRequested())
        return false;
    if (approved)
        return true;
    if (clockIn)
        refuse(QStringLiteral("You attempted to clock in more than %1 minutes before schedule time, without "
                              "manager approval.")
                   .arg(allowance),
            Refusal::ClearPin,
            QStringLiteral("Access denied. Manager approval required for clock in before scheduled time.  "
                           "Staff Member: %1")
                .arg(staff.code),
            staff.code);
    else
        refuse(QStringLiteral("You attempted to clock out more than %1 minutes past schedule time, without "
                              "manager approval.")
                   .arg(allowance),
            Refusal::ClearPin,
            QStringLiteral("Access denied. Manager approval required for clock out past scheduled time.  "
                           "Staff Member: %1")
                .arg(staff.code),
            staff.code);
    return false;
}

int ClockEntries::CheckOpenOrders(const QString& code)
{
    const QString day = db::dateText(m_session.FCurrentBusinessDay);
    int orders = 0;
    int deliveries = 0;
    if (!m_module.GetAppOptionBoolean(QStringLiteral("Clock Out with Open Orders"), false)) {
        DbQuery query(m_data, kOpenOrders);
        query.bind(code).bind(code).bind(QStringLiteral("Open")).bind(false).bind(day).exec();
        orders = query.next() ? int(query.integer(0)) : 0;
        if (orders > 0)
            refuse(QStringLiteral("Staff %1 has open orders. \n\rAll open orders must be resolved before clocking out.")
                       .arg(code),
                Refusal::Beep, QStringLiteral("Staff Member %1 tried to clock out, but has open orders!").arg(code),
                code);
    }
    if (!m_module.GetAppOptionBoolean(QStringLiteral("Clock Out with Open Delivery Orders"), false)) {
        DbQuery query(m_data, kOpenDeliveries);
        query.bind(code).bind(QStringLiteral("Open")).bind(true).bind(day).exec();
        deliveries = query.next() ? int(query.integer(0)) : 0;
        if (deliveries > 0)
            refuse(QStringLiteral(
                       "Staff %1 has open delivery orders. \n\rAll open orders must be resolved before clocking out.")
                       .arg(code),
                Refusal::Beep,
                QStringLiteral("Staff Member %1 tried to clock out, but has open delivery orders!").arg(code), code);
    }
    return orders + deliveries;
}

int ClockEntries::OpenScheduleQuery(
    const QString& code, int position, const QDate& day, QDateTime* start, QDateTime* end)
{
    DbQuery query(m_data, kSchedule);
    query.bind(code).bind(position).bind(day).exec();
    int rows = 0;
    while (query.next()) {
        if (rows == 0) {
            if (start)
                *start = query.dateTime(0);
            if (end)
                *end = query.dateTime(1);
        }
        ++rows;
    }
    return rows;
}

void ClockEntries::PrintTimeReceipt(const QString& code)
{
    const int report = m_module.GetAppOptionInteger(QStringLiteral("Time Receipt Template"));
    if (report <= 0)
        return;
    const QDateTime start = m_module.GetAppOptionDateTime(QStringLiteral("Pay Period Start"));
    const QDateTime end = m_module.GetAppOptionDateTime(QStringLiteral("Pay Period End"));
    TReportParam criteria;
    criteria.AddCriteria(
        QStringLiteral("Staff"), QStringLiteral("Code"), QStringLiteral("Staff Code"), ctEqual, code, false);
    if (dateTimeToDayCount(start) <= 0 || dateTimeToDayCount(end) <= 0)
        return;
    const QString shortDate = formatSettings().shortDateFormat;
    criteria.AddCriteria(QStringLiteral("Hours"), QStringLiteral("Business Day"), QStringLiteral("Business Day"),
        ctBetween, formatDateTime(shortDate, start) + u',' + formatDateTime(shortDate, end), false);
    m_screen.printReceipt(report, criteria);
}
