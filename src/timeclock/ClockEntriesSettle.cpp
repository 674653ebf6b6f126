// The settling of entries whose answer was lost: what the database holds of
// them, and what is told of it.

#include "timeclock/ClockEntries.h"

#include "db/Clock.h"
#include "timeclock/UnconfirmedEntry.h"

#include <utility>

namespace
{

// Whether a mark is there.
const QString kMarkWritten = QStringLiteral("SELECT COUNT(*) FROM \"ClockEntryMark\" WHERE \"Token\" = ?");
// The mark of a clock-out that did not write it, laid by its check, and the
// check's note beside it (kCheckNote): one statement, both rows or neither.
const QString kLayMark
    = QStringLiteral("INSERT INTO \"ClockEntryMark\" (\"Token\", \"Date Created\") VALUES (?, ?), (?, ?)");
// What the note's token adds to the mark's.
const QString kCheckNote = QStringLiteral("!");
// Whether an unconfirmed entry's new row is there: by its key alone, as
// another workstation may have corrected its times since.
const QString kRowExists = QStringLiteral("SELECT COUNT(*) FROM \"Hours\" WHERE \"Number\" = ? AND \"Staff Code\" = ?");
// The clock-out the closed row holds: an unconfirmed close is the one that
// closed it only when it is the close's own.
const QString kRowTimeOut = QStringLiteral("SELECT \"Time Out\" FROM \"Hours\" WHERE \"Number\" = ?");
// The staff member's latest row: whether a recorded entry is still where
// the staff member stands.
const QString kLatestRow = QStringLiteral(
    "SELECT \"Number\", \"Time Out\" FROM \"Hours\" WHERE \"Staff Code\" = ? ORDER BY \"Number\" DESC LIMIT 1");

// The same staff member's same step: the rows it closes and opens are of the
// same kinds.
bool sameStep(const ClockWrite& a, const ClockWrite& b)
{
    const auto closes = [](const ClockWrite& w) { return w.close ? std::optional(w.close->isBreak) : std::nullopt; };
    const auto opens = [](const ClockWrite& w) {
        return w.open ? std::optional(std::pair(w.open->isBreak, w.open->returnFromBreak)) : std::nullopt;
    };
    return a.staffCode == b.staffCode && closes(a) == closes(b) && opens(a) == opens(b);
}

} // namespace

QString ClockEntries::entryName(const ClockWrite& entry)
{
    if (entry.open && entry.close)
        return entry.open->isBreak ? QStringLiteral("start of break") : QStringLiteral("end of break");
    return entry.close ? QStringLiteral("clock out") : QStringLiteral("clock in");
}

void ClockEntries::keepUnconfirmed()
{
    if (m_session.keptEntries)
        m_session.keptEntries->keep(m_session.unconfirmed, m_data.identity());
}

void ClockEntries::claimUnconfirmed()
{
    if (!m_session.unconfirmed && m_session.keptEntries)
        m_session.unconfirmed = m_session.keptEntries->claim(m_data.identity());
}

ClockEntries::Settled ClockEntries::settled(const ClockWrite& entry)
{
    // One transaction wrote every row of the entry, so each row tells the same.
    if (const auto& open = entry.open) {
        // Read under the lock its write took on the staff member: the
        // transaction the press gave up on may still be open on a server
        // that stopped, and commit once it goes on. Its end is waited for.
        WriteTransaction held(m_data);
        held.holdRow(QStringLiteral("Staff"), QStringLiteral("Code"), entry.staffCode);
        DbQuery row(m_data, kRowExists);
        row.bind(open->number).bind(entry.staffCode).exec();
        if (row.next() && row.integer(0) > 0)
            return Settled::Written;
        if (!entry.close)
            return Settled::NotWritten;
    }
    // A clock-out alone is told by its mark, which no other entry writes;
    // one kept over a stop longer than marks are kept is checked as where
    // none were (a day's margin for the workstation's clock).
    bool marked = !entry.close->mark.isEmpty() && entry.close->timeOut.daysTo(appClock().now()) < kMarkLeftDays - 1;
    if (marked) {
        // Where the clock-out did not write its mark, the check lays it: a
        // clock-out still on its way to a server that stopped then fails on
        // it when it arrives, and is never written after it was told not to
        // be. The check's note tells such a mark from the clock-out's own
        // when the answer to the check was lost.
        const QString note = entry.close->mark + kCheckNote;
        try {
            try {
                DbQuery lay(m_data, kLayMark);
                lay.bind(entry.close->mark).bind(entry.close->timeOut).bind(note).bind(entry.close->timeOut).exec();
            } catch (const DbError& error) {
                if (error.code() != DbErrorCode::DuplicateKey)
                    throw;
                DbQuery laid(m_data, kMarkWritten);
                laid.bind(note).exec();
                if (!laid.next() || laid.integer(0) == 0)
                    return Settled::Written;
            }
        } catch (const DbError& error) {
            // The marks gone since (the entry kept over a restart that found
            // the database set up anew): checked as where none were kept.
            if (error.serverUnreachable())
                throw;
            marked = false;
        }
    }
    DbQuery row(m_data, kRowTimeOut);
    row.bind(entry.close->number).exec();
    const QDateTime timeOut = row.next() ? row.dateTime(0) : QDateTime();
    if (!timeOut.isValid())
        return Settled::NotWritten;
    if (marked)
        return Settled::ClosedElsewhere;
    // A database set up before marks were kept: the clock-out, its minutes
    // and its tips went in one statement, so a row closed at any other
    // moment was closed by another entry. One closed at the same moment
    // cannot be told apart.
    if (!entry.open && timeOut == entry.close->timeOut)
        return Settled::Written;
    return Settled::ClosedElsewhere;
}

