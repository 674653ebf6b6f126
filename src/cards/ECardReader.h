#pragma once

#include <QString>

// The employee-card reader: the workstation's card-device settings, the
// device set-up, and the read of one card's stripe through the card service,
// whose cleaned number the main screen and the PIN keypad use like a typed
// PIN. Its values live from program start to end.

// Registry "Credit Card Device": the swipe device's name.
extern QString CardReaderDevice;
// Registry "EMV Credit Card Device".
extern QString CardReaderEMVDevice;
// Registry "EMV Compatible".
extern bool CardReaderEMVCompatible;
// Registry "Credit Card Device Com Port".
extern QString CardReaderComPort;
// Registry "Lane ID".
extern QString CardReaderLaneID;
// Registry "Use Card Reader For Employee Cards": employees may log in by card
// on this workstation; the Employee Card buttons show only when it is set.
extern bool UseEmployeeCardReader;
// The last positive mode the PIN keypad was opened with; 0 until then.
extern int ScanPINMode;
// The cleaned number of the last read; the PIN keypad also collects a
// keyboard-style swipe into it.
extern QString EmployeeCardNumber;
// The number of the last good read, which the PIN keypad takes as its value;
// emptied by a read that gives no usable number.
extern QString ScannedValue;
// The message of the last device set-up or read.
extern QString CardReaderMessage;

// Reads the six card-device values of the workstation's registry key, when
// the option "Use Card Server" is on; a missing value keeps its old content.
// A value of the wrong kind raises the registry's error.
void LoadCardReaderSettings();
// Sets the card service's devices and prepares them, when the option and the
// workstation ask for employee cards; false otherwise. CardReaderMessage
// holds the card service's outcome.
bool InitEmployeeCardDevices(const QString& pdcDevice, const QString& emvDevice, bool emvCompatible);
// Reads one card in the card dialog. True with EmployeeCardNumber (and
// ScannedValue) holding the cleaned number; false with CardReaderMessage
// saying why, also for a stripe of fewer than three digits, which empties
// both values. An error of the card service passes to the caller.
bool ReadEmployeeCard(bool isEmployee);
// Keeps the digits of EmployeeCardNumber, at most 30; fewer than three beep
// and empty it, more go to the scanned-value buffer.
void CleanEmployeeCardNumber(bool isEmployee);
// The number of a good read replaces the buffer; one longer than any keypad
// mode takes (30) empties it with a beep.
void AddToScannedValue(const QString& text);
void SetScannedValue(const QString& text);

// The message of a read that gave fewer than three digits.
extern const QString kShortCardReadMessage;
