#include "support/ProcessStateGuard.h"

#include "cards/ECardReader.h"
#include "data/CVNColors.h"
#include "data/InternationalFormats.h"
#include "db/Sleeper.h"
#include "db/WorkstationClock.h"
#include "os/FingerprintReader.h"
#include "widgets/Beeper.h"
#include "widgets/IdleSource.h"
#include "widgets/MessageSink.h"

#include <QDir>

namespace
{

QString* const kDisplayFormats[]
    = { &LongDateDisplayFormat, &DateTimeEntryFormat, &ClockDateFormat, &ShortDateDisplayFormat, &CompactTimeFormat,
          &DayDateTimeFormat, &DayDateFormat, &DateTimeDayFormat, &LongDayDateTimeFormat };
int* const kRegion[] = { &RegionIndex, &RegionValue2, &RegionValue3 };
quint32* const kStatusColors[] = { &FirstWarningColor, &SecondWarningColor, &ThirdWarningColor, &PastDueColor,
    &RequiredColor, &NotIncludedColor, &IncludedColor };
QString* const kCardTexts[] = { &CardReaderDevice, &CardReaderEMVDevice, &CardReaderComPort, &CardReaderLaneID,
    &EmployeeCardNumber, &ScannedValue, &CardReaderMessage };

template <typename T, std::size_t N> void save(std::array<T, N>& saved, T* const (&from)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        saved[i] = *from[i];
}

template <typename T, std::size_t N> void load(T* const (&to)[N], const std::array<T, N>& saved)
{
    for (std::size_t i = 0; i < N; ++i)
        *to[i] = saved[i];
}

} // namespace

ProcessStateGuard::ProcessStateGuard()
    : m_formats(formatSettings()),
      m_workstation(WorkstationSettings),
      m_cardEmvCompatible(CardReaderEMVCompatible),
      m_useEmployeeCardReader(UseEmployeeCardReader),
      m_scanPinMode(ScanPINMode),
      m_discovery(discoveryNetwork()),
      m_discoveryLocalAddress(DiscoveryLocalAddress),
      m_environment(QProcessEnvironment::systemEnvironment()),
      m_currentFolder(QDir::currentPath()),
      m_clock(&appClock()),
      m_beeper(&appBeeper()),
      m_sleeper(&appSleeper()),
      m_idle(&appIdleSource()),
      m_messages(&appMessages()),
      m_errorHandler(unhandledErrorHandler())
{
    save(m_displayFormats, kDisplayFormats);
    save(m_region, kRegion);
    save(m_statusColors, kStatusColors);
    save(m_cardTexts, kCardTexts);
    m_fingerprintReader = &appFingerprintReader();
    ++s_live;
}

ProcessStateGuard::~ProcessStateGuard()
{
    formatSettings() = m_formats;
    load(kDisplayFormats, m_displayFormats);
    load(kRegion, m_region);
    load(kStatusColors, m_statusColors);
    WorkstationSettings = m_workstation;
    load(kCardTexts, m_cardTexts);
    CardReaderEMVCompatible = m_cardEmvCompatible;
    UseEmployeeCardReader = m_useEmployeeCardReader;
    ScanPINMode = m_scanPinMode;
    setDiscoveryNetwork(m_discovery);
    DiscoveryLocalAddress = m_discoveryLocalAddress;
    restoreEnvironment();
    QDir::setCurrent(m_currentFolder);
    // The workstation clock is what an empty setting gives.
    setAppClock(m_clock == &workstationClock() ? nullptr : m_clock);
    setAppBeeper(m_beeper);
    setAppSleeper(m_sleeper);
    setAppIdleSource(m_idle);
    setAppMessages(m_messages);
    setUnhandledErrorHandler(m_errorHandler);
    setAppFingerprintReader(m_fingerprintReader);
    --s_live;
}

void ProcessStateGuard::restoreEnvironment() const
{
    const QProcessEnvironment now = QProcessEnvironment::systemEnvironment();
    for (const QString& name : now.keys()) {
        if (!m_environment.contains(name))
            qunsetenv(name.toLocal8Bit().constData());
    }
    for (const QString& name : m_environment.keys()) {
        const QString value = m_environment.value(name);
        if (!now.contains(name) || now.value(name) != value)
            qputenv(name.toLocal8Bit().constData(), value.toLocal8Bit());
    }
}

void ProcessStateListener::OnTestStart(const ::testing::TestInfo&)
{
    m_guard = std::make_unique<ProcessStateGuard>();
}

void ProcessStateListener::OnTestEnd(const ::testing::TestInfo&)
{
    m_guard.reset();
}
