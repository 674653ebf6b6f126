#pragma once

#include "data/BestEffortFiles.h"
#include "db/Clock.h"
#include "db/DbTypes.h"
#include "db/Sleeper.h"
#include "widgets/Beeper.h"
#include "widgets/IdleSource.h"
#include "widgets/MessageSink.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <ostream>

// A clock that shows what the test sets and moves only when told to; it is
// the process's clock for as long as it lives.
class FakeClock final : public Clock
{
public:
    explicit FakeClock(const QDateTime& start = db::naive(QDate(2025, 3, 3), QTime(9, 0))) : m_now(db::naive(start))
    {
        setAppClock(this);
    }
    ~FakeClock() override { setAppClock(nullptr); }
    QDateTime now() const override { return m_now; }
    void set(const QDateTime& value) { m_now = db::naive(value); }
    void setTo(const QDateTime& value) override
    {
        set(value);
        ++setCount;
    }
    int setCount = 0;
    void advanceMs(qint64 ms) { m_now = m_now.addMSecs(ms); }

private:
    QDateTime m_now;
};

class FakeBeeper final : public Beeper
{
public:
    FakeBeeper() { setAppBeeper(this); }
    ~FakeBeeper() override { setAppBeeper(nullptr); }
    void beep() override { ++count; }
    int count = 0;
};

// Counts the pauses asked for and returns at once.
class FakeSleeper final : public Sleeper
{
public:
    FakeSleeper() { setAppSleeper(this); }
    ~FakeSleeper() override { setAppSleeper(nullptr); }
    void sleep(std::chrono::milliseconds duration) override { pauses << duration; }
    QList<std::chrono::milliseconds> pauses;
};

// The best-effort files of one test: what an earlier test could not write
// does not silence the message this one expects.
class TestBestEffortFiles final : public BestEffortFiles
{
public:
    TestBestEffortFiles() { setAppBestEffortFiles(this); }
    ~TestBestEffortFiles() { setAppBestEffortFiles(nullptr); }
};

// Idle time as the test sets it.
class FakeIdle final : public IdleSource
{
public:
    FakeIdle() { setAppIdleSource(this); }
    ~FakeIdle() override { setAppIdleSource(nullptr); }
    int idleSeconds() override { return seconds; }
    int seconds = 0;
};

// Records the standard messages shown and answers them from a queue (the
// first button offered when the queue is empty).
class FakeMessages final : public MessageSink
{
public:
    FakeMessages() { setAppMessages(this); }
    ~FakeMessages() override { setAppMessages(nullptr); }
    QMessageBox::StandardButton show(
        MessageType type, const QString& text, QMessageBox::StandardButtons buttons) override
    {
        shown << qMakePair(type, text);
        if (!answers.isEmpty())
            return answers.takeFirst();
        for (int b = QMessageBox::FirstButton; b <= QMessageBox::LastButton; b <<= 1) {
            if (buttons & b)
                return QMessageBox::StandardButton(b);
        }
        return QMessageBox::NoButton;
    }
    QList<QPair<MessageType, QString>> shown;
    QList<QMessageBox::StandardButton> answers;
};

// Readable Qt strings in test failure messages.
inline void PrintTo(const QString& value, std::ostream* os)
{
    *os << '"' << value.toStdString() << '"';
}
inline void PrintTo(const QStringList& value, std::ostream* os)
{
    *os << '{';
    for (const QString& s : value)
        *os << " \"" << s.toStdString() << '"';
    *os << " }";
}
