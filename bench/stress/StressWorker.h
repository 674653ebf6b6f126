#pragma once

#include "stress/StressLog.h"
#include "widgets/MessageSink.h"

#include <QFile>
#include <QStringList>

class ClockEntries;
class ClockSession;
class RecordingScreen;

// One workstation: presses In, Out, Start Break or End Break at random for
// random staff through the real clock-entry road, and logs every attempt.
// It stands for the workstation's message dialogs as well: what they show
// goes into the attempt's line, answered OK (the road asks no question).
class StressWorker final : public MessageSink
{
public:
    StressWorker(int workstation, ClockEntries& entries, ClockSession& session, RecordingScreen& screen, QFile& log);

    // Runs until the time is up, numbering its presses after firstAfter;
    // returns the number of the last.
    int run(int seconds, int firstAfter = 0);

    QMessageBox::StandardButton show(
        MessageType type, const QString& text, QMessageBox::StandardButtons buttons = QMessageBox::Ok) override;

private:
    StressAttempt press(StressAction action, int staff);
    void log(const StressAttempt& attempt);

    int m_workstation;
    ClockEntries& m_entries;
    ClockSession& m_session;
    RecordingScreen& m_screen;
    QFile& m_log;
    int m_sequence = 0;
    QStringList m_shown;
};
