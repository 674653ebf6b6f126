#include "stress/StressChecker.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace
{

const QString kHoursRows
    = QStringLiteral("SELECT \"Staff Code\", \"Time In\", \"Time Out\", \"Type\" FROM \"Hours\" ORDER BY \"Number\"");

// Timestamps round to the millisecond on PostgreSQL; the window's ends are
// read on the same machine's clock.
constexpr qint64 kToleranceMs = 2;

// A time an entry wrote ("Time In" of a row it opened, "Time Out" of a row it
// closed), taken by at most one attempt. A break step closes one row and
// opens another at the same moment: such a stamp is a break step's, and
// only a break press may take it.
struct Stamp {
    QDateTime at;
    // The row's place in the table.
    std::size_t row = 0;
    bool ofBreak = false;
    bool taken = false;
    const StressAttempt* by = nullptr;
};

bool within(const StressAttempt& attempt, const QDateTime& at)
{
    return at >= attempt.begin.addMSecs(-kToleranceMs) && at <= attempt.end.addMSecs(kToleranceMs);
}

// Which stamps an attempt may take: only those of its own kind (a break
// press a break step's), or, for a confirmed press, which wrote something
// in its window, any when none of its kind is there: a clock-out and
// another press's clock-in in the same millisecond look like a break step.
enum class Kinds { Own, OwnFirst };

// Gives each attempt the earliest free stamp inside its window, attempts taken
// by the end of their windows: the largest matching of points to intervals.
// Returns the attempts that found one.
std::set<const StressAttempt*> match(
    std::vector<const StressAttempt*> attempts, std::vector<Stamp>& stamps, Kinds kinds)
{
    std::sort(attempts.begin(), attempts.end(), [](auto* a, auto* b) { return a->end < b->end; });
    std::set<const StressAttempt*> matched;
    for (const StressAttempt* attempt : attempts) {
        const auto free = [attempt](const Stamp& s) { return !s.taken && within(*attempt, s.at); };
        auto stamp
            = std::ranges::find_if(stamps, [&](const Stamp& s) { return free(s) && s.ofBreak == attempt->isBreak(); });
        if (stamp == stamps.end() && kinds == Kinds::OwnFirst)
            stamp = std::ranges::find_if(stamps, free);
        if (stamp == stamps.end())
            continue;
        stamp->taken = true;
        stamp->by = attempt;
        matched.insert(attempt);
    }
    return matched;
}

// One staff member's attempts and rows.
struct StaffLedger {
    std::vector<const StressAttempt*> attempts;
    std::vector<Stamp> opened;
    std::vector<Stamp> closed;
    // The "Type" of each row left open.
    QStringList openTypes;
};

// The openers and closers of one outcome.
struct Pressers {
    std::vector<const StressAttempt*> openers, closers;
};

void account(StaffLedger& ledger, StressChecker::Figures& figures)
{
    // Each outcome's presses, in the order they take what is left: the
    // confirmed ones first, then those that may have written, then those
    // told they failed or were refused.
    std::map<StressOutcome, Pressers> pressers;
    for (const StressAttempt* a : ledger.attempts) {
        if (a->opensRow())
            pressers[a->outcome].openers.push_back(a);
        if (a->closesRow())
            pressers[a->outcome].closers.push_back(a);
    }
    const auto markBreaks = [](std::vector<Stamp>& stamps, const std::vector<Stamp>& others) {
        for (Stamp& s : stamps)
            s.ofBreak = std::ranges::any_of(others, [&s](const Stamp& o) { return o.at == s.at && o.row != s.row; });
        std::sort(stamps.begin(), stamps.end(), [](auto& a, auto& b) { return a.at < b.at; });
    };
    markBreaks(ledger.opened, ledger.closed);
    markBreaks(ledger.closed, ledger.opened);

    // Successes first: each must find its own row and its own close.
    const Pressers& confirmed = pressers[StressOutcome::Succeeded];
    const auto opens = match(confirmed.openers, ledger.opened, Kinds::OwnFirst);
    const auto closes = match(confirmed.closers, ledger.closed, Kinds::OwnFirst);
    for (const StressAttempt* a : ledger.attempts) {
        const bool forAnother = !a->answeredFor.isEmpty() && a->answeredFor != a->staffCode;
        if (a->outcome == StressOutcome::Refused && forAnother)
            ++figures.refusedWithAnother;
        if (a->outcome != StressOutcome::Succeeded)
            continue;
        if ((a->opensRow() && !opens.contains(a)) || (a->closesRow() && !closes.contains(a)))
            ++figures.lost;
        // Another entry of the same person within the press hides this one;
        // the matching above still counts it lost.
        const auto inPress = [a](const Stamp& s) { return within(*a, s.at); };
        if (std::ranges::none_of(ledger.opened, inPress) && std::ranges::none_of(ledger.closed, inPress)) {
            ++figures.unchanged;
            if (forAnother)
                ++figures.answeredWithAnother;
        }
    }

    // What is left was written by a press whose outcome is unknown, one a
    // killed workstation never finished, one told it had failed or been
    // refused, or by nobody.
    std::set<const StressAttempt*> strayOpens, strayCloses;
    struct Stray {
        StressOutcome outcome;
        int* opens;
        int* closes;
    };
    const Stray strays[] = {
        { StressOutcome::Unknown, &figures.rowsOfUnknownOutcome, &figures.closedByUnknownOutcome },
        { StressOutcome::Pressing, &figures.rowsOfUnfinishedPresses, &figures.closedByUnfinishedPresses },
        { StressOutcome::Failed, &figures.rowsOfUnsuccessfulAttempts, &figures.closedByUnsuccessfulAttempts },
        { StressOutcome::Refused, &figures.rowsOfUnsuccessfulAttempts, &figures.closedByUnsuccessfulAttempts },
    };
    for (const Stray& stray : strays) {
        const auto opened = match(pressers[stray.outcome].openers, ledger.opened, Kinds::Own);
        *stray.opens += int(opened.size());
        strayOpens.insert(opened.begin(), opened.end());
        const auto closed = match(pressers[stray.outcome].closers, ledger.closed, Kinds::Own);
        *stray.closes += int(closed.size());
        strayCloses.insert(closed.begin(), closed.end());
    }
    for (const Stamp& s : ledger.opened)
        if (!s.taken)
            ++figures.unaccountedRows;
    for (const Stamp& s : ledger.closed)
        if (!s.taken)
            ++figures.unaccountedCloses;

    // A break step that closed one row and opened none.
    for (const StressAttempt* a : ledger.attempts) {
        if (!a->isBreak())
            continue;
        const bool closed = closes.contains(a) || strayCloses.contains(a);
        const bool opened = opens.contains(a) || strayOpens.contains(a);
        if (closed && !opened)
            ++figures.halfDoneBreaks;
    }

    if (ledger.openTypes.size() > 1) {
        ++figures.doubleOpenStaff;
        figures.doubleOpenRows += int(ledger.openTypes.size());
    }
}

using StaffState = StressChecker::StaffState;

StaffState stateAfter(StressAction action)
{
    switch (action) {
    case StressAction::In:
    case StressAction::EndBreak:
        return StaffState::ClockedIn;
    case StressAction::StartBreak:
        return StaffState::OnBreak;
    case StressAction::Out:
        break;
    }
    return StaffState::Out;
}

StaffState stateOfRows(const QStringList& openTypes)
{
    if (openTypes.isEmpty())
        return StaffState::Out;
    if (openTypes.size() > 1)
        return StaffState::TwoOpen;
    return openTypes.first() == u"B" ? StaffState::OnBreak : StaffState::ClockedIn;
}

// Compares where the rows leave the staff member with what the last
// confirmed press told them, each press in the window it was pressed in (not
// reaching back to an earlier entry it may answer with). Presses of one
// person that overlap may have written in either order, so each that no
// other began after may be the last; a later press that may have written (of
// unknown outcome, or unfinished) may stand where it leaves the person. A
// press told it failed or was refused leaves the person where they were told
// they stand.
std::optional<StressChecker::ToldOtherwise> compareState(
    const QString& code, const std::vector<const StressAttempt*>& attempts, const QStringList& openTypes)
{
    std::vector<const StressAttempt*> told;
    for (const StressAttempt* a : attempts)
        if (a->outcome == StressOutcome::Succeeded && (a->answeredFor.isEmpty() || a->answeredFor == code))
            told.push_back(a);
    if (told.empty())
        return std::nullopt;
    QDateTime lastBegin;
    for (const StressAttempt* a : told)
        lastBegin = std::max(lastBegin, a->begin);
    std::set<StaffState> agreeing;
    const StressAttempt* last = nullptr;
    QDateTime firstOfLast;
    for (const StressAttempt* a : told) {
        if (a->end < lastBegin)
            continue;
        agreeing.insert(stateAfter(a->action));
        if (!last || a->end > last->end)
            last = a;
        if (!firstOfLast.isValid() || a->begin < firstOfLast)
            firstOfLast = a->begin;
    }
    for (const StressAttempt* a : attempts)
        if ((a->outcome == StressOutcome::Unknown || a->outcome == StressOutcome::Pressing) && a->end >= firstOfLast)
            agreeing.insert(stateAfter(a->action));
    const StaffState rows = stateOfRows(openTypes);
    if (agreeing.contains(rows))
        return std::nullopt;
    return StressChecker::ToldOtherwise { code, stateAfter(last->action), rows };
}

QString stateName(StaffState state)
{
    switch (state) {
    case StaffState::Out:
        return QStringLiteral("out");
    case StaffState::ClockedIn:
        return QStringLiteral("clocked in");
    case StaffState::OnBreak:
        return QStringLiteral("on break");
    case StaffState::TwoOpen:
        break;
    }
    return QStringLiteral("two or more open rows");
}

// Each press as its workstation last logged it. A press still pressing when
// its workstation was killed may have written until the run ended.
std::vector<StressAttempt> lastWord(const std::vector<StressAttempt>& logged)
{
    std::map<std::pair<int, int>, StressAttempt> presses;
    for (const StressAttempt& a : logged)
        presses[{ a.workstation, a.sequence }] = a;
    QDateTime runEnd;
    for (const auto& [key, a] : presses)
        runEnd = std::max(runEnd, a.end);
    std::vector<StressAttempt> attempts;
    for (auto& [key, a] : presses) {
        if (a.outcome == StressOutcome::Pressing)
            a.end = runEnd;
        attempts.push_back(a);
    }
    return attempts;
}

// The windows in which each press's entry may have been written. A press
// that repeats its workstation's previous one of unknown outcome (the same
// staff member's same step) is answered with that one's entry when it was
// recorded: its window reaches back to take it.
std::vector<StressAttempt> entryWindows(std::vector<StressAttempt> attempts)
{
    for (std::size_t i = 1; i < attempts.size(); ++i) {
        const StressAttempt& previous = attempts[i - 1];
        StressAttempt& a = attempts[i];
        if (previous.workstation == a.workstation && previous.sequence + 1 == a.sequence
            && previous.outcome == StressOutcome::Unknown && a.outcome == StressOutcome::Succeeded
            && previous.staffCode == a.staffCode && previous.action == a.action)
            a.begin = previous.begin;
    }
    return attempts;
}

// Names and codes of the staff, so that one message counts once whoever it was for.
const QRegularExpression kStaffName(QStringLiteral("\\bS(taff)?\\d+( Stress)?\\b"));

// The most frequent messages of an outcome, most frequent first.
QStringList topMessages(const std::vector<StressAttempt>& attempts, StressOutcome outcome, int count)
{
    QMap<QString, int> tally;
    for (const StressAttempt& a : attempts)
        if (a.outcome == outcome)
            ++tally[a.message.left(100).replace(kStaffName, QStringLiteral("<staff>"))];
    std::vector<std::pair<int, QString>> sorted;
    for (auto it = tally.cbegin(); it != tally.cend(); ++it)
        sorted.emplace_back(it.value(), it.key());
    std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.first > b.first; });
    QStringList lines;
    for (int i = 0; i < int(sorted.size()) && i < count; ++i)
        lines << QStringLiteral("    %1 x %2").arg(sorted[i].first, 6).arg(sorted[i].second);
    return lines;
}

} // namespace

