#pragma once

#include "widgets/TouchDialog.h"

#include <memory>
#include <optional>

class FingerprintCapture;
class QFrame;
class QLabel;
class QLineEdit;
class QTimer;
class TdcTouchButton;

// Modes of the PIN keypad: number entry is 0 (or less), user login 1, a
// manager's PIN 2 (or more).
inline constexpr int npmNumber = 0;
inline constexpr int npmUserLogin = 1;
inline constexpr int npmManagerPIN = 2;

// The value the keypad holds and how it shows, apart from the widgets.
class TNumberPadEntry
{
public:
    // A mode below 0 is number entry.
    explicit TNumberPadEntry(int nPINMode = npmNumber, bool boGuestMode = false);

    int PINMode() const { return FPINMode; }
    bool GuestMode() const { return FGuestMode; }
    void SetGuestMode(bool value) { FGuestMode = value; }

    const QString& Value() const { return FValue; }
    // A typed or swiped value; whatever it reads, it is not a fingerprint.
    void SetValue(const QString& value);
    // The fingerprint reader verified a staff member: the value is the
    // fingerprint marker, which only this path can put there.
    void SetFingerprintValue();
    bool IsFingerprintValue() const { return FFingerprint; }
    // False when the value is at its limit (the caller beeps). The limit is
    // tested before the text is added, so "00" may end one over it.
    bool AddKey(const QString& text);
    void Backspace();
    // The value in number entry; one asterisk a character (at most 30) for a PIN.
    QString DisplayText() const;
    // What number entry hands back: 0 when empty, in a PIN mode, or when the
    // value is no whole number that fits.
    int NumberValue() const;

private:
    int FPINMode;
    bool FGuestMode;
    QString FValue;
    bool FFingerprint = false;
};

// What the card-number field makes of its text: the value to take, and
// whether a whole stripe (the end sentinel "?") arrived. Nothing for an empty field.
struct TCardNumberInput {
    QString Value;
    bool Scanned = false;
};
std::optional<TCardNumberInput> ParseCardNumberText(const QString& text);

// The small modal keypad for a number, a staff member's PIN or a manager's
// PIN. In a PIN mode it closes only once the value passed the data module's
// login or manager check. Reached only through ShowNumberPad.
class TformNumberPad : public TouchDialog
{
    Q_OBJECT

public:
    explicit TformNumberPad(QWidget* owner);
    ~TformNumberPad() override;

    QFrame* shpDisplay;
    QLabel* labDisplay;
    QLabel* labFingerprintMessage;
    QList<TdcTouchButton*> btnNumbers;
    TdcTouchButton* btnClear;
    TdcTouchButton* btnBackspace;
    TdcTouchButton* btnOk;
    TdcTouchButton* btnCancel;
    TdcTouchButton* btnEmployeeCard;
    QLineEdit* edCardNumber;
    QLineEdit* edPassword;
    QTimer* TimerScan;

    TNumberPadEntry FEntry;
    bool FOKPressed = false;
    // Set by a fingerprint match; empty for a typed PIN.
    QString FUserCode;
    bool FFingerprintRunning = false;
    bool boScanned = false;

    void btnNumberClick(TdcTouchButton* Sender);
    void btnClearClick();
    void btnBackspaceClick();
    void btnOkClick();
    void btnCancelClick();
    bool FormCloseQuery();
    void FormKeyUp(QKeyEvent* event);
    void FormKeyPress(const QString& text);
    void TimerScanTimer();
    void edPasswordChange();
    void edCardNumberChange();
    void edCardNumberExit();
    void FormShow();
    void btnEmployeeCardClick();

    void SetMode(int nPINMode);
    void SetValue(const QString& value);
    void AddKey(const QString& text);
    bool CheckPIN();
    void ClearLogin();
    void ParseCardNumberInput();
    void StartFingerprintCapture();

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<FingerprintCapture> FCapture;
};

// Opens the keypad modally. In number entry nValue starts the value and
// receives it after OK; after OK in a PIN mode it becomes 0 (the data module
// holds whom the PIN identified); after Cancel it is unchanged. The Employee
// Card button shows when boEmployeeCard is set and the workstation reads
// employee cards. False when the keypad was cancelled, or in a PIN mode when
// no staff exist at all (the keypad is then never shown).
bool ShowNumberPad(QWidget* AOwner, int& nValue, const QString& sCaption, int nPINMode, bool boEmployeeCard);
