#include "cards/ECardReader.h"

#include "cards/CardServices.h"
#include "cards/CardServicesText.h"
#include "data/dmCVNMain.h"
#include "os/RegistryKey.h"
#include "widgets/Beeper.h"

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

const QString kShortCardReadMessage = QStringLiteral("Card stripe not read, please swipe the card again.");

namespace
{

const QString kEmployeeCard = QStringLiteral("EMPLOYEECARD");
const QString kOtherCard = QStringLiteral("OTHER");
constexpr int kMaxCardDigits = 30;
constexpr int kMinCardDigits = 3;

bool useCardServer()
{
    return DataModuleMain && DataModuleMain->GetAppOptionBoolean(QStringLiteral("Use Card Server"), false);
}

// The texts that live to the program's end are emptied with it.
struct Finalization {
    ~Finalization()
    {
        for (QString* text : { &CardReaderDevice, &CardReaderEMVDevice, &CardReaderComPort, &CardReaderLaneID,
                 &EmployeeCardNumber, &ScannedValue, &CardReaderMessage })
            text->clear();
    }
} g_finalization;

} // namespace

void LoadCardReaderSettings()
{
    if (!useCardServer())
        return;
    RegistryKey key;
    if (!key.openKeyReadOnly(kWorkstationKey))
        return;
    const auto readText = [&key](const char* name, QString& value) {
        const QString valueName = QString::fromLatin1(name);
        if (key.valueExists(valueName))
            value = key.readString(valueName);
    };
    const auto readBool = [&key](const char* name, bool& value) {
        const QString valueName = QString::fromLatin1(name);
        if (key.valueExists(valueName))
            value = key.readBool(valueName);
    };
    readText("Credit Card Device", CardReaderDevice);
    readText("EMV Credit Card Device", CardReaderEMVDevice);
    readText("Credit Card Device Com Port", CardReaderComPort);
    readText("Lane ID", CardReaderLaneID);
    readBool("Use Card Reader For Employee Cards", UseEmployeeCardReader);
    readBool("EMV Compatible", CardReaderEMVCompatible);
    key.closeKey();
}

bool InitEmployeeCardDevices(const QString& pdcDevice, const QString& emvDevice, bool emvCompatible)
{
    CardReaderMessage.clear();
    if (!useCardServer() || !UseEmployeeCardReader)
        return false;
    TvtCardServices* service = CardService();
    service->setEMVDeviceName(emvCompatible ? emvDevice : QString());
    service->setPDCDeviceName(pdcDevice);
    QString message;
    const bool result = service->InitializeDevices(message);
    CardReaderMessage = message;
    return result;
}

bool ReadEmployeeCard(bool isEmployee)
{
    CardReaderMessage.clear();
    TCardTransaction transaction;
    const QString name = isEmployee ? kEmployeeCard : kOtherCard;
    transaction.setActionCode(cacGetPrepaidStripe);
    transaction.setPurchaseAmount(Money());
    transaction.setMerchantNumber(name);
    transaction.setInvoiceNumber(name);
    transaction.setCashier(name);
    CardService()->ProcessCardTransaction(transaction);
    if (!transaction.ResponseGood()) {
        CardReaderMessage = transaction.ResponseMessage();
        return false;
    }
    EmployeeCardNumber = transaction.CardNumber();
    CardReaderMessage = transaction.ResponseMessage();
    CleanEmployeeCardNumber(isEmployee);
    if (EmployeeCardNumber.isEmpty()) {
        // Never the last card holder's number in place of this one's.
        ScannedValue.clear();
        CardReaderMessage = kShortCardReadMessage;
        return false;
    }
    return true;
}

void CleanEmployeeCardNumber(bool)
{
    const QString digits = KeepDigits(narrowedToCodePage(EmployeeCardNumber), 0).left(kMaxCardDigits);
    if (digits.size() < kMinCardDigits) {
        appBeeper().beep();
        EmployeeCardNumber.clear();
        return;
    }
    EmployeeCardNumber = digits;
    AddToScannedValue(digits);
}

void AddToScannedValue(const QString& text)
{
    if (text.size() > kMaxCardDigits) {
        appBeeper().beep();
        ScannedValue.clear();
        return;
    }
    ScannedValue = text;
}

void SetScannedValue(const QString& text)
{
    ScannedValue = text;
}
