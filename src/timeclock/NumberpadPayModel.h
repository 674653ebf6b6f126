#pragma once

#include "format/Money.h"

#include <QString>
#include <QStringList>

// Panel types of the amount keypad: what the caller's screen wants around it.
inline constexpr int kPanelNoPayButtons = 2;
inline constexpr int kPanelTender = 3;
inline constexpr int kPanelCashTips = 4;
inline constexpr int kPanelTenderAfterOk = 5;
inline constexpr int kPanelPayButtonsStay = 6;
inline constexpr int kPanelChargeLimits = 7;
inline constexpr int kPanelGrandTotal = 8;

// Pre-auth types: how the amount is entered and what closing it checks.
inline constexpr int kPreAuthAmount = 0;
inline constexpr int kPreAuthPercent = 1;
inline constexpr int kPreAuthAmountTooLow = 3;
inline constexpr int kPreAuthRefund = 4;
inline constexpr int kPreAuthBarTab = 5;
inline constexpr int kPreAuthAccountPayment = 7;

// The caption under which the keypad starts at the amount it is given.
inline const QString kEnterCashTipsCaption = QStringLiteral("Enter Cash Tips");

// What the amount keypad holds and decides, apart from its widgets: the
// typed digits, the value they stand for, the limits on it and the checks
// before it may close. The form shows its messages and asks for approvals.
class NumberpadPayModel
{
public:
    // The amount on the display.
    Money FValue;
    // The typed digits: cents in amount entry, whole percent in percent entry.
    QString FStringValue;
    // The display shows the caller's amount; the next digit replaces it.
    bool FUsingDefaultAmount = true;
    // 1: percent entry; any other value: amount entry.
    int FAmountType = 0;
    // The amount the caller passed in, also the most a refund may be.
    Money FFullAmount;
    Money FTotalTicket;
    // The most that may be charged to an account; 0 or less: no such limit.
    Money FOnAccountAllowed;
    bool FRefundMode = false;
    // The charge limits apply (panel type 7).
    bool FRestrictPayAmount = false;
    bool FDoingDrop = false;
    // The opening bank a drop keeps.
    Money FOpeningDriverBankCash;
    int FPreAuthType = 0;
    int FShowPanelType = 0;
    bool FDoingGiftCard = false;
    Money FGiftCardBalance;
    // The card transaction asks the card holder for the tip, so the charge may
    // pass the ticket total.
    bool FCardPromptsForTip = false;

    bool isPercent() const { return FAmountType == 1; }

    // Adds a key's text ("0".."9" or "00"); false when eight characters are
    // typed already (the caller beeps). The limit is tested before the text is
    // added, so "00" may reach nine.
    bool AddDigit(const QString& text);
    // False when there was nothing to remove (the display is left as it was).
    bool backspace();
    void clear();
    // Sets the value as a button or a check does, within the limits; returns
    // the messages of the limits it met, in order.
    QStringList SetAmount(Money amount);
    // The value the typed digits stand for, as the display refresh sets it.
    void RefreshAmount();
    QString displayText() const;

    // The check made when OK closes the keypad.
    struct CloseCheck {
        enum class Kind {
            Close,
            // The message is shown, the value becomes the corrected amount and
            // the keypad stays open.
            Refuse,
            // A bar tab that differs from the default amount needs permission 62
            // or a manager's approval.
            AskTabPermission,
        };
        Kind kind = Kind::Close;
        QString message;
        Money corrected;
    };
    CloseCheck closeCheck(Money defaultTabAmount) const;

    // Pay half in a drop keeps the opening bank; otherwise it is half the
    // full amount, both to whole cents.
    Money payHalfAmount() const;
};

// The Pay full and Pay half buttons as the keypad opens.
struct PayButtons {
    bool fullVisible = true;
    bool halfVisible = true;
    QString fullCaption;
    QString halfCaption;
};

struct PayButtonsRequest {
    Money amount;
    int panelType = 0;
    int preAuthType = 0;
    bool drop = false;
    bool refund = false;
    bool onlineOrder = false;
    Money openingBank;
};

// Captions read the amounts in the workstation's currency format.
PayButtons payButtonsFor(const PayButtonsRequest& request);

// "A drop" is any caption holding " drop", in any case.
bool isDropCaption(const QString& caption);

// Half of amount to whole cents, half a cent away from zero.
Money halfToCents(Money amount);

// A tip of percent on the ticket total, to the currency's four decimals with
// ties to even (the keypad then keeps whole cents).
Money tipAmount(Money ticketTotal, int percent);

// The amount itself when it is a whole number of currency units, else the
// whole unit above it.
Money nextWholeAmount(Money amount);
