#pragma once

#include "db/Database.h"
#include "format/Money.h"
#include "reports/ReportParam.h"
#include "timeclock/ClockSession.h"
#include "timeclock/StaffLookup.h"

#include "data/dmCVNMain.h"

#include <QDate>
#include <QFlags>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// What the clock entries ask of the main screen: its display and the dialogs
// it opens. The PIN, the business day and the break length are the session's.
class ClockScreen
{
public:
    virtual ~ClockScreen() = default;
    virtual void ShowDisplayMessage(const QString& text) = 0;
    // The display shows the session's PIN, masked, and the entry buttons
    // follow it.
    virtual void showPassword() = 0;
    // The screen is closing: nothing more may be written.
    virtual bool closingRequested() const = 0;
    // The large error message.
    virtual void showError(const QString& text) = 0;
    // The large information message.
    virtual void showInformation(const QString& text) = 0;
    // A manager's approval of the operation in the staff member's place.
    virtual bool managerApproves(int nOperation) = 0;
    // The position (1 to 3) the staff member works under.
    virtual int ChoosePosition(const QString& sCode) = 0;
    virtual Money AskClockOutTips(const QString& sCode, const QDate& businessDay) = 0;
    // Prints the report on the workstation's receipt printer with the criteria.
    virtual void printReceipt(int nReportID, const TReportParam& criteria) = 0;
};

// What a refused entry does besides showing its error.
enum class Refusal {
    Beep = 0x1,
    // The PIN is wiped so that the next staff member starts afresh.
    ClearPin = 0x2,
};
Q_DECLARE_FLAGS(Refusals, Refusal)
Q_DECLARE_OPERATORS_FOR_FLAGS(Refusals)

// Where a clock-in reads the restaurant's current business day.
using BusinessDaySource = std::function<QDate()>;

// What staff are told while the database server is away, whatever found it so.
inline const QString kServerUnreachable
    = QStringLiteral("The database server cannot be reached. Try again in a moment.");

// The engine behind In, Out, Start Break and End Break: identifies the staff
// member, applies the status, permission, schedule and open-order rules, and
// writes the shift and break rows of the Hours table.
class ClockEntries
{
public:
    // data is the connection the entries write through: the data module's own
    // on a workstation, a second one where tests stand for another workstation.
    // Each clock-in reads the business day from businessDay into the session.
    ClockEntries(ClockScreen& screen, ClockSession& session, TDataModuleMain& module, const Database& data,
        BusinessDaySource businessDay);

    bool ClockInOut(bool clockIn, bool askTips, bool isBreak, bool returnFromBreak, bool printReceipt);
    // What the screen's In, Out, Start Break and End Break buttons do.
    void clockIn();
    void clockOut();
    void startBreak();
    void endBreak();

