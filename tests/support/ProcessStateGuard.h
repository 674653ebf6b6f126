#pragma once

#include "data/CVNOrderCommon.h"
#include "data/FindServer.h"
#include "format/FormatSettings.h"
#include "widgets/ErrorHook.h"

#include <QProcessEnvironment>
#include <QString>
#include <array>
#include <gtest/gtest.h>
#include <memory>

class Beeper;
class FingerprintReader;
class Clock;
class Sleeper;
class IdleSource;
class MessageSink;

// Everything process-wide that a test can change, taken when the guard is
// made and put back when it goes: the format settings and the display
// formats chosen from them, the status colours, the workstation's and the
// card reader's settings, where discovery talks, the environment, the
// current folder, and the installed clock, beeper, sleeper, idle source, message sink,
// error handler and fingerprint reader. Each case runs inside one,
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
    std::array<QString, 9> m_displayFormats;
    std::array<int, 3> m_region {};
    std::array<quint32, 7> m_statusColors {};
    TWorkstationSettings m_workstation;
    std::array<QString, 7> m_cardTexts;
    bool m_cardEmvCompatible = false;
    bool m_useEmployeeCardReader = false;
    int m_scanPinMode = 0;
    DiscoveryNetwork m_discovery;
    QString m_discoveryLocalAddress;
    QProcessEnvironment m_environment;
    QString m_currentFolder;
    Clock* m_clock = nullptr;
    Beeper* m_beeper = nullptr;
    Sleeper* m_sleeper = nullptr;
    IdleSource* m_idle = nullptr;
    MessageSink* m_messages = nullptr;
    UnhandledErrorHandler m_errorHandler;
    FingerprintReader* m_fingerprintReader = nullptr;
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
