/*
 * Builds a card-control factory for the workstation. The factory allows only the simulator's
 * controls. It checks the registry again for each control it makes, so a changed value is used at
 * the next one. It shares one CardSimulator between every control it makes.
 */
#include "cardcontrols/CardControls.h"

#include "cardcontrols/CardSimulator.h"
#include "os/RegistryKey.h"

const QString kCannotInitializeCardControls = QStringLiteral("Cannot initialize Card ActiveX. ");

CardControlError::CardControlError(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

namespace
{

const QString kControlsValue = QStringLiteral("Card Payment Controls");
const QString kSimulator = QStringLiteral("Simulator");

class WorkstationCardControlFactory final : public CardControlFactory
{
public:
    std::unique_ptr<SwipeCardControl> createSwipeControl() override { return simulated().createSwipeControl(); }
    std::unique_ptr<EmvCardControl> createEmvControl() override { return simulated().createEmvControl(); }

private:
    // A missing key, a missing value or any value other than "Simulator" (in any case) throws
    // before a simulator is made. The simulator is made lazily on the first call that passes this
    // check.
    SimulatedCardControlFactory simulated()
    {
        RegistryKey key;
        if (!key.openKeyReadOnly(kWorkstationKey)
            || key.readString(kControlsValue).compare(kSimulator, Qt::CaseInsensitive) != 0)
            throw CardControlError(kCannotInitializeCardControls);
        // One simulator for both controls, as one card reader stands behind them.
        if (!m_simulator)
            m_simulator = std::make_shared<CardSimulator>();
        return SimulatedCardControlFactory(m_simulator);
    }

    // Held by the factory and by each control it makes, so the simulator stays alive as long as
    // any control made from it.
    std::shared_ptr<CardSimulator> m_simulator;
};

} // namespace

std::unique_ptr<CardControlFactory> workstationCardControlFactory()
{
    return std::make_unique<WorkstationCardControlFactory>();
}
