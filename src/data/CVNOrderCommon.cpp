#include "data/CVNOrderCommon.h"

#include "os/RegistryKey.h"

#include <variant>

TWorkstationSettings WorkstationSettings;

namespace
{

using W = TWorkstationSettings;
using Field = std::variant<QString W::*, bool W::*, int W::*>;

enum class Rule {
    Always, // read whether or not the value exists
    Present, // skipped when the value is absent, so the field keeps what it had
    AlwaysOrNone, // as Always; an empty result becomes "None"
};

struct Setting {
    const char16_t* name;
    Field field;
    Rule rule;
};

// In the order the suite has always read them: a failure part way leaves
// exactly the earlier ones read.
const Setting kSettings[] = {
    { u"Station ID", &W::StationID, Rule::Always },
    { u"Name", &W::Name, Rule::Always },
    { u"Receipt Printer", &W::ReceiptPrinter, Rule::Always },
    { u"Card P Receipt Printer", &W::CardReceiptPrinterPayment, Rule::Always },
    { u"Card D Receipt Printer", &W::CardReceiptPrinterDispatch, Rule::Always },
    { u"Prep Printer 1", &W::PrepPrinter1, Rule::Always },
    { u"Prep Printer 2", &W::PrepPrinter2, Rule::Always },
    { u"Prep Printer 3", &W::PrepPrinter3, Rule::Always },
    { u"Prep Printer 4", &W::PrepPrinter4, Rule::AlwaysOrNone },
    { u"Prep Printer 5", &W::PrepPrinter5, Rule::AlwaysOrNone },
    { u"Prep Printer 6", &W::PrepPrinter6, Rule::AlwaysOrNone },
    { u"Expeditor Printer", &W::ExpeditorPrinter, Rule::AlwaysOrNone },
    { u"Dispatch Printer", &W::DispatchPrinter, Rule::Always },
    { u"Drop Printer", &W::DropPrinter, Rule::Always },
    { u"Box Printer 1", &W::BoxPrinter1, Rule::Always },
    { u"Box Printer 2", &W::BoxPrinter2, Rule::Always },
    { u"On Account P Receipt Printer", &W::OnAccountReceiptPrinterPayment, Rule::Always },
    { u"On Account D Receipt Printer", &W::OnAccountReceiptPrinterDispatch, Rule::Always },
    { u"Login Each Time", &W::LoginEachTime, Rule::Always },
    { u"No Sale Logout Each Time", &W::NoSaleLogout, Rule::Present },
    { u"Cash Drawer 1 Enabled", &W::CashDrawer1Enabled, Rule::Always },
    { u"Cash Drawer 1 Open Codes", &W::CashDrawer1OpenCodes, Rule::Always },
    { u"Cash Drawer 2 Enabled", &W::CashDrawer2Enabled, Rule::Always },
    { u"Cash Drawer 2 Open Codes", &W::CashDrawer2OpenCodes, Rule::Always },
    { u"Customer Display Enabled", &W::CustomerDisplayEnabled, Rule::Always },
    { u"Customer Display Port", &W::CustomerDisplayPort, Rule::Always },
    { u"Show Touch Keyboard", &W::ShowKeyboard, Rule::Always },
    { u"Do Done And New", &W::DoDoneAndNew, Rule::Present },
    { u"Cap Lock", &W::CapLock, Rule::Always },
    { u"Monitor Columns", &W::MonitorColumns, Rule::Present },
    { u"Monitor Rows", &W::MonitorRows, Rule::Present },
    { u"Expeditor Columns", &W::ExpeditorColumns, Rule::Present },
    { u"Expeditor Rows", &W::ExpeditorRows, Rule::Present },
    { u"Show Prep Stations", &W::ShowPrepStations, Rule::Present },
    { u"Show Unchecked Prep", &W::ShowUncheckedPrep, Rule::Present },
    { u"Show Service Types", &W::ShowServiceTypes, Rule::Present },
    { u"Show Expeditor Service Types", &W::ShowEXPServiceTypes, Rule::Present },
    { u"Print Receipt On Done", &W::PrintReceiptOnDone, Rule::Present },
    { u"Bump Individual Items", &W::BumpIndividualItems, Rule::Present },
    { u"Ticket Font Size", &W::TicketFontSize, Rule::Present },
    { u"Credit Card Device", &W::CreditCardDevice, Rule::Present },
    { u"EMV Credit Card Device", &W::EMVCreditCardDevice, Rule::Present },
    { u"Credit Card Device Com Port", &W::CreditCardDeviceComPort, Rule::Present },
    { u"Lane ID", &W::LaneID, Rule::Present },
    { u"Use Card Reader For Employee Cards", &W::UseCardReaderForEmployeeCards, Rule::Present },
    { u"EMV Compatible", &W::EMVCompatible, Rule::Present },
    { u"EMV Prompt for Tip", &W::EMVTip, Rule::Present },
    { u"Change Service Type", &W::ChangeServiceType, Rule::Present },
    { u"Bump Individual Items to Expeditor", &W::BumpIndividualEMItems, Rule::Present },
    { u"Dispatch List Refresh Time", &W::DispatchRefresh, Rule::Present },
    { u"Auto Timed Log Out", &W::AutoTimedLogOut, Rule::Present },
    { u"Auto Log Out Time", &W::AutoLogOutTime, Rule::Present },
    { u"Do Auto Log Out", &W::DoAutoLogOut, Rule::Present },
    { u"Show All Card Readers", &W::ShowAllCardReaders, Rule::Present },
    { u"Terminal ID", &W::TerminalID, Rule::Present },
    { u"Credit Card Processor", &W::CreditCardProcessor, Rule::Present },
    { u"Current Till", &W::CurrentTill, Rule::Present },
    { u"Current Till Staff Name", &W::CurrentTillStaffName, Rule::Present },
    { u"Current Cash Drawer Number", &W::CurrentCashDrawerNumber, Rule::Present },
    { u"Print New Items Only for Expeditor", &W::EXPNewItemsOnly, Rule::Present },
    { u"Show Individual Expeditor Items", &W::ShowIndividualEMItems, Rule::Present },
    { u"Last User", &W::LastUser, Rule::Present },
};

void readSetting(const RegistryKey& key, const Setting& setting, W& into)
{
    const QString name = QString::fromUtf16(setting.name);
    if (setting.rule == Rule::Present && !key.valueExists(name))
        return;
    if (auto text = std::get_if<QString W::*>(&setting.field)) {
        into.*(*text) = key.readString(name);
        if (setting.rule == Rule::AlwaysOrNone && (into.*(*text)).isEmpty())
            into.*(*text) = QStringLiteral("None");
    } else if (auto flag = std::get_if<bool W::*>(&setting.field)) {
        into.*(*flag) = key.readBool(name);
    } else {
        into.*std::get<int W::*>(setting.field) = key.readInteger(name);
    }
}

void readFrom(RegistryKey& key)
{
    WorkstationSettings.ShowKeyboard = true;
    WorkstationSettings.DoDoneAndNew = false;
    if (!key.openKeyReadOnly(kWorkstationKey))
        return;
    for (const Setting& setting : kSettings)
        readSetting(key, setting, WorkstationSettings);
    key.closeKey();
}

} // namespace

void ReadWorkstationSettings()
{
    RegistryKey key;
    readFrom(key);
}

void ReadWorkstationSettings(const QString& registryFile)
{
    RegistryKey key(registryFile);
    readFrom(key);
}
