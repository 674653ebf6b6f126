#include "timeclock/ClockEntries.h"

#include "data/dmCVNMain.h"
#include "db/Clock.h"
#include "db/WaitBudget.h"
#include "widgets/Beeper.h"

#include <QSqlRecord>
#include <QUuid>
#include <stdexcept>
#include <utility>
#include <vector>

namespace
{

const QString kOpenRows = QStringLiteral(
    "SELECT \"Number\" FROM \"Hours\" WHERE \"Staff Code\" = ? AND \"Time Out\" IS NULL ORDER BY \"Number\"");
// The first open row with what a clock-out reads of it, in one round trip:
// one row always, its row fields null when nothing is open. The statement is
// put together from parts (SqlPart), each carrying the values of its own
// placeholders, and its columns are read by their names, so that a change to
// one part shifts no other. The row is found on its own (the joined part,
// %2), so that each engine plans it as the bare lookup; %3 is the table of
// the entry's options.
const QString kFoldedRead = QStringLiteral("SELECT %1 FROM (SELECT 1 AS one) t LEFT JOIN %2 ON 1 = 1 CROSS JOIN %3");
const QString kOpenRowLookup = QStringLiteral(
    "(SELECT \"Number\", \"Staff Code\", \"Time In\", \"Position\" FROM \"Hours\" WHERE \"Staff Code\" = ? "
    "AND \"Time Out\" IS NULL ORDER BY \"Number\" LIMIT 1) h");
// The server's time (%1, NULL where the server does not keep it) and the
// found row's fields.
const QString kOpenRowColumns = QStringLiteral(
    "%1 AS server_now, h.\"Number\" AS open_number, h.\"Staff Code\" AS open_staff, h.\"Time In\" AS open_time_in, "
    "h.\"Position\" AS open_position");
const QString kSchedule
    = QStringLiteral("SELECT \"Start Time\", \"End Time\" FROM \"WorkScheduleItem\" "
                     "WHERE (\"Staff Code\" = ?) AND (\"Position\" = ?) AND (\"Schedule Day\" = ?)");
// Writes the row only while the staff member has none open (the last value
// is the staff code again): the check and the write in one statement, after
// the staff member's row is held.
const QString kInsertRowUnlessOpen = QStringLiteral(
    "INSERT INTO \"Hours\" (\"Staff Code\", \"Time In\", \"Time In Correction\", \"Time Out Correction\", \"Type\", "
    "\"Status\", \"Posted\", \"Minutes\", \"Date Created\", \"Date Modified\", \"Business Day\", \"Position\") "
    "SELECT ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? WHERE NOT EXISTS (SELECT 1 FROM \"Hours\" WHERE \"Staff Code\" = ? "
    "AND \"Time Out\" IS NULL) RETURNING \"Number\"");
// Names the row by its key and the state it must still be in: open, with the
// clock-in the minutes are computed from and the position the checks were
// made for, so a row another workstation closed or corrected meanwhile is
// never written over. The tips reported at clock-out add to those recorded
// during the shift, as the row holds them at the write. The clock-in is
// compared with the dialect's NULL-safe equality (%1): another program may
// have left it empty.
const QString kCloseRow = QStringLiteral(
    "UPDATE \"Hours\" SET \"Time Out\" = ?, \"Minutes\" = ?, \"Cash Tips\" = COALESCE(\"Cash Tips\", 0) + ?, "
    "\"Date Modified\" = ? WHERE \"Number\" = ? AND \"Time Out\" IS NULL AND \"Time In\" %1 ? "
    "AND COALESCE(\"Position\", 0) = ?");
// The close of a clock-out alone where the database keeps marks: the row
// closed and, only when it was, its mark written, in one statement that
// commits by itself. The mark of a close settled before is deleted with it,
// and any a workstation left behind when it ended (its last close's)
// once it is older than an entry ever waits to be checked. The answer is
// the number of rows closed.
const QString kMarkTable = QStringLiteral("ClockEntryMark");
const QString kCloseRowMarked = QStringLiteral("WITH \"closed\" AS (") + kCloseRow
    + QStringLiteral(" RETURNING 1), \"spent\" AS (DELETE FROM \"ClockEntryMark\" WHERE \"Token\" = ? "
                     "OR \"Date Created\" < ?), "
                     "\"marked\" AS (INSERT INTO \"ClockEntryMark\" (\"Token\", \"Date Created\") SELECT ?, ? "
                     "FROM \"closed\") SELECT COUNT(*) FROM \"closed\"");
const QString kRowAsItIs
    = QStringLiteral("SELECT \"Time In\", COALESCE(\"Position\", 0), \"Time Out\" FROM \"Hours\" WHERE \"Number\" = ?");
// Each try after the first follows a correction written in between.
constexpr int kCloseTries = 3;
// The staff member's open orders as server and as driver: two columns.
const QString kOpenOrderCounts = QStringLiteral(
    "(SELECT COUNT(*) FROM (SELECT DISTINCT o.\"Number\", o.\"Daily Order Sequence\", "
    "o.\"Customer Name\", o.\"Service Type\", o.\"Server\", o.\"Driver\", o.\"Delivery\", o.\"Status\" "
    "FROM \"Order\" o WHERE (o.\"Server\" = ?) AND (COALESCE(o.\"Driver\", '') <> ?) AND (o.\"Status\" = ?) "
    "AND (o.\"Delivery\" = ?) AND (o.\"Business Day\" = ?)) AS open_orders) AS orders_open, "
    "(SELECT COUNT(*) FROM (SELECT DISTINCT o.\"Number\", o.\"Daily Order Sequence\", o.\"Customer Name\", "
    "o.\"Service Type\", o.\"Server\", o.\"Driver\", o.\"Delivery\", o.\"Status\" FROM \"Order\" o "
    "WHERE (o.\"Driver\" = ?) AND (o.\"Status\" = ?) AND (o.\"Delivery\" = ?) "
    "AND (o.\"Business Day\" = ?)) AS open_deliveries) AS deliveries_open");
const QString kOpenOrders = QStringLiteral("SELECT ") + kOpenOrderCounts;
// The schedule of a position (%1: the open row's, or position 1), as
// kSchedule reads it: three columns, the rows and the first one's times.
const QString kScheduleColumns
    = QStringLiteral("(SELECT COUNT(*) FROM \"WorkScheduleItem\" w WHERE w.\"Staff Code\" = ? "
                     "AND w.\"Position\" = %1 AND w.\"Schedule Day\" = ?) AS schedule_rows, "
                     "(SELECT w.\"Start Time\" FROM \"WorkScheduleItem\" w WHERE w.\"Staff Code\" = ? "
                     "AND w.\"Position\" = %1 AND w.\"Schedule Day\" = ? LIMIT 1) AS schedule_start, "
                     "(SELECT w.\"End Time\" FROM \"WorkScheduleItem\" w WHERE w.\"Staff Code\" = ? "
                     "AND w.\"Position\" = %1 AND w.\"Schedule Day\" = ? LIMIT 1) AS schedule_end");
const QString kScheduleOfOpenRow = kScheduleColumns.arg(QStringLiteral("COALESCE(h.\"Position\", 0)"));
const QString kScheduleOfFirstPosition = kScheduleColumns.arg(QStringLiteral("1"));
const QString kOpen = QStringLiteral("Open");

// A part of a statement put together from parts: its text and the values
// of its placeholders, in the order of the text.
struct SqlPart {
    QString sql;
    QVariantList values;
};

// A column of the answer by its name; a name the statement lacks is a fault
// of the program, not of the data.
int columnOf(const QSqlRecord& record, const QString& name)
{
    const int column = record.indexOf(name);
    if (column < 0)
        throw std::logic_error("The statement has no column " + name.toStdString());
    return column;
}

const QString kEarlyClockIn = QStringLiteral("Early Clock In Allowance");
const QString kLateClockOut = QStringLiteral("Late Clock Out Allowance");
const QString kAskForTips = QStringLiteral("Ask for Clock Out Tips");
const QString kWithOpenOrders = QStringLiteral("Clock Out with Open Orders");
const QString kWithOpenDeliveries = QStringLiteral("Clock Out with Open Delivery Orders");
const QString kReceiptTemplate = QStringLiteral("Time Receipt Template");
const QString kPayPeriodStart = QStringLiteral("Pay Period Start");
const QString kPayPeriodEnd = QStringLiteral("Pay Period End");
const QStringList kEntryOptions = { kEarlyClockIn, kLateClockOut, kAskForTips, kWithOpenOrders, kWithOpenDeliveries,
    kReceiptTemplate, kPayPeriodStart, kPayPeriodEnd };

// A clock-out's mark: a token no other entry writes.
QString newMark()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

const QString kMayBeRecorded = QStringLiteral(
    "The database server did not confirm the %1 for %2. It may have been recorded, and will be checked at the next "
    "entry.");

} // namespace

