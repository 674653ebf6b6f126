#pragma once

#include <QString>

// The employee-card reader's values, shared by the main screen and the PIN
// keypad. The reader itself (the card service's stripe read) is not wired in
// yet: until it is, no workstation reads employee cards and these values
// keep their start-up state unless a screen writes them.

extern QString CardReaderDevice;
extern QString CardReaderEMVDevice;
extern bool CardReaderEMVCompatible;
extern QString CardReaderComPort;
extern QString CardReaderLaneID;
// Employees may log in by card on this workstation; the Employee Card buttons
// show only when it is set.
extern bool UseEmployeeCardReader;
// The last positive mode the PIN keypad was opened with.
extern int ScanPINMode;
// The cleaned number of the last read; the PIN keypad also collects a
// keyboard-style swipe into it.
extern QString EmployeeCardNumber;
// The number of the last good read, which the PIN keypad takes as its value.
extern QString ScannedValue;
// Why the last device set-up or read failed.
extern QString CardReaderMessage;

// Reads the workstation's card-device settings. Without a card service
// there is nothing to read, and the values stay as they are.
void LoadCardReaderSettings();
// Reads one employee card; false with CardReaderMessage set when no card was
// read, which is always the case while no card service exists.
bool ReadEmployeeCard(bool isEmployee);
