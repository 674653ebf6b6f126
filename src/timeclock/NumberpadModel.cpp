#include "timeclock/NumberpadModel.h"

#include "data/CVNCommon.h"
#include "data/dmCVNMain.h"

namespace
{

constexpr int kGuestLimit = 2;
constexpr int kNumberLimit = 8;
// A PIN mode takes characters until more than this many are held.
constexpr int kPinLimit = 30;
constexpr int kCardFieldLimit = 30;

} // namespace

NumberpadModel::NumberpadModel(int nPINMode, bool boGuestMode)
    : FPINMode(nPINMode > 0 ? nPINMode : kNumberEntryMode), FGuestMode(boGuestMode)
{
}

void NumberpadModel::SetValue(const QString& value)
{
    FValue = value;
    m_fingerprint = false;
}

void NumberpadModel::setFingerprintValue()
{
    FValue = kFingerprintLoginMarker;
    m_fingerprint = true;
}

bool NumberpadModel::AddKey(const QString& text)
{
    const qsizetype length = FValue.size();
    if ((FGuestMode && length >= kGuestLimit) || (FPINMode == kNumberEntryMode && length >= kNumberLimit)
        || (FPINMode > kNumberEntryMode && length > kPinLimit))
        return false;
    SetValue(FValue + text);
    return true;
}

void NumberpadModel::backspace()
{
    if (!FValue.isEmpty())
        SetValue(FValue.chopped(1));
}

QString NumberpadModel::displayText() const
{
    if (FPINMode == kNumberEntryMode)
        return FValue;
    if (m_fingerprint)
        return QStringLiteral("Checking Fingerprint");
    return QString(std::min<qsizetype>(FValue.size(), kPinLimit), u'*');
}

int NumberpadModel::numberValue() const
{
    if (FPINMode != kNumberEntryMode || FValue.isEmpty())
        return 0;
    bool ok = false;
    const int value = FValue.toInt(&ok);
    return ok ? value : 0;
}

std::optional<CardNumberInput> parseCardNumberText(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    CardNumberInput input;
    QString t = text;
    // A stripe ends with "?"; one at the very start is no end sentinel.
    input.scanned = t.indexOf(u'?') > 0;
    if (t.contains(u';'))
        t.truncate(kCardFieldLimit);
    if (!t.startsWith(u'~'))
        t = DigitsOnly(t, 0);
    t.truncate(kCardFieldLimit);
    input.value = t;
    return input;
}
