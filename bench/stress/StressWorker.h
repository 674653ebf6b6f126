#pragma once

#include "stress/StressLog.h"

#include <QFile>

class ClockEntries;
class ClockSession;
class RecordingScreen;

// One workstation: presses In, Out, Start Break or End Break at random for
// random staff through the real clock-entry road, and logs every attempt.
class StressWorker
{
public:
    StressWorker(int workstation, ClockEntries& entries, ClockSession& session, RecordingScreen& screen, QFile& log);

    // Runs until the time is up; returns the number of attempts.
    int run(int seconds);

private:
    StressAttempt press(StressAction action, int staff);

    int m_workstation;
    ClockEntries& m_entries;
    ClockSession& m_session;
    RecordingScreen& m_screen;
    QFile& m_log;
    int m_sequence = 0;
};
