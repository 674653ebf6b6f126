/*
 * Holds the amount keypad's entry state and its rules. Key presses edit a digit string, and
 * RefreshAmount turns that string into FValue. SetAmount goes the other way: it clamps a chosen
 * amount to the refund, account and ticket limits, then writes its digits back. closeCheck
 * re-tests the same limits when OK is pressed and reports what the form should do. The free
 * functions build the Pay full and Pay half captions and derive half, tip and whole-unit amounts;
 * every edit method that changes the digits ends by recomputing FValue from them.
 */
#include "timeclock/NumberpadPayModel.h"

#include "format/NumberFormat.h"

namespace
{

constexpr qsizetype kDigitLimit = 8;
// Raw units in one cent, so digitsOf's division leaves the digit string counting cents.
constexpr std::int64_t kRawPerCent = Money::kScale / 100;

const QString kRefundPattern = QStringLiteral("$#,###.00");
const QString kChargePattern = QStringLiteral("$#,##0.00");

// The value's whole cents, or whole units in percent entry, cut toward zero.
QString digitsOf(Money value, bool percent)
{
    // Dividing the raw value truncates: 12.349 in amount entry gives "1234" and 15.5 in percent
    // entry gives "15", which RefreshAmount reads back as 12.34 and 15.
    const std::int64_t unit = percent ? Money::kScale : kRawPerCent;
    return QString::number(value.raw() / unit);
}

} // namespace

// Example: 0.05 halves to 0.025 and comes back as 0.03; 0.07 gives 0.04.
Money halfToCents(Money amount)
{
    // Half of a ten-thousandth is cut, which never moves the rounding to cents.
    return Money::fromRaw(amount.raw() / 2).roundedToCents();
}

bool isDropCaption(const QString& caption)
{
    // The match needs a space before "drop", so "Cash Drop" counts but a caption that starts with
    // "Drop" does not.
    return caption.toLower().contains(QStringLiteral(" drop"));
}

bool NumberpadPayModel::AddDigit(const QString& text)
{
    // The first key after the keypad opens with the caller's amount starts a fresh entry instead
    // of appending to that amount's digits.
    if (FUsingDefaultAmount) {
        FStringValue.clear();
        FUsingDefaultAmount = false;
    }
    // A full string refuses the key and leaves both the digits and FValue unchanged.
    if (FStringValue.size() >= kDigitLimit)
        return false;
    FStringValue += text;
    RefreshAmount();
    return true;
}

bool NumberpadPayModel::backspace()
{
    // Cleared even when nothing is removed, so after backspacing into a default amount the next
    // digit appends to its remaining digits rather than replacing them.
    FUsingDefaultAmount = false;
    if (FStringValue.isEmpty())
        return false;
    FStringValue.chop(1);
    RefreshAmount();
    return true;
}

void NumberpadPayModel::clear()
{
    FUsingDefaultAmount = false;
    FStringValue.clear();
    RefreshAmount();
}

void NumberpadPayModel::RefreshAmount()
{
    // QString::toLongLong gives 0 for text it cannot parse; nine typed digits fit easily in 64
    // bits.
    const std::int64_t number = FStringValue.isEmpty() ? 0 : FStringValue.toLongLong();
    // In percent entry the digits are whole units: "15" becomes 15 cents times 100, that is 15.00.
    FValue = isPercent() ? Money::fromCents(number) * 100 : Money::fromCents(number);
}

QString NumberpadPayModel::displayText() const
{
    if (isPercent())
        return formatFloat(QStringLiteral("##0 %"), FValue);
    return formatFloat(QStringLiteral("#,##0.00"), FValue);
}

QStringList NumberpadPayModel::SetAmount(Money amount)
{
    QStringList messages;
    // The limits apply in this order, and each may lower amount further; every limit met adds its
    // message, so a refund cap and a charge cap can both be reported.
    if (FRefundMode && amount > FFullAmount) {
        messages << QStringLiteral("A maximum amount of ") + formatFloat(kRefundPattern, FFullAmount)
                + QStringLiteral(" can be refunded");
        amount = FFullAmount;
    }
    // A positive account limit replaces the ticket-total cap, and the ticket cap is waived for bar
    // tabs and for cards that prompt for a tip, so those charges may exceed FTotalTicket.
    if (FRestrictPayAmount && !FDoingGiftCard) {
        if (FOnAccountAllowed > Money() && amount > FOnAccountAllowed) {
            messages << QStringLiteral("Total charged to account cannot be greater that the ticket total");
            amount = FOnAccountAllowed;
        } else if (FOnAccountAllowed <= Money() && amount > FTotalTicket && FPreAuthType != kPreAuthBarTab
            && !FCardPromptsForTip) {
            messages << QStringLiteral("The charge amount cannot be greater that the ticket total");
            amount = FTotalTicket;
        }
    }
    // Tested after clamping, so a zero gift-card amount only adds the balance message; the zero is
    // still stored.
    if (FRestrictPayAmount && FDoingGiftCard && amount == Money()) {
        messages << QStringLiteral("Gift card purchase is not authorized.\n\nGift card balance is ")
                + formatFloat(kChargePattern, FGiftCardBalance);
    }
    FValue = amount;
    // Passing through the digit string drops anything below a cent, or below a whole percent, so
    // FValue ends as the truncated amount rather than exactly the one given.
    FStringValue = digitsOf(amount, isPercent());
    RefreshAmount();
    return messages;
}

