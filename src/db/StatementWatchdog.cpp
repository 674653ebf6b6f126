/*
 * Runs one shared background thread that watches each statement registered through a Watch. When a
 * statement's deadline passes, the thread calls its interrupt's cancel; if the statement is still
 * running kCutAfter later, the thread calls cut once. The list's mutex guards the entries and
 * sleepingUntil, and each entry's own mutex guards its flags. The entry mutex is also held while
 * the interrupt acts, so finish waits out a cancel or cut in progress. The thread starts on the
 * first call to shared() and is joined when that static is destroyed.
 */
#include "db/StatementWatchdog.h"

#include "db/StatementInterrupt.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

struct StatementWatchdog::Watch::Entry {
    std::shared_ptr<StatementInterrupt> interrupt;
    Clock::time_point deadline;
    // Guards the fields below; held while the interrupt acts, so that the
    // connection cannot be closed under it once the statement has returned.
    std::mutex mutex;
    // Cleared by finish; the thread never acts on an entry once this is false.
    bool running = true;
    // Set when the cancel is sent, or by finish when the statement returned at or past its
    // deadline; it moves the next step to the cut.
    bool expired = false;
    // Once set the thread skips the entry, so cut is called at most once per statement.
    bool cutTried = false;
    bool cut = false;
};

struct StatementWatchdog::Shared {
    using Entry = Watch::Entry;

    std::mutex mutex;
    std::condition_variable wake;
    std::vector<std::shared_ptr<Entry>> entries;
    // When the thread wakes by itself; min while it is not waiting. A
    // statement whose deadline comes later needs no wake-up: waking the
    // thread for every statement cost each one two context switches.
    Clock::time_point sleepingUntil = Clock::time_point::min();
    bool stopping = false;
    std::thread thread;

    // The thread is declared last, so every member it reads is already initialised when run
    // starts.
    Shared() : thread([this] { run(); }) { }

    ~Shared()
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }

    void add(const std::shared_ptr<Entry>& entry)
    {
        bool sooner = false;
        {
            std::lock_guard lock(mutex);
            entries.push_back(entry);
            // While the thread is scanning, sleepingUntil is min and no deadline counts as sooner;
            // the scan or the rescan after acting will find the new entry anyway.
            sooner = entry->deadline < sleepingUntil;
        }
        if (sooner)
            wake.notify_all();
    }

    void remove(const std::shared_ptr<Entry>& entry)
    {
        std::lock_guard lock(mutex);
        std::erase(entries, entry);
    }

    // When the watchdog has next to act on the entry.
    static Clock::time_point nextStep(const Entry& entry)
    {
        // With a limit of 5000 ms, the cancel is due at 5000 ms and the cut at 7000 ms.
        return entry.expired ? entry.deadline + kCutAfter : entry.deadline;
    }

    void run()
    {
        std::unique_lock lock(mutex);
        while (!stopping) {
            sleepingUntil = Clock::time_point::min();
            const Clock::time_point now = Clock::now();
            std::vector<std::shared_ptr<Entry>> due;
            Clock::time_point next = Clock::time_point::max();
            for (const std::shared_ptr<Entry>& entry : entries) {
                std::lock_guard entryLock(entry->mutex);
                // Finished or already-cut entries stay in the list until finish removes them, but
                // are never due again.
                if (!entry->running || entry->cutTried)
                    continue;
                const Clock::time_point step = nextStep(*entry);
                if (step <= now)
                    due.push_back(entry);
                else
                    next = std::min(next, step);
            }
            if (!due.empty()) {
                // The interrupts act without the list locked, so that
                // statements may start and end meanwhile.
                lock.unlock();
                for (const std::shared_ptr<Entry>& entry : due)
                    act(*entry);
                lock.lock();
                // Rescans at once, since acting changed the entries' next steps and the list may
                // have changed while it was unlocked.
                continue;
            }
            sleepingUntil = next;
            // With nothing to watch, only add or the destructor wakes the thread; a spurious
            // wake-up just rescans.
            if (next == Clock::time_point::max())
                wake.wait(lock);
            else
                wake.wait_until(lock, next);
        }
    }

    static void act(Entry& entry)
    {
        std::lock_guard entryLock(entry.mutex);
        // finish may have run between the scan and here, and then the connection must not be
        // touched.
        if (!entry.running)
            return;
        if (!entry.expired) {
            entry.expired = true;
            entry.interrupt->cancel();
        } else {
            entry.cutTried = true;
            entry.cut = entry.interrupt->cut();
        }
    }
};

StatementWatchdog::Shared& StatementWatchdog::shared()
{
    static Shared instance;
    return instance;
}

StatementWatchdog::Watch::Watch(std::shared_ptr<StatementInterrupt> interrupt, int limitMs)
{
    // Without a handle or a limit there is no entry, so expired and connectionCut stay false and
    // finish does nothing.
    if (!interrupt || limitMs <= 0)
        return;
    m_entry = std::make_shared<Entry>();
    m_entry->interrupt = std::move(interrupt);
    m_entry->deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    shared().add(m_entry);
}

StatementWatchdog::Watch::~Watch()
{
    finish();
}

void StatementWatchdog::Watch::finish()
{
    if (!m_entry)
        return;
    {
        std::lock_guard lock(m_entry->mutex);
        if (!m_entry->running)
            return;
        m_entry->running = false;
        // A statement that ran its whole limit counts as expired even if the cancel never came,
        // such as a lock wait held to the limit.
        if (Clock::now() >= m_entry->deadline)
            m_entry->expired = true;
    }
    // The entry lock is released before the list lock is taken; the thread takes them in the
    // opposite order, so holding both here could deadlock.
    shared().remove(m_entry);
}

bool StatementWatchdog::Watch::expired() const
{
    if (!m_entry)
        return false;
    std::lock_guard lock(m_entry->mutex);
    return m_entry->expired;
}

bool StatementWatchdog::Watch::connectionCut() const
{
    if (!m_entry)
        return false;
    std::lock_guard lock(m_entry->mutex);
    return m_entry->cut;
}
