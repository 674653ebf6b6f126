#pragma once

#include "format/Money.h"
#include "timeclock/AmountEntry.h"
#include "widgets/TouchDialog.h"

#include <QDate>

class QFrame;
class QLabel;
class QListWidget;
class QTimer;
class SmoothButton;
class TdcTouchButton;

// The suite's amount keypad: a money amount typed as cents, or a whole
// percentage, with the limits of the payment screens around it. Reached only
// through ShowPayPad and ShowAmountPad. The side panels for quick cash, tip
// percentages, tenders and cards stand left of the keypad, hidden; the form
// narrows to the keypad alone where the caller's panel type asks.
class TformNumberPadPay : public TouchDialog
{
    Q_OBJECT

public:
    explicit TformNumberPadPay(QWidget* owner);
    ~TformNumberPadPay() override;

    // The side panels, left to right, and the keypad beside them.
    QFrame* panelQuickCash;
    QFrame* panelTips;
    QFrame* panelTenders;
    QFrame* panelCard;
    QFrame* panelKeypad;
    QListWidget* lstTenders;
    QFrame* panelTest;
    QFrame* shpDisplay;
    QLabel* labDisplay;
    QList<TdcTouchButton*> btnNumbers;
    TdcTouchButton* btnClear;
    TdcTouchButton* btnBackspace;
    TdcTouchButton* btnCancel;
    SmoothButton* btnOk;
    SmoothButton* btnPayFull;
    SmoothButton* btnPayHalf;
    QTimer* TimerScan;
    QTimer* timerBlink;

    AmountEntry entry;
    bool FOKPressed = false;
    int FTillItem = 0;
    bool FUsingCardServer = false;
    // Read when the keypad is created, for the card side.
    bool FAllowAVS = false;
    bool FAllowCVV = false;
    bool FAllowTips = false;
    bool FRequireLastFour = false;
    Money FSignatureLineOverAmount;
    QDate FBusinessDay;
    // Kept for the card side, which has no other use for them here.
    QString FCustomerCode;
    int FTicketNumber = 0;
    Money FGrandTotal;
    Money FTaxAmount;
    Money FGratuity;
    bool FEMVTip = false;
    bool FPromptForAmountOK = true;
    bool FOnlineOrder = false;
    // Permission 62 allowed a bar tab other than the default amount.
    bool FAllowEditPreAuth = false;

    // The amount on the display; setting it keeps the limits, as SetAmount.
    Money Value() const { return entry.FValue; }
    void setValue(Money value) { SetAmount(value); }
    bool OKPressed() const { return FOKPressed; }

    void FormCreate();
    void btnNumberClick(TdcTouchButton* Sender);
    void btnClearClick();
    void btnBackspaceClick();
    void btnOkClick();
    void btnCancelClick();
    void btnPayFullClick();
    void btnPayHalfClick();
    void FormKeyUp(QKeyEvent* event);
    bool FormCloseQuery();

    void AddDigit(const QString& text);
    void RefreshAmount();
    void SetAmount(Money amount);
    // The display shows text in red, on a second and off a second, until
    // the next refresh.
    void startBlinking(const QString& text);
    bool isBlinking() const;
    // Side panels hidden and the form as wide as the keypad.
    void showKeypadOnly();

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showMessages(const QStringList& messages);
    void blinkTick();
};

// Opens the amount keypad over AOwner. dAmount is the full amount and, on
// return, whatever the keypad showed, OK or Cancel. sTender receives the
// tender after OK for panel types 3 and 5; nTillItem comes back unchanged.
// True when OK closed it; panel type 3 with nothing to pay shows "This ticket
// has a balance of zero." and opens nothing.
bool ShowPayPad(QWidget* AOwner, Money& dAmount, Money dTicketTotal, const QString& sCaption, int nPanelType,
    QString& sTender, const QString& sCustomerCode, int nTicketNumber, Money dGrandTotal, Money dTaxAmount,
    Money dGratuity, int& nTillItem, int nPreAuthType, Money dOnAccountAmount);

// ShowPayPad without a ticket.
bool ShowAmountPad(QWidget* AOwner, Money& dAmount, Money dTicketTotal, const QString& sCaption, int nPanelType,
    QString& sTender, int nPreAuthType, Money dOnAccountAmount);
