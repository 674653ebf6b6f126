#pragma once

#include "Beeper.h"
#include "Clock.h"
#include "DbTypes.h"

// A clock that shows what the test sets and moves only when told to; it is
// the process's clock for as long as it lives.
class FakeClock final : public Clock {
public:
    explicit FakeClock(const QDateTime& start = db::naive(QDate(2025, 3, 3), QTime(9, 0)))
        : m_now(db::naive(start))
    {
        setAppClock(this);
    }
    ~FakeClock() override { setAppClock(nullptr); }
    QDateTime now() const override { return m_now; }
    void set(const QDateTime& value) { m_now = db::naive(value); }
    void advanceMs(qint64 ms) { m_now = m_now.addMSecs(ms); }

private:
    QDateTime m_now;
};

class FakeBeeper final : public Beeper {
public:
    FakeBeeper() { setAppBeeper(this); }
    ~FakeBeeper() override { setAppBeeper(nullptr); }
    void beep() override { ++count; }
    int count = 0;
};
