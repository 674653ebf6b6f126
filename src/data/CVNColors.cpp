#include "data/CVNColors.h"

#include "data/dmCVNMain.h"

quint32 FirstWarningColor = 0;
quint32 SecondWarningColor = 0;
quint32 ThirdWarningColor = 0;
quint32 PastDueColor = 0;
quint32 RequiredColor = 0;
quint32 NotIncludedColor = 0;
quint32 IncludedColor = 0;

namespace
{

struct StatusColor {
    quint32* color;
    const char* option;
    quint32 fallback;
};

const StatusColor kStatusColors[] = {
    { &FirstWarningColor, "First Warning Color", 0x008000 },
    { &SecondWarningColor, "Second Warning Color", 0x00FFFF },
    { &ThirdWarningColor, "Third Warning Color", 0x00B0F0 },
    { &PastDueColor, "Past Due Color", 0x0000FF },
    { &RequiredColor, "Required Color", 0x00FFFF },
    { &NotIncludedColor, "Not Included Color", 0x0000FF },
    { &IncludedColor, "Included Color", 0x80A000 },
};

} // namespace

void LoadStatusColors()
{
    for (const StatusColor& entry : kStatusColors) {
        const int value = DataModuleMain->GetAppOptionInteger(QString::fromLatin1(entry.option));
        *entry.color = value == 0 ? entry.fallback : quint32(value);
    }
}
