#pragma once

#include "db/Database.h"
#include "timeclock/NumberpadModel.h"
#include "widgets/TouchDialog.h"

#include <memory>

class FingerprintCapture;
class FingerprintSample;
class QFrame;
class QLabel;
class QLineEdit;
class QTimer;
class TdcTouchButton;

// The small modal keypad for a number, a staff member's PIN or a manager's
// PIN. In a PIN mode it closes only once the value passed the data module's
// login or manager check. Reached only through ShowNumberPad.
class TformNumberPad : public TouchDialog
{
    Q_OBJECT

public:
    TformNumberPad(QWidget* owner, const Database& db);
    ~TformNumberPad() override;

    QFrame* shpDisplay;
    QLabel* labDisplay;
    QLabel* labFingerprintMessage;
    // Receives the picture of each fingerprint sample; never shown.
    QLabel* Image1;
    QList<TdcTouchButton*> btnNumbers;
    TdcTouchButton* btnClear;
    TdcTouchButton* btnBackspace;
    TdcTouchButton* btnOk;
    TdcTouchButton* btnCancel;
    TdcTouchButton* btnEmployeeCard;
    QLineEdit* edCardNumber;
    QLineEdit* edPassword;
    QTimer* TimerScan;

    NumberpadModel entry;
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

    void setMode(int nPINMode);
    void SetValue(const QString& value);
    void AddKey(const QString& text);
    bool CheckPIN();
    void ClearLogin();
    void ParseCardNumberInput();
    void StartFingerprintCapture();
    // Fingerprint reader events
    void DPFPCapture1Complete(const QString& ReaderSerNum, const std::shared_ptr<const FingerprintSample>& pSample);
    void DPFPCapture1ReaderConnect(const QString& ReaderSerNum);
    void DPFPCapture1ReaderDisconnect(const QString& ReaderSerNum);

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    Database m_db;
    std::unique_ptr<FingerprintCapture> m_capture;
};

// Opens the keypad modally. In number entry nValue starts the value and
// receives it after OK; after OK in a PIN mode it becomes 0 (the data module
// holds whom the PIN identified); after Cancel it is unchanged. The Employee
// Card button shows when boEmployeeCard is set and the workstation reads
// employee cards. False when the keypad was cancelled, or in a PIN mode when
// no staff exist at all (the keypad is then never shown).
bool ShowNumberPad(
    const Database& db, QWidget* AOwner, int& nValue, const QString& sCaption, int nPINMode, bool boEmployeeCard);
