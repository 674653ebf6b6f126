#include "stress/StressChecker.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <set>

namespace
{

const QString kHoursRows
    = QStringLiteral("SELECT \"Staff Code\", \"Time In\", \"Time Out\" FROM \"Hours\" ORDER BY \"Number\"");

// Timestamps round to the millisecond on PostgreSQL; the window's ends are
// read on the same machine's clock.
constexpr qint64 kToleranceMs = 2;

// A time an entry wrote ("Time In" of a row it opened, "Time Out" of a row it
// closed), taken by at most one attempt.
struct Stamp {
    QDateTime at;
    bool taken = false;
    const StressAttempt* by = nullptr;
};

bool within(const StressAttempt& attempt, const QDateTime& at)
{
    return at >= attempt.begin.addMSecs(-kToleranceMs) && at <= attempt.end.addMSecs(kToleranceMs);
}

// Gives each attempt the earliest free stamp inside its window, attempts taken
// by the end of their windows: the largest matching of points to intervals.
// Returns the attempts that found one.
std::set<const StressAttempt*> match(std::vector<const StressAttempt*> attempts, std::vector<Stamp>& stamps)
{
    std::sort(attempts.begin(), attempts.end(), [](auto* a, auto* b) { return a->end < b->end; });
    std::set<const StressAttempt*> matched;
    for (const StressAttempt* attempt : attempts) {
        for (Stamp& stamp : stamps) {
            if (!stamp.taken && within(*attempt, stamp.at)) {
                stamp.taken = true;
                stamp.by = attempt;
                matched.insert(attempt);
                break;
            }
        }
    }
    return matched;
}

// One staff member's attempts and rows.
struct StaffLedger {
    std::vector<const StressAttempt*> attempts;
    std::vector<Stamp> opened;
    std::vector<Stamp> closed;
    int openRows = 0;
};

void account(StaffLedger& ledger, StressChecker::Figures& figures)
{
    std::vector<const StressAttempt*> openers, closers, otherOpeners, otherClosers;
    for (const StressAttempt* a : ledger.attempts) {
        const bool ok = a->outcome == StressOutcome::Succeeded;
        if (a->opensRow())
            (ok ? openers : otherOpeners).push_back(a);
        if (a->closesRow())
            (ok ? closers : otherClosers).push_back(a);
    }
    std::sort(ledger.opened.begin(), ledger.opened.end(), [](auto& a, auto& b) { return a.at < b.at; });
    std::sort(ledger.closed.begin(), ledger.closed.end(), [](auto& a, auto& b) { return a.at < b.at; });

    // Successes first: each must find its own row and its own close.
    const auto opens = match(openers, ledger.opened);
    const auto closes = match(closers, ledger.closed);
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

    // What is left was written by an attempt the workstation was told had
    // failed or been refused, or by nobody.
    const auto strayOpens = match(otherOpeners, ledger.opened);
    const auto strayCloses = match(otherClosers, ledger.closed);
    for (const Stamp& s : ledger.opened)
        if (!s.by || s.by->outcome != StressOutcome::Succeeded)
            ++figures.unaccountedRows;
    figures.rowsOfUnsuccessfulAttempts += int(strayOpens.size());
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

    if (ledger.openRows > 1) {
        ++figures.doubleOpenStaff;
        figures.doubleOpenRows += ledger.openRows;
    }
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
                m_attempts.push_back(*attempt);
        }
    }
    DbQuery rows(data, kHoursRows);
    rows.exec();
    while (rows.next())
        m_rows.push_back({ rows.text(0), rows.dateTime(1), rows.dateTime(2) });
}

StressChecker::StressChecker(std::vector<StressAttempt> attempts, std::vector<HoursRow> rows)
    : m_attempts(std::move(attempts)), m_rows(std::move(rows))
{
}

StressChecker::Figures StressChecker::figures() const
{
    std::map<QString, StaffLedger> ledgers;
    for (const StressAttempt& a : m_attempts)
        ledgers[a.staffCode].attempts.push_back(&a);
    for (const HoursRow& row : m_rows) {
        StaffLedger& ledger = ledgers[row.staffCode];
        ledger.opened.push_back({ row.timeIn });
        if (row.timeOut.isValid())
            ledger.closed.push_back({ row.timeOut });
        else
            ++ledger.openRows;
    }
    Figures figures;
    for (auto& [code, ledger] : ledgers)
        account(ledger, figures);
    return figures;
}

void StressChecker::print(QTextStream& out, const QDateTime& serverBack) const
{
    int outcomes[3] = {};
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
    out << "lost:               " << figures.lost << "  (confirmed entries the database does not hold)\n";
    out << "doubled:            " << figures.unaccountedRows << "  (rows no confirmed entry accounts for; "
        << figures.rowsOfUnsuccessfulAttempts << " of them written by an entry reported failed or refused)\n";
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
