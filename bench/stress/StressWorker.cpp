#include "stress/StressWorker.h"

#include "db/WorkstationClock.h"
#include "stress/StressRestaurant.h"
#include "support/RecordingScreen.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

namespace
{

// A failing server answers at once; a short pause keeps the log to what a
// person pressing again would produce.
constexpr int kPauseAfterFailureMs = 100;

// The time an entry stamps, which tells one entry from another.
QDateTime stampOf(const ClockWrite& entry)
{
    return entry.open ? entry.open->timeIn : entry.close->timeOut;
}

} // namespace

StressWorker::StressWorker(
    int workstation, ClockEntries& entries, ClockSession& session, RecordingScreen& screen, QFile& log)
    : m_workstation(workstation), m_entries(entries), m_session(session), m_screen(screen), m_log(log)
{
}

int StressWorker::run(int seconds, int firstAfter)
{
    m_sequence = firstAfter;
    QElapsedTimer elapsed;
    elapsed.start();
    QRandomGenerator random = QRandomGenerator::securelySeeded();
    setAppMessages(this);
    while (elapsed.elapsed() < seconds * 1000LL) {
        const auto action = StressAction(random.bounded(4));
        const StressAttempt attempt = press(action, random.bounded(StressRestaurant::kStaffCount));
        log(attempt);
        if (attempt.outcome == StressOutcome::Failed)
            QThread::msleep(kPauseAfterFailureMs);
    }
    setAppMessages(nullptr);
    return m_sequence;
}

void StressWorker::log(const StressAttempt& attempt)
{
    // Flushed line by line so a worker stopped midway leaves whole lines.
    m_log.write((attempt.toLine() + u'\n').toUtf8());
    m_log.flush();
}

QMessageBox::StandardButton StressWorker::show(MessageType, const QString& text, QMessageBox::StandardButtons)
{
    m_shown << text;
    return QMessageBox::Ok;
}

StressAttempt StressWorker::press(StressAction action, int staff)
{
    StressAttempt attempt;
    attempt.workstation = m_workstation;
    attempt.sequence = ++m_sequence;
    attempt.action = action;
    attempt.staffCode = StressRestaurant::staffCode(staff);
    m_screen.display.clear();
    m_screen.errors.clear();
    m_screen.information.clear();
    m_screen.receipts.clear();
    m_shown.clear();
    m_session.FPassword = StressRestaurant::pin(staff);
    const std::optional<ClockWrite> unsettledBefore = m_session.unconfirmed;
    attempt.begin = workstationClock().now();
    attempt.end = attempt.begin;
    attempt.outcome = StressOutcome::Pressing;
    log(attempt);
    try {
        switch (action) {
        case StressAction::In:
            m_entries.clockIn();
            break;
        case StressAction::Out:
            m_entries.clockOut();
            break;
        case StressAction::StartBreak:
            m_entries.startBreak();
            break;
        case StressAction::EndBreak:
            m_entries.endBreak();
            break;
        }
        // Every refusal on the road shows its error; an entry that shows none
        // was written. A line on an earlier press's entry may stand beside
        // this one's greeting, which still says it was written.
        const QStringList greeted = StressRestaurant::codesNamedIn(m_screen.display);
        attempt.outcome = m_screen.errors.isEmpty() || greeted == QStringList { attempt.staffCode }
            ? StressOutcome::Succeeded
            : StressOutcome::Refused;
        attempt.message = m_screen.errors.join(QStringLiteral(" / "));
    } catch (const std::exception& e) {
        attempt.outcome = StressOutcome::Failed;
        attempt.message = QString::fromUtf8(e.what());
    }
    attempt.end = workstationClock().now();
    // The press left its own entry unsettled: it may be in the database.
    if (m_session.unconfirmed && m_session.unconfirmed->staffCode == attempt.staffCode
        && (!unsettledBefore || stampOf(*unsettledBefore) != stampOf(*m_session.unconfirmed)))
        attempt.outcome = StressOutcome::Unknown;
    // Whom the screen answered for: the person its greeting named, else the
    // one person named by an error shown alone. Another person's name there
    // shows a press that gave an earlier press's outcome as its own.
    const QStringList greeted = StressRestaurant::codesNamedIn(m_screen.display);
    const QStringList named
        = m_screen.errors.size() == 1 ? StressRestaurant::codesNamedIn(m_screen.errors.first()) : QStringList();
    if (greeted.size() == 1)
        attempt.answeredFor = greeted.first();
    else if (greeted.isEmpty() && named.size() == 1)
        attempt.answeredFor = named.first();
    if (!m_screen.information.isEmpty())
        attempt.message += QStringLiteral(" [information: %1]").arg(m_screen.information.join(QStringLiteral(" / ")));
    if (!m_shown.isEmpty())
        attempt.message += QStringLiteral(" [message: %1]").arg(m_shown.join(QStringLiteral(" / ")));
    return attempt;
}
