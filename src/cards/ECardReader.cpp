#include "cards/ECardReader.h"

QString CardReaderDevice;
QString CardReaderEMVDevice;
bool CardReaderEMVCompatible = false;
QString CardReaderComPort;
QString CardReaderLaneID;
bool UseEmployeeCardReader = false;
int ScanPINMode = 0;
QString EmployeeCardNumber;
QString ScannedValue;
QString CardReaderMessage;

void LoadCardReaderSettings()
{
}

bool ReadEmployeeCard(bool)
{
    CardReaderMessage = QStringLiteral("No employee card reader is set up on this workstation.");
    return false;
}