NumberpadPayModel::CloseCheck NumberpadPayModel::closeCheck(Money defaultTabAmount) const
{
    using Kind = CloseCheck::Kind;
    // Tested before FRestrictPayAmount, so the refund cap holds on every panel; the first failing
    // rule wins and carries the amount the form should substitute.
    if (FRefundMode && FValue > FFullAmount)
        return { Kind::Refuse,
            QStringLiteral("A maximum amount of ") + formatFloat(kRefundPattern, FFullAmount)
                + QStringLiteral(" can be refunded"),
            FFullAmount };
    if (!FRestrictPayAmount)
        return {};
    // A positive account limit is then the only charge check; the bar-tab and ticket-total tests
    // below are skipped.
    if (FOnAccountAllowed > Money()) {
        if (FValue > FOnAccountAllowed)
            return { Kind::Refuse, QStringLiteral("Total charged to account cannot be greater that the ticket total"),
                FOnAccountAllowed };
        return {};
    }
    // Any difference from the default tab amount, higher or lower, asks for permission; an equal
    // amount closes without it.
    if (FPreAuthType == kPreAuthBarTab)
        return FValue != defaultTabAmount ? CloseCheck { Kind::AskTabPermission, QString(), Money() } : CloseCheck {};
    if (FValue > FTotalTicket)
        return { Kind::Refuse,
            QStringLiteral("A charge amount of ") + formatFloat(kChargePattern, FValue)
                + QStringLiteral(" cannot be greater that the ticket total of ")
                + formatFloat(kRefundPattern, FTotalTicket),
            FTotalTicket };
    return {};
}

Money NumberpadPayModel::payHalfAmount() const
{
    // Example: a drop of 500.00 with an opening bank of 100.00 gives 400.00, leaving the bank in
    // the drawer.
    if (FDoingDrop)
        return (FFullAmount - FOpeningDriverBankCash).roundedToCents();
    return halfToCents(FFullAmount);
}

PayButtons payButtonsFor(const PayButtonsRequest& request)
{
    PayButtons buttons;
    // Pre-auth types from 2 on hide Pay half, except a refund.
    buttons.halfVisible = request.preAuthType < 2 || request.preAuthType == kPreAuthRefund;
    buttons.fullCaption = QStringLiteral(" Pay full amount of ");
    buttons.halfCaption = QStringLiteral("Pay half");
    // These panels, or a bar-tab pre-auth, hide both buttons unless the panel is the grand-total
    // one or the keypad is doing a drop; a zero amount hides them in every case.
    const bool panelHides = request.panelType == kPanelNoPayButtons || request.panelType == kPanelCashTips
        || request.preAuthType == kPreAuthBarTab;
    if (request.amount == Money() || (panelHides && request.panelType != kPanelGrandTotal && !request.drop)) {
        buttons.fullVisible = false;
        buttons.halfVisible = false;
        return buttons;
    }
    const QString amount = formatCurrency(request.amount);
    if (request.drop) {
        buttons.fullCaption = QStringLiteral("Drop amount of ") + amount;
        // Keep is offered only when the drop exceeds the bank; dropping 80.00 with a 100.00 bank
        // hides the second button.
        if (request.amount > request.openingBank)
            buttons.halfCaption = QStringLiteral("Keep ") + formatCurrency(request.openingBank);
        else
            buttons.halfVisible = false;
    } else if (request.refund) {
        buttons.fullCaption = QStringLiteral("Full refund ") + amount;
        // An online-order refund keeps the plain "Pay half" caption, and its visibility still
        // follows the pre-auth rule set above.
        if (!request.onlineOrder)
            buttons.halfCaption = QStringLiteral("Refund half ") + formatCurrency(halfToCents(request.amount));
    } else {
        buttons.fullCaption = QStringLiteral("Pay full amount of ") + amount;
        buttons.halfCaption = QStringLiteral("Pay half ") + formatCurrency(halfToCents(request.amount));
    }
    return buttons;
}

Money tipAmount(Money ticketTotal, int percent)
{
    // Ties go to even on the raw quotient: raw products 250 and 350 give 2 and 4, and -350 gives
    // -4, because C++ division truncates toward zero and the rounding step moves away from it.
    const std::int64_t product = (ticketTotal * percent).raw();
    std::int64_t quotient = product / 100;
    const std::int64_t remainder = product % 100;
    const std::int64_t twice = 2 * (remainder < 0 ? -remainder : remainder);
    const std::int64_t away = product < 0 ? -1 : 1;
    if (twice > 100 || (twice == 100 && quotient % 2 != 0))
        quotient += away;
    return Money::fromRaw(quotient);
}

Money nextWholeAmount(Money amount)
{
    // One whole currency unit in raw form. Example: 12.30 is not a multiple, so the result is
    // 13.00, while 12.00 comes back unchanged.
    const std::int64_t unit = Money::fromCents(100).raw();
    if (amount.raw() % unit == 0)
        return amount;
    return Money::fromRaw((amount.raw() / unit + 1) * unit);
}
