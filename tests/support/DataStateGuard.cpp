// The data layer's share of the process state: the display formats and the
// region, the status colours, the workstation's settings and where discovery
// talks.

#include "data/CVNColors.h"
#include "data/CVNOrderCommon.h"
#include "data/FindServer.h"
#include "data/InternationalFormats.h"
#include "support/ProcessStateGuard.h"

namespace
{

QString* const kDisplayFormats[]
    = { &LongDateDisplayFormat, &DateTimeEntryFormat, &ClockDateFormat, &ShortDateDisplayFormat, &CompactTimeFormat,
          &DayDateTimeFormat, &DayDateFormat, &DateTimeDayFormat, &LongDayDateTimeFormat };
int* const kRegion[] = { &RegionIndex, &RegionValue2, &RegionValue3 };
quint32* const kStatusColors[] = { &FirstWarningColor, &SecondWarningColor, &ThirdWarningColor, &PastDueColor,
    &RequiredColor, &NotIncludedColor, &IncludedColor };

class DataState final : public ProcessStatePart
{
public:
    ~DataState() override
    {
        m_displayFormats.restore();
        m_region.restore();
        m_statusColors.restore();
        WorkstationSettings = m_workstation;
        setDiscoveryNetwork(m_discovery);
        DiscoveryLocalAddress = m_discoveryLocalAddress;
    }

private:
    SavedValues<QString, std::size(kDisplayFormats)> m_displayFormats { kDisplayFormats };
    SavedValues<int, std::size(kRegion)> m_region { kRegion };
    SavedValues<quint32, std::size(kStatusColors)> m_statusColors { kStatusColors };
    TWorkstationSettings m_workstation = WorkstationSettings;
    DiscoveryNetwork m_discovery = discoveryNetwork();
    QString m_discoveryLocalAddress = DiscoveryLocalAddress;
};

const ProcessStatePartRegistration g_registration(
    []() -> std::unique_ptr<ProcessStatePart> { return std::make_unique<DataState>(); });

} // namespace
