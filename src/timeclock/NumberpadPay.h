#pragma once

#include "cards/CardTransaction.h"
#include "db/Database.h"
#include "format/Money.h"
#include "timeclock/NumberpadPayModel.h"
#include "widgets/TouchDialog.h"

#include <QDate>
#include <memory>

class QCheckBox;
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
    TformNumberPadPay(QWidget* owner, const Database& db);
    ~TformNumberPadPay() override;

    // The side panels, left to right, and the keypad beside them.
    QFrame* panelQuickCash;
    QFrame* panelTips;
    QFrame* panelTenders;
    QFrame* panelCard;
    QFrame* panelKeypad;
    QListWidget* lstTenders;
    // Quick cash, the next whole amount and the tip percentages.
    SmoothButton* btn50;
    SmoothButton* btn20;
    SmoothButton* btn10;
    SmoothButton* btn5;
    SmoothButton* btnNextAmountAll;
    SmoothButton* btnTip25;
    SmoothButton* btnTip20;
    SmoothButton* btnTip18;
    SmoothButton* btnTip15;
    SmoothButton* btnTip10;
    // The card panel and the processing notice over the keypad.
    QLabel* labInstructions;
    QLabel* labStep;
    QLabel* labTestMode;
    QLabel* labCardProcessor;
    QCheckBox* ckForceDuplicate;
    QCheckBox* ckVoiceAuthorization;
    QFrame* panelCardProcessing;
    SmoothButton* btnManualCard;
    QLabel* panelProcessing;
    QLabel* panelTest;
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

    NumberpadPayModel entry;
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

    // The card side. A swipe typed by a keyboard-style reader is collected
    // here and parsed into the card fields.
    QString FCardTracks;
    bool FScanningNow = false;
    bool FHaveTrack2 = false;
    QString FTrack2;
    QString FCardNumber;
    // Four digits, month then year.
    QString FCardExpiration;
    QString FCardName;
    QString FCardStreet;
    QString FCardPostalCode;
    QString FCardCVV;
    bool FCardPresent = false;
    bool FCardSwiped = false;
    bool FPromptForNumber = false;
    bool FIsMercury = false;
    bool FIsRemitra = false;
    bool FIsRemitraGift = false;
    bool FReducedPaymentFlag = false;
    QString FCVVResponse;
    QString FAVSResponse;
    QString FInternalTenderType;
    // Permission 37: the user may see a gift card's balance.
    bool FAllowRetrieveGiftCardBalance = false;
    Money FNextAmount;
    std::unique_ptr<TCardTransaction> FCardTrans;

    // Window messages of the card side, posted as application messages.
    static constexpr int kSwipeCompleteMessage = 2663;
    static constexpr int kCardCheckMessage = 6419;
    static constexpr int kConnectionOpenedMessage = 33412;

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

    // The payment side.
    void btn50Click();
    void btn20Click();
    void btn10Click();
    void btn5Click();
    void btnTip25Click();
    void btnTip20Click();
    void btnTip18Click();
    void btnTip15Click();
    void btnTip10Click();
    void btnNextAmountAllClick();
    // The quick-cash captions in the workstation's currency format.
    void SetQuickCashCaptions();
    // The next whole amount for the "$?" button, which it shows.
    void prepareNextAmount(Money amount);
    void UpdateInstructions(const QString& extraText = QString());
    // Every typed character passes here first: a swipe is collected from its
    // "%" or ";" to the "?" that ends track 2, and then parsed; a pause of
    // TimerScan's interval without the end drops what was collected.
    void FormKeyPress(const QString& text);
    void ParseCardTracks();
    void Button1Click();
    void panelTestClick();
    // Drops a swipe being collected and every track read.
    void clearCardTracks();
    // The card side's steps that have nothing to do in this program.
    void btnManualCardClick();
    void ProcessGiftCard();
    void TimerScanTimer();
    void ckVoiceAuthorizationClick();
    // The check before closing in card-server mode: there is no card request
    // here to wait for, so it always lets the keypad close.
    bool cardCheckBeforeClose();
    void connectionOpened();
    // After OK in card-server mode: the approval notice, when one is due.
    void showCardPaymentResult();
    // The approval notice's text; empty when none is shown.
    QString cardPaymentResultText();

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void showMessages(const QStringList& messages);
    void blinkTick();
    void addQuickCash(int units);
    void addTip(int percent);

    Database m_db;
};

// Opens the amount keypad over AOwner. dAmount is the full amount and, on
// return, whatever the keypad showed, OK or Cancel. sTender receives the
// tender after OK for panel types 3 and 5; nTillItem comes back unchanged.
// True when OK closed it; panel type 3 with nothing to pay shows "This ticket
// has a balance of zero." and opens nothing.
bool ShowPayPad(const Database& db, QWidget* AOwner, Money& dAmount, Money dTicketTotal, const QString& sCaption,
    int nPanelType, QString& sTender, const QString& sCustomerCode, int nTicketNumber, Money dGrandTotal,
    Money dTaxAmount, Money dGratuity, int& nTillItem, int nPreAuthType, Money dOnAccountAmount);

// ShowPayPad without a ticket.
bool ShowAmountPad(const Database& db, QWidget* AOwner, Money& dAmount, Money dTicketTotal, const QString& sCaption,
    int nPanelType, QString& sTender, int nPreAuthType, Money dOnAccountAmount);