ClockEntries::ClockEntries(ClockScreen& screen, ClockSession& session, TDataModuleMain& module, const Database& data,
    BusinessDaySource businessDay)
    : m_screen(screen), m_session(session), m_module(module), m_data(data), m_businessDay(std::move(businessDay))
{
}

TDataModuleMain::AppOptions ClockEntries::entryOptions()
{
    // Outside an entry (a check called on its own) every call reads afresh.
    if (!m_inEntry)
        return m_module.readAppOptions(kEntryOptions);
    if (!m_options)
        m_options = m_module.readAppOptions(kEntryOptions);
    return *m_options;
}

bool ClockEntries::runEntry(const std::function<bool()>& entry)
{
    // The next entry reads the options afresh.
    struct EntryScope {
        ClockEntries& entries;
        ~EntryScope()
        {
            entries.m_inEntry = false;
            entries.m_options.reset();
            entries.m_recordedEarlier.reset();
            entries.m_untoldEarlier.reset();
            entries.keepUnconfirmed();
        }
    } scope { *this };
    // The entry, its retry and the check of an unconfirmed commit wait on
    // the server together no longer than one press may.
    WaitBudget press;
    m_inEntry = true;
    m_recordedEarlier.reset();
    m_untoldEarlier.reset();
    // What looking the staff member up uses up, for a second run.
    const QString password = m_session.FPassword;
    const QString userCode = m_session.FUserCode;
    m_answers.clear();
    claimUnconfirmed();
    for (bool again = false;; again = true) {
        m_options.reset();
        m_writing = false;
        m_asked = 0;
        m_answered = false;
        try {
            if (m_session.unconfirmed)
                settleUnconfirmed(Settling::EarlierPress);
            const bool made = entry();
            tellEarlier(nullptr);
            return made;
        } catch (const DbError& error) {
            // A connection the server ended while it lay idle (a restart, an
            // idle cut) is found at the entry's first statement, or at the
            // first after a dialog: nothing was sent to be committed yet, so
            // the entry runs again on a new one, with the answers already
            // given. Once more for each dialog answered since the last run.
            if ((!again || m_answered) && !m_writing && error.code() == DbErrorCode::ConnectionLost) {
                m_session.FPassword = password;
                m_session.FUserCode = userCode;
                continue;
            }
            forgetTypedPin();
            tellEarlier(nullptr);
            if (!error.serverUnreachable())
                throw;
        } catch (...) {
            forgetTypedPin();
            throw;
        }
        break;
    }
    // A commit without an answer is checked at once, in case the
    // connection is back already; else on the next entry. Only an entry
    // this press wrote is told as its own: one an earlier press left, whose
    // check failed just now, waits for the next press.
    if (m_session.unconfirmed && m_writing) {
        try {
            return settleUnconfirmed(Settling::ThisPress);
        } catch (const DbError& error) {
            // The server away again, or the entry's own transaction still
            // open on it: neither tells what became of the entry.
            if (!error.serverUnreachable() && error.code() != DbErrorCode::RecordLocked)
                throw;
        }
    }
    // Still unsettled: the entry may stand in the database, so "try again"
    // would make it twice. The next press checks it first.
    if (m_session.unconfirmed && m_writing) {
        // Kept before the message is up: the promise holds over a restart.
        keepUnconfirmed();
        m_screen.showError(kMayBeRecorded.arg(entryName(*m_session.unconfirmed), m_session.unconfirmed->firstName));
    } else {
        m_screen.showError(kServerUnreachable);
    }
    return false;
}

