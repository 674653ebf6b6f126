#pragma once

#include <QString>

// The workstation's own settings, shared by every program of the suite. The
// time clock itself uses ReceiptPrinter, EMVTip and CreditCardDevice.
struct TWorkstationSettings {
    QString Name;
    QString ReceiptPrinter;
    QString CardReceiptPrinterPayment;
    QString CardReceiptPrinterDispatch;
    QString PrepPrinter1;
    QString PrepPrinter2;
    QString PrepPrinter3;
    QString PrepPrinter4;
    QString PrepPrinter5;
    QString PrepPrinter6;
    QString ExpeditorPrinter;
    QString DispatchPrinter;
    QString DropPrinter;
    QString BoxPrinter1;
    QString BoxPrinter2;
    QString OnAccountReceiptPrinterPayment;
    QString OnAccountReceiptPrinterDispatch;
    bool LoginEachTime = false;
    int AutoLogoutMinutes = 0; // no stored value; AutoLogOutTime is the one read
    bool CashDrawer1Enabled = false;
    QString CashDrawer1OpenCodes;
    bool CashDrawer2Enabled = false;
    QString CashDrawer2OpenCodes;
    bool CustomerDisplayEnabled = false;
    QString CustomerDisplayPort;
    bool ShowKeyboard = false;
    bool DoDoneAndNew = false;
    int CapLock = 0;
    int CurrentTill = 0;
    int CurrentCashDrawerNumber = 0;
    QString CurrentTillStaffName;
    int MonitorColumns = 0;
    int MonitorRows = 0;
    int ExpeditorColumns = 0;
    int ExpeditorRows = 0;
    QString ShowPrepStations;
    bool ShowUncheckedPrep = false;
    QString ShowServiceTypes;
    QString ShowEXPServiceTypes;
    bool PrintReceiptOnDone = false;
    bool BumpIndividualItems = false;
    int TicketFontSize = 0;
    QString CreditCardDevice;
    QString EMVCreditCardDevice;
    bool EMVCompatible = false;
    bool EMVTip = false;
    QString LaneID;
    bool UseCardReaderForEmployeeCards = false;
    QString CreditCardDeviceComPort;
    bool ChangeServiceType = false;
    int DispatchRefresh = 0;
    bool BumpIndividualEMItems = false;
    bool AutoTimedLogOut = false;
    int AutoLogOutTime = 0;
    bool DoAutoLogOut = false;
    bool ShowAllCardReaders = false;
    QString TerminalID;
    QString CreditCardProcessor;
    bool NoSaleLogout = false;
    bool EXPNewItemsOnly = false;
    bool ShowIndividualEMItems = false;
    QString StationID;
    QString LastUser;
};

// Read once, when the main screen is created; the screens read it directly.
extern TWorkstationSettings WorkstationSettings;

// Fills WorkstationSettings from the workstation key (see RegistryKey for where
// it is kept). A missing key changes nothing but ShowKeyboard (true) and
// DoDoneAndNew (false). A missing number, or any value of the wrong kind, stops
// the reading with RegistryError: what was read before it stays, the rest keeps
// its earlier value.
void ReadWorkstationSettings();
// The same from the given file.
void ReadWorkstationSettings(const QString& registryFile);
