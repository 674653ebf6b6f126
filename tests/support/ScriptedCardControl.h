#pragma once

#include "cardcontrols/CardControls.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// Card-payment controls for tests: every call is recorded as "Call: argument"
// and answered from a queue of scripted answers; an answer queued with
// raise() makes the call throw CardControlError with its text. An empty
// queue answers empty text. The factory fails when told to.
class ScriptedCardControls
{
public:
    struct Call {
        QString name; // "ProcessTransaction", "EMV ProcessTransaction", "GetDevicesInfo", ...
        QString argument;
    };

    void answer(const QString& text) { m_answers << Scripted { text, false }; }
    void raise(const QString& message) { m_answers << Scripted { message, true }; }
    // Drops the answers no call took.
    void clearAnswers() { m_answers.clear(); }
    // Requests sent to ProcessTransaction of either control, in order.
    QStringList requests() const;

    QList<Call> calls;
    // Runs inside each ProcessTransaction of either control, before it answers,
    // as the user's clicks do while a control waits.
    std::function<void()> whileProcessing;
    bool failSwipeCreation = false;
    bool failEmvCreation = false;
    int swipeCreated = 0;
    int emvCreated = 0;

    // A factory whose controls answer from this script (which must outlive them).
    std::unique_ptr<CardControlFactory> factory();

    QString next(const QString& name, const QString& argument);

private:
    struct Scripted {
        QString text;
        bool raises = false;
    };
    QList<Scripted> m_answers;
};