void ClockEntries::clockIn()
{
    ClockInOut(true, false, false, false, false);
}

void ClockEntries::clockOut()
{
    ClockInOut(false, true, false, false, true);
}

void ClockEntries::startBreak()
{
    runEntry([this] { return takeBreak(BreakStep::Start); });
}

void ClockEntries::endBreak()
{
    runEntry([this] { return takeBreak(BreakStep::End); });
}

ClockEntries::OpenRow ClockEntries::readOpenRow(const QString& code, QDateTime& now, Prefetch prefetch)
{
    const QString serverTime = m_data.dialect().serverDateTimeSql();
    const bool clockOut = prefetch == Prefetch::ClockOutChecks;
    const QDate today = appClock().now().date();
    const QString businessDay = db::dateText(m_session.FCurrentBusinessDay);
    const SqlDialect& dialect = m_data.dialect();
    const QVariant day = db::dateText(today);
    // The columns' parts in the order of the text, each with its values.
    std::vector<SqlPart> columns { { kOpenRowColumns.arg(serverTime.isEmpty() ? QStringLiteral("NULL") : serverTime),
                                       {} },
        { TDataModuleMain::appOptionColumnsSql(kEntryOptions.size(), QStringLiteral("o")), {} } };
    // Marks tell closes whose answer a link lost; an engine without a link
    // loses none.
    const bool asksMarks = clockOut && !dialect.isEmbedded();
    if (asksMarks)
        columns.push_back({ dialect.tableExistsSql() + QStringLiteral(" AS marks_kept"), { kMarkTable } });
    if (clockOut) {
        columns.push_back({ kOpenOrderCounts,
            { code, code, kOpen, dialect.boolValue(false), businessDay, code, kOpen, dialect.boolValue(true),
                businessDay } });
    }
    columns.push_back(
        { clockOut ? kScheduleOfOpenRow : kScheduleOfFirstPosition, { code, day, code, day, code, day } });
    // The options' table is the same text for every entry, so the statement
    // stays one prepared statement.
    static const QString options = TDataModuleMain::appOptionsTableSql(kEntryOptions, QStringLiteral("o"));
    const SqlPart openRow { kOpenRowLookup, { code } };

    QStringList columnTexts;
    QVariantList values;
    for (const SqlPart& part : columns) {
        columnTexts << part.sql;
        values << part.values;
    }
    values << openRow.values;

    OpenRow row;
    {
        DbQuery query(m_data, kFoldedRead.arg(columnTexts.join(QStringLiteral(", ")), openRow.sql, options));
        for (const QVariant& value : values)
            query.bind(value);
        query.exec();
        if (query.next()) {
            const QSqlRecord record = query.raw().record();
            const auto column = [&record](const char* name) { return columnOf(record, QString::fromLatin1(name)); };
            now = query.dateTime(column("server_now"));
            const int number = column("open_number");
            row.found = !query.isNull(number);
            row.number = query.integer(number);
            row.staffCode = query.text(column("open_staff"));
            row.timeIn = query.dateTime(column("open_time_in"));
            row.position = int(query.integer(column("open_position")));
            if (m_inEntry)
                m_options = TDataModuleMain::appOptionsFromColumns(query, column("o0"), kEntryOptions);
            if (asksMarks)
                row.marksKept = query.boolean(column("marks_kept"));
            if (clockOut)
                row.openOrders = OpenOrders { int(query.integer(column("orders_open"))),
                    int(query.integer(column("deliveries_open"))) };
            row.schedule = Schedule { int(query.integer(column("schedule_rows"))),
                query.dateTime(column("schedule_start")), query.dateTime(column("schedule_end")) };
        }
    }
    if (serverTime.isEmpty())
        now = m_module.GetADSServerDateTime();
    else if (!now.isValid())
        throw DbError(DbErrorCode::None, QStringLiteral("The server did not return its date and time"));
    return row;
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

void ClockEntries::forgetTypedPin()
{
    // What the screen already said of an entry that was written (the goodbye
    // before a receipt that would not print) stays in the display.
    if (!m_session.FPassword.isEmpty())
        clearPassword();
}

void ClockEntries::refuseAlreadyClockedIn(const Staff& staff)
{
    refuse(staff.firstName + u' ' + staff.lastName
            + QStringLiteral(" is already clocked in! See supervisor to make a time clock correction."),
        Refusal::Beep | Refusal::ClearPin, QStringLiteral("Staff Member %1 has already clocked in!").arg(staff.code),
        staff.code);
}

void ClockEntries::refuseRecordGone(const Staff& staff)
{
    refuse(QStringLiteral("Clock in record cannot be found"), Refusal::ClearPin, QString(), staff.code);
}

bool ClockEntries::ClockInOut(bool clockIn, bool askTips, bool isBreak, bool returnFromBreak, bool printReceipt)
{
    return runEntry([&] { return clockEntry(clockIn, askTips, isBreak, returnFromBreak, printReceipt); });
}

bool ClockEntries::identify(Staff& staff, ClockWrite& asked)
{
    const std::optional<StaffMember> found = lookupSessionStaff(m_data, m_session);
    asked.staffCode = found ? found->code : QString();
    // What became of an earlier press's entry comes before what this press
    // is told, unless this press makes it again.
    tellEarlier(&asked);
    if (!found) {
        refuse(QStringLiteral("Invalid PIN"), Refusal::Beep | Refusal::ClearPin, QString(), QString());
        return false;
    }
    staff = *found;
    if (staff.status == u"Former Employee") {
        refuse(QStringLiteral("Staff member is a Former Employee"), Refusal::Beep | Refusal::ClearPin,
            QStringLiteral("Access denied trying to do a time clock entry.  Staff Member %1 is a former employee.")
                .arg(staff.code),
            staff.code);
        return false;
    }
    LoadStaffIdentity(m_module, staff);
    return true;
}

bool ClockEntries::mayClock(const Staff& staff, Direction direction)
{
    if (!m_module.CanUserDoOperation(kTimeClockEntry) && !askManager(kTimeClockEntry)) {
        if (m_screen.closingRequested())
            return false;
        m_module.WriteAuditRecord(autAccess, QString(), QString(),
            QStringLiteral("Access denied. Manager approval required for clock %1.  Staff Member: %2")
                .arg(direction == Direction::In ? QStringLiteral("in") : QStringLiteral("out"), staff.code),
            staff.code, QString(), Money());
        m_screen.showError(QStringLiteral("Access Denied!"));
        return false;
    }
    return !m_screen.closingRequested();
}

bool ClockEntries::clockEntry(bool clockIn, bool askTips, bool isBreak, bool returnFromBreak, bool printReceipt)
{
    ClockWrite asked;
    if (clockIn) {
        asked.open.emplace().isBreak = isBreak;
        asked.open->returnFromBreak = returnFromBreak;
    } else {
        asked.close.emplace().isBreak = isBreak;
    }
    Staff staff;
    if (!identify(staff, asked))
        return false;
    if (answeredByEarlier(asked))
        return true;
    if (!mayClock(staff, clockIn ? Direction::In : Direction::Out))
        return false;

    QDateTime now;
    const OpenRow openRow = readOpenRow(staff.code, now, clockIn ? Prefetch::ClockInChecks : Prefetch::ClockOutChecks);
    const int early = entryOptions().integer(kEarlyClockIn);
    const int late = entryOptions().integer(kLateClockOut);
    ClockWrite entry;
    if (clockIn) {
        if (openRow.found) {
            refuseAlreadyClockedIn(staff);
            return false;
        }
        return prepareClockIn(staff, openRow, now, early, isBreak, returnFromBreak, entry) && write(staff, entry);
    }
    if (!openRow.found) {
        refuse(staff.firstName + u' ' + staff.lastName
                + (isBreak ? QStringLiteral(" is not on break!") : QStringLiteral(" has not clocked in!")),
            Refusal::Beep | Refusal::ClearPin, QString(), staff.code);
        return false;
    }
    return prepareClockOut(staff, openRow, now, late, askTips, isBreak, returnFromBreak, printReceipt, entry)
        && write(staff, entry);
}

// A break is a clock-out and a clock-in of the same staff member at the
// same moment. Both are checked, with their dialogs, before anything is
// written, and their rows are written together, so no failure and no other
// workstation can come between the two.
bool ClockEntries::takeBreak(BreakStep step)
{
    const bool start = step == BreakStep::Start;
    ClockWrite asked;
    asked.close.emplace().isBreak = !start;
    asked.open.emplace().isBreak = start;
    asked.open->returnFromBreak = !start;
    Staff staff;
    if (!identify(staff, asked))
        return false;
    if (answeredByEarlier(asked))
        return true;
    if (!mayClock(staff, Direction::Out))
        return false;

    QDateTime now;
    const OpenRow openRow = readOpenRow(staff.code, now, Prefetch::ClockOutChecks);
    const int early = entryOptions().integer(kEarlyClockIn);
    const int late = entryOptions().integer(kLateClockOut);
    if (!openRow.found) {
        refuse(staff.firstName + u' ' + staff.lastName
                + (start ? QStringLiteral(" has not clocked in!") : QStringLiteral(" is not on break!")),
            Refusal::Beep | Refusal::ClearPin, QString(), staff.code);
        return false;
    }
    ClockWrite entry;
    if (!prepareClockOut(staff, openRow, now, late, false, !start, false, false, entry))
        return false;

    if (!mayClock(staff, Direction::In))
        return false;
    // Any open row besides the one this break ends.
    {
        DbQuery rows(m_data, kOpenRows);
        rows.bind(staff.code).exec();
        bool another = false;
        while (!another && rows.next())
            another = rows.integer(0) != openRow.number;
        rows.finish();
        if (another) {
            refuseAlreadyClockedIn(staff);
            return false;
        }
    }
    return prepareClockIn(staff, openRow, now, early, start, !start, entry) && write(staff, entry);
}

bool ClockEntries::prepareClockIn(const Staff& staff, const OpenRow& row, const QDateTime& now, int early, bool isBreak,
    bool returnFromBreak, ClockWrite& entry)
{
    int position = 1;
    if (!staff.titles[1].isEmpty() || !staff.titles[2].isEmpty()) {
        position = askPosition(staff.code);
        if (m_screen.closingRequested())
            return false;
    }
    m_session.FCurrentBusinessDay = m_businessDay();

    // The read brought position 1's schedule; another position reads its own.
    const std::optional<Schedule> known = position == 1 ? row.schedule : std::nullopt;
    if (!isBreak && !returnFromBreak && !scheduleAllows(staff, position, now, early, Direction::In, known))
        return false;

    entry.staffCode = staff.code;
    entry.firstName = staff.firstName;
    entry.open = ClockWrite::Open { 0, now, position, m_session.FCurrentBusinessDay, isBreak, returnFromBreak };
    return true;
}

bool ClockEntries::prepareClockOut(const Staff& staff, const OpenRow& row, const QDateTime& now, int late, bool askTips,
    bool isBreak, bool returnFromBreak, bool printReceipt, ClockWrite& entry)
{
    if (!row.found) {
        refuseRecordGone(staff);
        return false;
    }
    if (row.staffCode != staff.code) {
        refuse(QStringLiteral("Clock in record for Staff %1 cannot be found").arg(staff.code),
            Refusal::Beep | Refusal::ClearPin,
            QStringLiteral("Staff Member %1 tried to clock out, but has not clocked in yet!").arg(staff.code),
            staff.code);
        return false;
    }
    const QDateTime timeIn = row.timeIn;
    const int position = row.position;

    if ((row.openOrders ? refuseOpenOrders(staff.code, *row.openOrders) : CheckOpenOrders(staff.code)) > 0) {
        clearPassword();
        return false;
    }

    if (!isBreak && !returnFromBreak && !scheduleAllows(staff, position, now, late, Direction::Out, row.schedule))
        return false;

    std::optional<Money> tips;
    if (askTips && entryOptions().boolean(kAskForTips, false)) {
        tips = askClockOutTips(staff.code);
        if (m_screen.closingRequested())
            return false;
    }

    entry.staffCode = staff.code;
    entry.firstName = staff.firstName;
    // The time worked, also across a night the clocks change.
    entry.close = ClockWrite::Close { row.number, now, db::elapsedMinutes(timeIn, now, m_data.stampZone()), tips,
        isBreak, printReceipt, timeIn, position, QString() };
    if (row.marksKept)
        entry.close->mark = newMark();
    return true;
}

ClockEntries::Closing ClockEntries::closeRow(ClockWrite::Close& close, const std::optional<ClockWrite>& committing)
{
    // The clock-in as the statement compares it: first as read, then as the
    // row holds it (on SQLite the stored text itself, whatever its form); an
    // empty one (NULL) as it is. Such a row closes with no minutes, as it
    // always has.
    const auto held = [](const QDateTime& timeIn, const QVariant& stored) {
        if (stored.isNull() && !timeIn.isValid())
            return QVariant(QMetaType::fromType<QString>());
        return stored.metaType().id() == QMetaType::QString ? stored : QVariant(db::dateTimeText(timeIn));
    };
    QVariant heldTimeIn = held(close.timeIn, QVariant());
    const bool marked = !close.mark.isEmpty();
    const QString closeRow = (marked ? kCloseRowMarked : kCloseRow).arg(m_data.dialect().nullSafeEqual());
    const db::StampZone zone = m_data.stampZone();
    for (int attempt = 0; attempt < kCloseTries; ++attempt) {
        if (db::elapsedMsecs(close.timeIn, close.timeOut, zone) < 0)
            return Closing::OutBeforeIn;
        close.minutes = db::elapsedMinutes(close.timeIn, close.timeOut, zone);
        DbQuery query(m_data, closeRow);
        query.bind(close.timeOut).bind(close.minutes);
        query.bind(close.tips.value_or(Money()));
        query.bind(close.timeOut).bind(close.number).bind(heldTimeIn).bind(close.position);
        if (marked) {
            query.bind(m_session.spentMark).bind(close.timeOut.addDays(-kMarkLeftDays));
            query.bind(close.mark).bind(close.timeOut);
        }
        try {
            query.exec();
        } catch (const DbError& error) {
            // Committing by itself, it may have been written before the link went.
            if (committing && error.outcomeUnknown()) {
                m_session.unconfirmed = *committing;
                m_session.unconfirmed->close = close;
            }
            throw;
        }
        const qint64 closed = marked ? (query.next() ? query.integer(0) : 0) : query.rowsAffected();
        if (marked) {
            query.finish();
            // Confirmed: this close's mark is needed no more.
            m_session.spentMark = closed == 1 ? close.mark : QString();
        }
        if (closed == 1)
            return Closing::Closed;

        DbQuery row(m_data, kRowAsItIs);
        row.bind(close.number).exec();
        if (!row.next() || !row.isNull(2))
            return Closing::Gone;
        if (int(row.integer(1)) != close.position)
            return Closing::Changed;
        close.timeIn = row.dateTime(0);
        heldTimeIn = held(close.timeIn, row.value(0));
    }
    return Closing::Changed;
}

ClockEntries::Closing ClockEntries::closeAlone(ClockWrite& written, const ClockWrite& entry)
{
    try {
        return closeRow(*written.close, entry);
    } catch (const DbError& error) {
        // A link the server ended while a dialog was open fails the close as
        // it goes, whether it reached the server the row tells; or the read
        // after a close that found its row changed and so wrote nothing.
        // Nothing written, it runs once more on a new link with the answers
        // given.
        if (error.code() != DbErrorCode::ConnectionLost
            || (m_session.unconfirmed && settled(*m_session.unconfirmed) != Settled::NotWritten))
            throw;
    }
    m_session.unconfirmed.reset();
    written = entry;
    // The check laid the lost close's mark: the close made again writes one
    // of its own.
    if (!written.close->mark.isEmpty())
        written.close->mark = newMark();
    return closeRow(*written.close, entry);
}

qint64 ClockEntries::openRow(const Staff& staff, const ClockWrite::Open& open)
{
    DbQuery insert(m_data, kInsertRowUnlessOpen);
    insert.bind(staff.code).bind(open.timeIn).bind(false).bind(false);
    insert.bind(open.isBreak ? QStringLiteral("B") : QStringLiteral("T")).bind(QStringLiteral("Pending")).bind(false);
    insert.bind(0).bind(open.timeIn).bind(open.timeIn).bind(open.businessDay).bind(open.position);
    insert.bind(staff.code).exec();
    return insert.next() ? insert.integer(0) : 0;
}

bool ClockEntries::write(const Staff& staff, const ClockWrite& entry)
{
    enum class Outcome { Written, Closing, AlreadyIn };
    Outcome outcome = Outcome::Written;
    Closing closing = Closing::Closed;
    // As written: the close's minutes follow the row's clock-in at the write.
    ClockWrite written = entry;
    if (written.close && !written.open) {
        // A clock-out alone is one statement naming the row and the state it
        // must still be in: atomic by itself, it needs no transaction or lock.
        m_writing = true;
        closing = closeAlone(written, entry);
        if (closing != Closing::Closed)
            outcome = Outcome::Closing;
    } else if (!written.close && m_data.dialect().writeHoldsDatabase()) {
        // A writing statement of its own takes the whole database before it
        // reads, so the insert's own check is the re-check. This engine has
        // no link whose answer could be lost: a statement that fails wrote
        // nothing.
        m_writing = true;
        if (openRow(staff, *written.open) == 0)
            outcome = Outcome::AlreadyIn;
    } else {
        // The dialogs before leave time for another workstation: check again
        // and write in one short transaction, holding the staff member's row.
        // A link lost before the commit takes the transaction with it.
        WriteTransaction tx(m_data);
        tx.holdRow(QStringLiteral("Staff"), QStringLiteral("Code"), staff.code);
        if (written.close) {
            // The row it opens tells whether the transaction was written.
            written.close->mark.clear();
            closing = closeRow(*written.close, std::nullopt);
            if (closing != Closing::Closed)
                outcome = Outcome::Closing;
        }
        if (outcome == Outcome::Written && written.open) {
            written.open->number = openRow(staff, *written.open);
            if (written.open->number == 0)
                outcome = Outcome::AlreadyIn;
        }
        if (outcome == Outcome::Written) {
            m_writing = true;
            try {
                tx.commit();
            } catch (const DbError& error) {
                // The server may have committed before the link went.
                if (error.outcomeUnknown())
                    m_session.unconfirmed = written;
                throw;
            }
        }
    }
    switch (outcome) {
    case Outcome::Closing:
        refuseClosing(staff, closing);
        return false;
    case Outcome::AlreadyIn:
        refuseAlreadyClockedIn(staff);
        return false;
    case Outcome::Written:
        break;
    }
    announce(written);
    return true;
}

void ClockEntries::refuseClosing(const Staff& staff, Closing closing)
{
    switch (closing) {
    case Closing::Closed:
        break;
    case Closing::Gone:
        // Closed by another workstation since it was found.
        refuseRecordGone(staff);
        break;
    case Closing::Changed:
        refuse(QStringLiteral("The clock in record of %1 %2 was changed at another workstation meanwhile. Please "
                              "try again.")
                   .arg(staff.firstName, staff.lastName),
            Refusal::ClearPin, QString(), staff.code);
        break;
    case Closing::OutBeforeIn:
        refuse(QStringLiteral("The clock OUT time cannot be before the clock IN time! See supervisor to make a time "
                              "clock correction."),
            Refusal::ClearPin, QString(), staff.code);
        break;
    }
}

void ClockEntries::announce(const ClockWrite& entry)
{
    if (const auto& close = entry.close) {
        clearPassword();
        if (close->isBreak) {
            m_session.FTotalBreakMinutes = int(close->minutes);
            m_screen.ShowDisplayMessage(QString());
        } else {
            m_screen.ShowDisplayMessage(QStringLiteral("Goodbye ") + entry.firstName);
        }
        if (close->printReceipt)
            PrintTimeReceipt(entry.staffCode);
    }
    if (const auto& open = entry.open) {
        clearPassword();
        if (open->isBreak) {
            m_screen.ShowDisplayMessage(
                QStringLiteral("%1 minute break for %2").arg(m_session.FBreakMinutes).arg(entry.firstName));
        } else if (open->returnFromBreak) {
            const int over = m_session.FTotalBreakMinutes - m_session.FBreakMinutes;
            if (over > 0) {
                m_screen.ShowDisplayMessage(QStringLiteral("%1 minute%2 over limit for %3")
                                                .arg(over)
                                                .arg(over == 1 ? QString() : QStringLiteral("s"), entry.firstName));
                appBeeper().beep();
            } else {
                m_screen.ShowDisplayMessage(QStringLiteral("Return from break for ") + entry.firstName);
            }
        } else {
            m_screen.ShowDisplayMessage(QStringLiteral("Hello ") + entry.firstName);
        }
    }
}

std::optional<ClockEntries::Answer> ClockEntries::givenAnswer(Answer::Question question, int operation)
{
    if (m_asked < m_answers.size() && m_answers[m_asked].question == question
        && m_answers[m_asked].operation == operation)
        return m_answers[m_asked++];
    // The entry took another road this time: what follows was asked on the old one.
    m_answers.resize(m_asked);
    return std::nullopt;
}

void ClockEntries::keepAnswer(const Answer& answer)
{
    m_answers.push_back(answer);
    ++m_asked;
    m_answered = true;
}

int ClockEntries::askPosition(const QString& code)
{
    if (const auto given = givenAnswer(Answer::Question::Position, 0))
        return given->position;
    Answer answer;
    answer.question = Answer::Question::Position;
    answer.position = m_screen.ChoosePosition(code);
    keepAnswer(answer);
    return answer.position;
}

Money ClockEntries::askClockOutTips(const QString& code)
{
    if (const auto given = givenAnswer(Answer::Question::Tips, 0))
        return given->tips;
    Answer answer;
    answer.question = Answer::Question::Tips;
    answer.tips = m_screen.AskClockOutTips(code, m_session.FCurrentBusinessDay);
    keepAnswer(answer);
    return answer.tips;
}

bool ClockEntries::askManager(int operation)
{
    if (const auto given = givenAnswer(Answer::Question::Approval, operation))
        return given->approved;
    Answer answer;
    answer.question = Answer::Question::Approval;
    answer.operation = operation;
    answer.approved = m_screen.managerApproves(operation);
    keepAnswer(answer);
    return answer.approved;
}

bool ClockEntries::scheduleAllows(const Staff& staff, int position, const QDateTime& now, int allowance,
    Direction direction, const std::optional<Schedule>& known)
{
    const bool clockIn = direction == Direction::In;
    if (allowance <= 0)
        return true;
    Schedule schedule;
    if (known)
        schedule = *known;
    else
        schedule.rows
            = OpenScheduleQuery(staff.code, position, appClock().now().date(), &schedule.start, &schedule.end);
    // Only a day with exactly one schedule row for the position is tested.
    if (schedule.rows != 1)
        return true;
    const QDateTime& start = schedule.start;
    const QDateTime& end = schedule.end;
    const db::StampZone zone = m_data.stampZone();
    const bool outside
        = clockIn ? db::elapsedMinutes(now, start, zone) > allowance : db::elapsedMinutes(end, now, zone) > allowance;
    if (!outside || m_module.CanUserDoOperation(kOutsideSchedule))
        return true;
    const bool approved = askManager(kOutsideSchedule);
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
    if (entryOptions().boolean(kWithOpenOrders, false) && entryOptions().boolean(kWithOpenDeliveries, false))
        return 0;
    const QString day = db::dateText(m_session.FCurrentBusinessDay);
    OpenOrders found;
    {
        DbQuery query(m_data, kOpenOrders);
        query.bind(code).bind(code).bind(kOpen).bind(false).bind(day);
        query.bind(code).bind(kOpen).bind(true).bind(day).exec();
        // The read is let go of before the refusals write their audit rows.
        if (query.next())
            found = OpenOrders { int(query.integer(0)), int(query.integer(1)) };
    }
    return refuseOpenOrders(code, found);
}

int ClockEntries::refuseOpenOrders(const QString& code, const OpenOrders& found)
{
    const int orders = entryOptions().boolean(kWithOpenOrders, false) ? 0 : found.orders;
    const int deliveries = entryOptions().boolean(kWithOpenDeliveries, false) ? 0 : found.deliveries;
    if (orders > 0)
        refuse(QStringLiteral("Staff %1 has open orders. \n\rAll open orders must be resolved before clocking out.")
                   .arg(code),
            Refusal::Beep, QStringLiteral("Staff Member %1 tried to clock out, but has open orders!").arg(code), code);
    if (deliveries > 0)
        refuse(QStringLiteral(
                   "Staff %1 has open delivery orders. \n\rAll open orders must be resolved before clocking out.")
                   .arg(code),
            Refusal::Beep,
            QStringLiteral("Staff Member %1 tried to clock out, but has open delivery orders!").arg(code), code);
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
    const TDataModuleMain::AppOptions options = entryOptions();
    const int report = options.integer(kReceiptTemplate);
    if (report <= 0)
        return;
    const QDateTime start = options.dateTime(kPayPeriodStart);
    const QDateTime end = options.dateTime(kPayPeriodEnd);
    TReportParam criteria;
    criteria.AddCriteria(
        QStringLiteral("Staff"), QStringLiteral("Code"), QStringLiteral("Staff Code"), ctEqual, code, false);
    if (dateTimeToDayCount(start) <= 0 || dateTimeToDayCount(end) <= 0)
        return;
    criteria.AddCriteria(QStringLiteral("Hours"), QStringLiteral("Business Day"), QStringLiteral("Business Day"),
        ctBetween, criteriaDatesText({ start.date(), end.date() }), false);
    m_screen.printReceipt(report, criteria);
}
