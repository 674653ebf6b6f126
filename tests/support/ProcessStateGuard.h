#pragma once

#include "format/FormatSettings.h"

#include <QProcessEnvironment>
#include <QString>
#include <array>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <vector>

// One layer's process-wide settings: taken when made, put back when it goes.
class ProcessStatePart
{
public:
    virtual ~ProcessStatePart() = default;
};

using ProcessStatePartFactory = std::unique_ptr<ProcessStatePart> (*)();

// Adds a layer's part to every guard made from now on. Each layer's test
// support has one of these as a static object in a file of its own, which a
// test program links when it links that layer, so a program guards exactly
// the layers it has.
struct ProcessStatePartRegistration {
    explicit ProcessStatePartRegistration(ProcessStatePartFactory factory);
};

// Everything process-wide that a test can change, taken when the guard is
// made and put back when it goes: the format settings, the environment and
// the current folder here, and each linked layer's part (the installed clock,
// sleeper, beeper, idle source, message sink, error handler and fingerprint
// reader, the display formats and status colours, the workstation's and the
// card reader's settings, where discovery talks). Each case runs inside one,
// so a case that changes any of them, or fails half-way, leaves nothing
// behind for the next case in the same process.
class ProcessStateGuard
{
public:
    ProcessStateGuard();
    ~ProcessStateGuard();
    ProcessStateGuard(const ProcessStateGuard&) = delete;
    ProcessStateGuard& operator=(const ProcessStateGuard&) = delete;

    // How many guards are alive: at least one inside every test case.
    static int liveCount() { return s_live; }

private:
    void restoreEnvironment() const;

    FormatSettings m_formats;
    QProcessEnvironment m_environment;
    QString m_currentFolder;
    std::vector<std::unique_ptr<ProcessStatePart>> m_parts;
    static inline int s_live = 0;
};

// Runs every test case inside a ProcessStateGuard; registered once by the
// test programs' main.
class ProcessStateListener : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo&) override;
    void OnTestEnd(const ::testing::TestInfo&) override;

private:
    std::unique_ptr<ProcessStateGuard> m_guard;
};

// Saves the values behind an array of pointers and puts them back.
template <typename T, std::size_t N> class SavedValues
{
public:
    explicit SavedValues(T* const (&from)[N]) : m_from(from)
    {
        for (std::size_t i = 0; i < N; ++i)
            m_saved[i] = *from[i];
    }
    void restore() const
    {
        for (std::size_t i = 0; i < N; ++i)
            *m_from[i] = m_saved[i];
    }

private:
    T* const (&m_from)[N];
    std::array<T, N> m_saved {};
};
