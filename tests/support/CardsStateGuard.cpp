// The card layer's share of the process state: the card reader's settings
// and what it last read.

#include "cards/ECardReader.h"
#include "support/ProcessStateGuard.h"

namespace
{

QString* const kCardTexts[] = { &CardReaderDevice, &CardReaderEMVDevice, &CardReaderComPort, &CardReaderLaneID,
    &EmployeeCardNumber, &ScannedValue, &CardReaderMessage };

class CardsState final : public ProcessStatePart
{
public:
    ~CardsState() override
    {
        m_cardTexts.restore();
        CardReaderEMVCompatible = m_cardEmvCompatible;
        UseEmployeeCardReader = m_useEmployeeCardReader;
        ScanPINMode = m_scanPinMode;
    }

private:
    SavedValues<QString, std::size(kCardTexts)> m_cardTexts { kCardTexts };
    bool m_cardEmvCompatible = CardReaderEMVCompatible;
    bool m_useEmployeeCardReader = UseEmployeeCardReader;
    int m_scanPinMode = ScanPINMode;
};

const ProcessStatePartRegistration g_registration(
    []() -> std::unique_ptr<ProcessStatePart> { return std::make_unique<CardsState>(); });

} // namespace