StressChecker::StressChecker(const Database& data, const QString& logFolder)
{
    std::vector<StressAttempt> logged;
    const QDir folder(logFolder);
    for (const QString& name : folder.entryList({ QStringLiteral("*.log") }, QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        while (!file.atEnd()) {
            QString line = QString::fromUtf8(file.readLine());
            if (line.endsWith(u'\n'))
                line.chop(1);
            if (auto attempt = StressAttempt::fromLine(line))
                logged.push_back(*attempt);
        }
    }
    m_attempts = lastWord(logged);
    DbQuery rows(data, kHoursRows);
    rows.exec();
    while (rows.next())
        m_rows.push_back({ rows.text(0), rows.dateTime(1), rows.dateTime(2), rows.text(3) });
}

StressChecker::StressChecker(std::vector<StressAttempt> attempts, std::vector<HoursRow> rows)
    : m_attempts(lastWord(attempts)), m_rows(std::move(rows))
{
}

StressChecker::Figures StressChecker::figures() const
{
    const std::vector<StressAttempt> attempts = entryWindows(m_attempts);
    std::map<QString, StaffLedger> ledgers;
    for (const StressAttempt& a : attempts)
        ledgers[a.staffCode].attempts.push_back(&a);
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const HoursRow& row = m_rows[i];
        StaffLedger& ledger = ledgers[row.staffCode];
        ledger.opened.push_back({ row.timeIn, i });
        if (row.timeOut.isValid())
            ledger.closed.push_back({ row.timeOut, i });
        else
            ledger.openTypes << row.type;
    }
    std::map<QString, std::vector<const StressAttempt*>> pressed;
    for (const StressAttempt& a : m_attempts)
        pressed[a.staffCode].push_back(&a);
    Figures figures;
    for (auto& [code, ledger] : ledgers) {
        account(ledger, figures);
        if (auto otherwise = compareState(code, pressed[code], ledger.openTypes))
            figures.toldOtherwise.push_back(*otherwise);
    }
    return figures;
}