    int CheckOpenOrders(const QString& code);
    // Rows of the staff member's schedule for the position and day.
    int OpenScheduleQuery(const QString& code, int position, const QDate& day, QDateTime* start, QDateTime* end);
    void PrintTimeReceipt(const QString& code);

private:
    using Staff = StaffMember;
    // The staff member's first open row, as a clock-out reads it.
    // The staff member's open orders as server and as driver.
    struct OpenOrders {
        int orders = 0;
        int deliveries = 0;
    };
    // The schedule rows of a position and day; the first one's times.
    struct Schedule {
        int rows = 0;
        QDateTime start;
        QDateTime end;
    };
    struct OpenRow {
        bool found = false;
        qint64 number = 0;
        QString staffCode;
        QDateTime timeIn;
        int position = 0;
        // The database keeps the marks of closes (read for a clock-out).
        bool marksKept = false;
        // What a clock-out checks, read with the row when asked for.
        std::optional<OpenOrders> openOrders;
        std::optional<Schedule> schedule;
    };
    // What the open-row read brings along: a clock-in the schedule of
    // position 1 (the position of a staff member with one title), a
    // clock-out its open orders and the schedule of its row's position.
    enum class Prefetch { ClockInChecks, ClockOutChecks };
    enum class Direction { In, Out };
    // Which of its rows a break entry ends and which it starts.
    enum class BreakStep { Start, End };
    // Runs an entry to its end: an entry left unconfirmed by a lost server is
    // settled first, a connection the server ended while it lay idle is
    // opened again, the server being away is said plainly, and the PIN is
    // cleared whatever the entry lets out.
    bool runEntry(const std::function<bool()>& entry);
    bool clockEntry(bool clockIn, bool askTips, bool isBreak, bool returnFromBreak, bool printReceipt);
    bool takeBreak(BreakStep step);
    // Finds the staff member by the PIN or the fingerprint's code, with the
    // refusals of an unknown PIN and a former employee.
    // asked is the step pressed, which gets the staff member's code.
    bool identify(Staff& staff, ClockWrite& asked);
    // Permission 74 or a manager's approval for the direction.
    bool mayClock(const Staff& staff, Direction direction);
    // The open row and, with it, the server's time and the entry's options;
    // for a clock-out also its open orders and its position's schedule, so
    // that the checks cost no round trips of their own.
    OpenRow readOpenRow(const QString& code, QDateTime& now, Prefetch prefetch);
    // The refusals of CheckOpenOrders for counts already read; the orders
    // that stop the clock-out.
    int refuseOpenOrders(const QString& code, const OpenOrders& found);
    // Everything before the write of a clock-in (position, business day,
    // schedule) and of a clock-out (its row, open orders, schedule, tips);
    // false when the entry stops there.
    bool prepareClockIn(const Staff& staff, const OpenRow& row, const QDateTime& now, int early, bool isBreak,
        bool returnFromBreak, ClockWrite& entry);
    bool prepareClockOut(const Staff& staff, const OpenRow& row, const QDateTime& now, int late, bool askTips,
        bool isBreak, bool returnFromBreak, bool printReceipt, ClockWrite& entry);
    // What became of the close of the open row.
    enum class Closing {
        Closed,
        // Closed or deleted by another workstation first.
        Gone,
        // Moved to another position meanwhile (the checks were made for the
        // old one), or corrected again before every try.
        Changed,
        // Its clock-in now lies after the clock-out.
        OutBeforeIn,
    };
    // Closes the open row with the minutes from its clock-in as the row holds
    // it at the write, which close then carries. committing: the entry that
    // this statement commits on its own, left unconfirmed when the server
    // goes meanwhile.
    Closing closeRow(ClockWrite::Close& close, const std::optional<ClockWrite>& committing);
    // What this press's dialogs answered, in the order asked: an entry run
    // again after its link was lost asks none of them twice.
    struct Answer {
        enum class Question { Position, Tips, Approval };
        Question question = Question::Position;
        // The operation a manager approved or not.
        int operation = 0;
        int position = 1;
        Money tips;
        bool approved = false;
    };
    // The answer given on an earlier run to the question asked now, if any.
    std::optional<Answer> givenAnswer(Answer::Question question, int operation);
    void keepAnswer(const Answer& answer);
    // The screen's dialogs, each asked once per press.
    int askPosition(const QString& code);
    Money askClockOutTips(const QString& code);
    bool askManager(int operation);
    // The close of a clock-out alone, which commits by itself: run once more
    // when its link was lost and the row shows it was not written.
    Closing closeAlone(ClockWrite& written, const ClockWrite& entry);
    // Writes the row unless the staff member has one open; the new row's
    // number, 0 when none was written.
    qint64 openRow(const Staff& staff, const ClockWrite::Open& open);
    // Checks again and writes the entry's rows in one transaction, then tells.
    bool write(const Staff& staff, const ClockWrite& entry);
    // What a written entry shows, beeps and prints.
    void announce(const ClockWrite& entry);
    // Outside the schedule by more than the allowance needs permission 73 or
    // a manager; false when the entry must stop (refused, or the screen closing).
    bool scheduleAllows(const Staff& staff, int position, const QDateTime& now, int allowance, Direction direction,
        const std::optional<Schedule>& known);
    // Shows the error; an audit row is written when auditComment is given.
    void refuse(const QString& text, Refusals how, const QString& auditComment, const QString& code);
    void refuseAlreadyClockedIn(const Staff& staff);
    void refuseRecordGone(const Staff& staff);
    // The refusal of a close that did not come to Closed.
    void refuseClosing(const Staff& staff, Closing closing);
    // Empties the session's PIN and the display's mask.
    void clearPassword();
    // Clears the PIN after an error, while one is typed.
    void forgetTypedPin();
    // The options an entry reads, read together when it first needs one and
    // kept until it ends.
    TDataModuleMain::AppOptions entryOptions();

    // The settling of entries whose answer was lost (ClockEntriesSettle.cpp).
    // What the user calls the entry.
    static QString entryName(const ClockWrite& entry);
    // How long a clock-out's mark is kept, in days: longer than an entry
    // ever waits to be checked.
    static constexpr int kMarkLeftDays = 92;
    // The session's unconfirmed entry into its file, or the file removed.
    void keepUnconfirmed();
    // Unless the session has one, an entry on this database that a program
    // which ended left to be checked (this one, before it was started again).
    void claimUnconfirmed();
    // Whose entry an unconfirmed one is: the press that lost its answer, or
    // an earlier one, made perhaps by someone else.
    enum class Settling { ThisPress, EarlierPress };
    // Finds out from the database whether the unconfirmed entry was written
    // and tells which; true when it was.
    bool settleUnconfirmed(Settling settling);
    // A press that repeats the entry an earlier press left unconfirmed and
    // the check found recorded (the same staff member's same step) is
    // answered with that entry instead of making it twice; true when it was.
    bool answeredByEarlier(const ClockWrite& asked);
    // What the database holds of an unconfirmed entry: its rows, none, or
    // the row it was to close closed by another entry.
    enum class Settled { Written, NotWritten, ClosedElsewhere };
    Settled settled(const ClockWrite& entry);
    // A recorded entry is still the staff member's latest state: the row it
    // opened is their latest and open, the row it closed their latest and
    // closed.
    bool stillStands(const ClockWrite& entry);
    // Shows what the earlier press's entry not recorded is, unless asked is
    // its retry by the same staff member.
    void tellEarlier(const ClockWrite* asked);

    ClockScreen& m_screen;
    ClockSession& m_session;
    TDataModuleMain& m_module;
    Database m_data;
    BusinessDaySource m_businessDay;
    bool m_inEntry = false;
    // The entry has sent what commits it: it is not run again.
    bool m_writing = false;
    std::vector<Answer> m_answers;
    // How many of them this run has asked; whether it was given a new one.
    std::size_t m_asked = 0;
    bool m_answered = false;
    std::optional<TDataModuleMain::AppOptions> m_options;
    // The earlier press's entry this press found recorded, until this
    // press's own step is known.
    std::optional<ClockWrite> m_recordedEarlier;
    // The earlier press's entry found not recorded, with what is said of it,
    // until this press's own step is known.
    std::optional<std::pair<ClockWrite, QString>> m_untoldEarlier;
};