bool ClockEntries::answeredByEarlier(const ClockWrite& asked)
{
    const std::optional<ClockWrite> earlier = std::exchange(m_recordedEarlier, std::nullopt);
    if (!earlier || !sameStep(*earlier, asked))
        return false;
    announce(*earlier);
    return true;
}

bool ClockEntries::settleUnconfirmed(Settling settling)
{
    const ClockWrite entry = *m_session.unconfirmed;
    Settled outcome = Settled::NotWritten;
    try {
        outcome = settled(entry);
    } catch (const DbError& error) {
        // Its own transaction still holds the staff member past the wait
        // for a lock: the server has not ended it yet. An earlier press's
        // entry waits for a later press, and this one goes on.
        if (settling == Settling::ThisPress || error.code() != DbErrorCode::RecordLocked)
            throw;
        return false;
    }
    // Read before the entry is let go, so that a server lost meanwhile leaves
    // it to be checked again.
    const bool stands = settling == Settling::EarlierPress && outcome == Settled::Written && stillStands(entry);
    m_session.unconfirmed.reset();
    keepUnconfirmed();
    if (outcome == Settled::Written && entry.close && !entry.close->mark.isEmpty())
        m_session.spentMark = entry.close->mark;
    const bool written = outcome == Settled::Written;
    const QString what = entryName(entry);
    QString notRecorded;
    if (outcome == Settled::ClosedElsewhere) {
        notRecorded = QStringLiteral("The %1 for %2 was not recorded.\nThe clock in record was closed at another "
                                     "workstation meanwhile.")
                          .arg(what, entry.firstName);
        if (entry.close->tips.value_or(Money()) != Money())
            notRecorded += QStringLiteral(" The tips entered must be recorded again.");
    } else {
        notRecorded = QStringLiteral("The %1 for %2 was not recorded. Please try again.").arg(what, entry.firstName);
    }
    if (settling == Settling::ThisPress) {
        if (written)
            announce(entry);
        else
            refuse(notRecorded, Refusal::ClearPin, QString(), entry.staffCode);
        return written;
    }
    // Whoever presses now may not be the one who made it: a line on the
    // earlier entry, and their own press goes on. A retry of the entry is
    // answered with it only while it is still where the staff member stands:
    // another workstation may have moved them on since.
    if (written) {
        if (stands)
            m_recordedEarlier = entry;
        m_screen.showInformation(QStringLiteral("The %1 for %2 was recorded.").arg(what, entry.firstName));
    } else if (outcome == Settled::NotWritten) {
        // Told once this press's staff member is known: their retry makes it
        // and tells its own outcome.
        m_untoldEarlier = std::pair(entry, notRecorded);
    } else {
        m_screen.showError(notRecorded);
    }
    return written;
}

bool ClockEntries::stillStands(const ClockWrite& entry)
{
    const qint64 number = entry.open ? entry.open->number : entry.close->number;
    DbQuery latest(m_data, kLatestRow);
    latest.bind(entry.staffCode).exec();
    if (!latest.next() || latest.integer(0) != number)
        return false;
    // The row it opened still open, the row it closed still closed.
    return latest.isNull(1) == entry.open.has_value();
}

void ClockEntries::tellEarlier(const ClockWrite* asked)
{
    const auto untold = std::exchange(m_untoldEarlier, std::nullopt);
    if (untold && !(asked && sameStep(untold->first, *asked)))
        m_screen.showError(untold->second);
}