void StressChecker::print(QTextStream& out, const QDateTime& serverBack) const
{
    int outcomes[5] = {};
    for (const StressAttempt& a : m_attempts)
        ++outcomes[int(a.outcome)];
    const Figures figures = this->figures();

    out << "entries attempted:  " << m_attempts.size() << "\n";
    out << "  confirmed:        " << outcomes[int(StressOutcome::Succeeded)] << "  (logged as succeeded)\n";
    out << "  refused:          " << outcomes[int(StressOutcome::Refused)] << "\n";
    for (const QString& line : topMessages(m_attempts, StressOutcome::Refused, 3))
        out << line << "\n";
    out << "  failed:           " << outcomes[int(StressOutcome::Failed)] << "\n";
    for (const QString& line : topMessages(m_attempts, StressOutcome::Failed, 3))
        out << line << "\n";
    out << "  unknown outcome:  " << outcomes[int(StressOutcome::Unknown)]
        << "  (told the entry may have been recorded)\n";
    for (const QString& line : topMessages(m_attempts, StressOutcome::Unknown, 3))
        out << line << "\n";
    out << "  unfinished:       " << outcomes[int(StressOutcome::Pressing)] << "  (its workstation was killed)\n";
    const auto longest = std::ranges::max_element(m_attempts, {},
        [](const StressAttempt& a) { return a.outcome == StressOutcome::Pressing ? -1 : a.begin.msecsTo(a.end); });
    if (longest != m_attempts.end())
        out << "longest press:      "
            << QStringLiteral("%1 s").arg(double(longest->begin.msecsTo(longest->end)) / 1000.0, 0, 'f', 3)
            << "  (workstation " << longest->workstation << ", press " << longest->sequence << ", "
            << stressActionName(longest->action) << ", " << longest->message.left(100) << ")\n";
    out << "lost:               " << figures.lost << "  (confirmed entries the database does not hold)\n";
    out << "doubled:            " << figures.rowsOfUnsuccessfulAttempts << " opened, "
        << figures.closedByUnsuccessfulAttempts
        << " closed  (rows written by presses told they failed or were refused)\n";
    out << "of unknown outcome: " << figures.rowsOfUnknownOutcome << " opened, " << figures.closedByUnknownOutcome
        << " closed  (rows written by presses told the entry may have been recorded)\n";
    out << "of killed presses:  " << figures.rowsOfUnfinishedPresses << " opened, " << figures.closedByUnfinishedPresses
        << " closed  (rows written by presses their workstation never finished)\n";
    out << "unaccounted rows:   " << figures.unaccountedRows << "  (rows no press accounts for)\n";
    out << "no change in press: " << figures.unchanged
        << "  (confirmed entries whose staff member's rows show no change within the press)\n";
    out << "  answered with another press's entry: " << figures.answeredWithAnother
        << "  (the screen greeted another staff member)\n";
    out << "  answered with nothing:               " << figures.unchanged - figures.answeredWithAnother
        << "  (the screen greeted its own)\n";
    out << "refused with another press's entry:   " << figures.refusedWithAnother
        << "  (the one answer was another staff member's entry, not recorded)\n";
    out << "stray closes:       " << figures.unaccountedCloses << "  (a \"Time Out\" no entry accounts for)\n";
    out << "double-open rows:   " << figures.doubleOpenRows << "  (" << figures.doubleOpenStaff
        << " staff members with two or more open rows)\n";
    out << "half-done breaks:   " << figures.halfDoneBreaks << "  (a row closed by a break step, none opened)\n";
    out << "told otherwise:     " << figures.toldOtherwise.size()
        << "  (staff whose rows at the end say other than the last confirmed press told them)\n";
    for (const ToldOtherwise& staff : figures.toldOtherwise)
        out << "  " << staff.staffCode << ": told " << stateName(staff.told) << ", the rows say "
            << stateName(staff.rows) << "\n";
    if (!serverBack.isValid())
        return;

    out << "first success after the server came back (" << serverBack.toString(QStringLiteral("HH:mm:ss.zzz"))
        << "):\n";
    std::map<int, std::optional<qint64>> recovery;
    for (const StressAttempt& a : m_attempts) {
        auto& first = recovery[a.workstation];
        if (a.outcome == StressOutcome::Succeeded && a.end >= serverBack) {
            const qint64 ms = serverBack.msecsTo(a.end);
            if (!first || ms < *first)
                first = ms;
        }
    }
    for (const auto& [workstation, ms] : recovery)
        out << "  workstation " << workstation << ": "
            << (ms ? QStringLiteral("%1 s").arg(double(*ms) / 1000.0, 0, 'f', 3) : QStringLiteral("never")) << "\n";
}
