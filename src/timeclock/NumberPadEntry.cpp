#include "timeclock/NumberPadEntry.h"

#include "data/CVNCommon.h"
#include "data/dmCVNMain.h"

namespace
{

constexpr int GuestLimit = 2;
constexpr int NumberLimit = 8;
// A PIN mode takes characters until more than this many are held.
constexpr int PINLimit = 30;
constexpr int CardFieldLimit = 30;

} // namespace

NumberPadEntry::NumberPadEntry(int nPINMode, bool boGuestMode)
    : FPINMode(nPINMode > 0 ? nPINMode : npmNumber), FGuestMode(boGuestMode)
{
}

void NumberPadEntry::SetValue(const QString& value)
{
    FValue = value;
    FFingerprint = false;
}

void NumberPadEntry::SetFingerprintValue()
{
    FValue = kFingerprintLoginMarker;
    FFingerprint = true;
}

bool NumberPadEntry::AddKey(const QString& text)
{
    const qsizetype length = FValue.size();
    if ((FGuestMode && length >= GuestLimit) || (FPINMode == npmNumber && length >= NumberLimit)
        || (FPINMode > npmNumber && length > PINLimit))
        return false;
    SetValue(FValue + text);
    return true;
}

void NumberPadEntry::Backspace()
{
    if (!FValue.isEmpty())
        SetValue(FValue.chopped(1));
}

QString NumberPadEntry::DisplayText() const
{
    if (FPINMode == npmNumber)
        return FValue;
    if (FFingerprint)
        return QStringLiteral("Checking Fingerprint");
    return QString(std::min<qsizetype>(FValue.size(), PINLimit), u'*');
}

int NumberPadEntry::NumberValue() const
{
    if (FPINMode != npmNumber || FValue.isEmpty())
        return 0;
    bool ok = false;
    const int value = FValue.toInt(&ok);
    return ok ? value : 0;
}

std::optional<CardNumberInput> ParseCardNumberText(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    CardNumberInput input;
    QString t = text;
    // A stripe ends with "?"; one at the very start is no end sentinel.
    input.Scanned = t.indexOf(u'?') > 0;
    if (t.contains(u';'))
        t.truncate(CardFieldLimit);
    if (!t.startsWith(u'~'))
        t = DigitsOnly(t, 0);
    t.truncate(CardFieldLimit);
    input.Value = t;
    return input;
}
