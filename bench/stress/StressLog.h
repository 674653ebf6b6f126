#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// The four entry buttons a workstation presses.
enum class StressAction { In, Out, StartBreak, EndBreak };

// What the workstation saw: the entry written, a refusal shown on the screen,
// an error that left the road, or the entry left unsettled (its answer was
// lost and it may be in the database). A press is logged as Pressing when it
// begins, so that one a killed workstation never finished is known.
enum class StressOutcome { Succeeded, Refused, Failed, Unknown, Pressing };

// One attempt as a workstation logs it, one line each: the window between
// pressing the button and the road returning, in the workstation clock's
// naive time, which on this machine is also the server's, and whom the
// screen answered for.
struct StressAttempt {
    int workstation = 0;
    int sequence = 0;
    StressAction action = StressAction::In;
    QString staffCode;
    QDateTime begin;
    QDateTime end;
    StressOutcome outcome = StressOutcome::Succeeded;
    // The staff code of the person the screen answered for: the one its
    // greeting named, else the one named by an error shown alone; empty when
    // neither named one person.
    QString answeredFor;
    QString message;

    QString toLine() const;
    // Empty for a line that is not an attempt (a truncated last line).
    static std::optional<StressAttempt> fromLine(const QString& line);
    // Start and End Break close one row and open another.
    bool closesRow() const { return action != StressAction::In; }
    bool opensRow() const { return action != StressAction::Out; }
    bool isBreak() const { return action == StressAction::StartBreak || action == StressAction::EndBreak; }
};

QString stressActionName(StressAction action);

// The last press a workstation's log holds, 0 for none: a workstation started
// again after it was killed goes on from there. A line cut short by the kill
// is no press.
int lastLoggedSequence(const QByteArray& log);
