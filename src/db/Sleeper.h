#pragma once

#include <chrono>

// Holds the calling thread for a while. The keypads pause on every key; tests
// replace it so they never wait.
class Sleeper
{
public:
    virtual ~Sleeper() = default;
    virtual void sleep(std::chrono::milliseconds duration) = 0;
};

class ThreadSleeper final : public Sleeper
{
public:
    void sleep(std::chrono::milliseconds duration) override;
};

// The process's sleeper: the thread's own unless a test installed its fake
// (nullptr restores the thread's).
Sleeper& appSleeper();
void setAppSleeper(Sleeper* sleeper);
