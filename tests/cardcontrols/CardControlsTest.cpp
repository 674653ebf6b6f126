/*
 * Checks that the workstation factory makes card controls only when the workstation settings name
 * the simulator. With no setting, it throws a CardControlError with a fixed message; with another
 * name, it throws as well; with the simulator named, the swipe control and the EMV control both
 * report simulated devices.
 */
#include "cardcontrols/CardControls.h"
#include "cardcontrols/CardSimulator.h"
#include "support/ConfigFolder.h"

#include <gtest/gtest.h>

namespace
{

TEST(WorkstationCardControls, TheSimulatorOnlyWhenTheSettingsNameIt)
{
    const ConfigFolder config;
    const auto write = [&config](const QByteArray& value) { ASSERT_TRUE(config.writeWorkstationKey(value)); };
    auto factory = workstationCardControlFactory();
    try {
        factory->createSwipeControl();
        FAIL() << "made a control without settings";
    } catch (const CardControlError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot initialize Card ActiveX. "));
    }
    // The settings value is matched as written in lower case.
    write("\"Card Payment Controls\"=\"Processor\"\r\n");
    EXPECT_THROW(factory->createEmvControl(), CardControlError);
    write("\"Card Payment Controls\"=\"simulator\"\r\n");
    auto swipe = factory->createSwipeControl();
    const QString devices = swipe->GetDevicesInfo();
    EXPECT_TRUE(devices.contains(QStringLiteral("<Description1>Simulated Swipe Reader</Description1>\r\n")));
    EXPECT_TRUE(factory->createEmvControl()->GetDevicesInfo().contains(CardSimulator::kEmvPadName));
}

} // namespace
