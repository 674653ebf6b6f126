#pragma once

#include <QString>
#include <optional>

// Modes of the PIN keypad: number entry is 0 (or less), user login 1, a
// manager's PIN 2 (or more).
inline constexpr int kNumberEntryMode = 0;
inline constexpr int kUserLoginMode = 1;
inline constexpr int kManagerPinMode = 2;

// The value the keypad holds and how it shows, apart from the widgets.
class NumberpadModel
{
public:
    // A mode below 0 is number entry.
    explicit NumberpadModel(int nPINMode = kNumberEntryMode, bool boGuestMode = false);

    int pinMode() const { return FPINMode; }
    bool guestMode() const { return FGuestMode; }
    void setGuestMode(bool value) { FGuestMode = value; }

    const QString& Value() const { return FValue; }
    // A typed or swiped value; whatever it reads, it is not a fingerprint.
    void SetValue(const QString& value);
    // The fingerprint reader verified a staff member: the value is the
    // fingerprint marker, which only this path can put there.
    void setFingerprintValue();
    bool isFingerprintValue() const { return m_fingerprint; }
    // False when the value is at its limit (the caller beeps). The limit is
    // tested before the text is added, so "00" may end one over it.
    bool AddKey(const QString& text);
    void backspace();
    // The value in number entry; one asterisk a character (at most 30) for a PIN.
    QString displayText() const;
    // What number entry hands back: 0 when empty, in a PIN mode, or when the
    // value is no whole number that fits.
    int numberValue() const;

private:
    int FPINMode;
    bool FGuestMode;
    QString FValue;
    bool m_fingerprint = false;
};

// What the card-number field makes of its text: the value to take, and
// whether a whole stripe (the end sentinel "?") arrived. Nothing for an empty field.
struct CardNumberInput {
    QString value;
    bool scanned = false;
};
std::optional<CardNumberInput> parseCardNumberText(const QString& text);
