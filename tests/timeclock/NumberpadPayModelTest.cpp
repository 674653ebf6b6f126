/*
 * Tests NumberpadPayModel, the widget-free logic behind the payment keypad, together with the free
 * functions payButtonsFor and isDropCaption. Most tests are tables: each case builds a fresh
 * model, sets its public F-fields, then feeds keys, SetAmount or closeCheck. It compares FValue,
 * the display text and the returned messages. US English format settings are installed before each
 * test, so amounts read as 1,234.56 and prices carry a $.
 */
#include "timeclock/NumberpadPayModel.h"
#include "format/FormatSettings.h"
#include "support/Fakes.h"

#include <QLocale>
#include <functional>
#include <gtest/gtest.h>

namespace
{

// Money::fromRaw works in finer units than cents; the case where 49995 raw is cut to 499 cents
// shows that a raw unit is a ten-thousandth.
Money cents(std::int64_t value)
{
    return Money::fromCents(value);
}

class NumberpadPayModelTest : public ::testing::Test
{
protected:
    // Display strings and dollar messages depend on the format settings, so fixing the locale
    // keeps the expected texts stable.
    void SetUp() override { initFormatSettings(QLocale(QStringLiteral("en_US"))); }
};

// Keys pressed on a keypad as it opens: a caller's amount set with the
// default mark, then digits, "<" for Backspace and "C".
struct KeyCase {
    const char* name;
    // 0 types cents; 1 types whole percent, stored as the percent times one hundred in cents.
    int amountType;
    Money start;
    QStringList keys;
    QString display;
    Money value;
    // The number of AddDigit calls that returned false.
    int refused;
    // The expected FUsingDefaultAmount after the keys: it stays true only while no key has been
    // pressed.
    bool stillDefault;
};

TEST_F(NumberpadPayModelTest, KeysTypeCentsOrWholePercentUpToTheirLimit)
{
    // The limit is nine typed digits. 1234567 then 00 makes nine, 123456700 cents, and an 8 after
    // them would be a tenth, so it is refused. Eight ones then 00 would also make ten, so 00 is
    // refused whole. Backspace on the default 1250 leaves 125, shown as 1.25.
    const KeyCase cases[] = {
        { "the first digit replaces the default amount", 0, cents(1250), { "7" }, "0.07", cents(7), 0, false },
        { "the default amount shows until a key", 0, cents(1250), {}, "12.50", cents(1250), 0, true },
        { "seven digits and 00 give nine, shown as cents", 0, {}, { "1", "2", "3", "4", "5", "6", "7", "00" },
            "1,234,567.00", cents(123456700), 0, false },
        { "a digit past the limit is refused", 0, {}, { "1", "2", "3", "4", "5", "6", "7", "00", "8" }, "1,234,567.00",
            cents(123456700), 1, false },
        { "eight digits refuse 00", 0, {}, { "1", "1", "1", "1", "1", "1", "1", "1", "00" }, "111,111.11",
            cents(11111111), 1, false },
        { "backspace on one digit shows zero", 0, {}, { "5", "<" }, "0.00", Money(), 0, false },
        { "backspace drops the last digit", 0, {}, { "5", "2", "<" }, "0.05", cents(5), 0, false },
        { "backspace on the default amount drops its last digit", 0, cents(1250), { "<" }, "1.25", cents(125), 0,
            false },
        { "C shows zero and the next digits start afresh", 0, cents(1250), { "C", "3" }, "0.03", cents(3), 0, false },
        { "percent entry reads whole percent", 1, {}, { "1", "5" }, "15 %", cents(1500), 0, false },
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        NumberpadPayModel entry;
        entry.FAmountType = c.amountType;
        // SetAmount returns the messages about any limit it enforced; empty means the amount was
        // taken as given.
        EXPECT_TRUE(entry.SetAmount(c.start).isEmpty());
        int refused = 0;
        for (const QString& key : c.keys) {
            if (key == u"<")
                entry.backspace();
            else if (key == u"C")
                entry.clear();
            else
                refused += entry.AddDigit(key) ? 0 : 1;
        }
        EXPECT_EQ(entry.displayText(), c.display);
        EXPECT_EQ(entry.FValue, c.value);
        EXPECT_EQ(refused, c.refused);
        EXPECT_EQ(entry.FUsingDefaultAmount, c.stillDefault);
    }
}

// A value set by a button or a check, within the limits of the entry.
struct SetCase {
    const char* name;
    // Sets the limits on the fresh model before SetAmount is called.
    std::function<void(NumberpadPayModel&)> setUp;
    Money amount;
    // The exact messages SetAmount must return, in order; empty when no limit applies.
    QStringList messages;
    Money value;
    QString display;
};

// Each amount above a limit is clamped to that limit and the message is returned. Fractions below
// a cent are cut rather than rounded: 4.9995 becomes 4.99.
TEST_F(NumberpadPayModelTest, SetAmountKeepsTheLimitsAndCutsToWholeCents)
{
    const SetCase cases[] = {
        { "a refund above the full amount",
            [](NumberpadPayModel& e) {
                // The refund limit is FFullAmount; FRestrictPayAmount is not set here.
                e.FRefundMode = true;
                e.FFullAmount = cents(3000);
            },
            cents(3500), { "A maximum amount of $30.00 can be refunded" }, cents(3000), "30.00" },
        { "a charge above the ticket total",
            [](NumberpadPayModel& e) {
                e.FRestrictPayAmount = true;
                e.FTotalTicket = cents(2000);
            },
            cents(2500), { "The charge amount cannot be greater that the ticket total" }, cents(2000), "20.00" },
        { "a charge above the account's amount",
            [](NumberpadPayModel& e) {
                e.FRestrictPayAmount = true;
                e.FTotalTicket = cents(9000);
                // With an account amount set, that amount is the limit instead of the ticket
                // total, so 50.00 is clamped to 40.00, not 90.00.
                e.FOnAccountAllowed = cents(4000);
            },
            cents(5000), { "Total charged to account cannot be greater that the ticket total" }, cents(4000), "40.00" },
        { "a bar tab passes the ticket total",
            [](NumberpadPayModel& e) {
                e.FRestrictPayAmount = true;
                // No ticket total is set, yet 25.00 passes, because a bar tab is exempt from the
                // ticket-total limit.
                e.FPreAuthType = kPreAuthBarTab;
            },
            cents(2500), {}, cents(2500), "25.00" },
        { "a gift card of nothing",
            [](NumberpadPayModel& e) {
                e.FRestrictPayAmount = true;
                e.FDoingGiftCard = true;
                // A zero amount for a gift card is refused, and the balance of 1234 cents appears
                // in the message as $12.34.
                e.FGiftCardBalance = cents(1234);
            },
            Money(), { "Gift card purchase is not authorized.\n\nGift card balance is $12.34" }, Money(), "0.00" },
        { "a fraction of a cent is cut", [](NumberpadPayModel&) {}, Money::fromRaw(49995), {}, cents(499), "4.99" },
        { "percent entry shows a set value as whole percent", [](NumberpadPayModel& e) { e.FAmountType = 1; },
            cents(1500), {}, cents(1500), "15 %" },
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.name);
        NumberpadPayModel entry;
        c.setUp(entry);
        EXPECT_EQ(entry.SetAmount(c.amount), c.messages);
        EXPECT_EQ(entry.FValue, c.value);
        EXPECT_EQ(entry.displayText(), c.display);
    }
}

TEST_F(NumberpadPayModelTest, ClosingChecksTheLimitsTheTypedValueCouldPass)
{
    using Kind = NumberpadPayModel::CloseCheck::Kind;
    NumberpadPayModel charge;
    charge.FRestrictPayAmount = true;
    charge.FTotalTicket = cents(2000);
    // Typing 2, 5, 0, 0 gives 2500 cents, $25.00, above the 20.00 total.
    charge.FUsingDefaultAmount = false;
    for (const char* digit : { "2", "5", "0", "0" })
        charge.AddDigit(QString::fromLatin1(digit));
    // A refusal carries both a message naming the two amounts and a corrected value at the limit.
    // Feeding that value back through SetAmount gives a value that closes.
    NumberpadPayModel::CloseCheck check = charge.closeCheck(Money());
    EXPECT_EQ(check.kind, Kind::Refuse);
    EXPECT_EQ(
        check.message, QStringLiteral("A charge amount of $25.00 cannot be greater that the ticket total of $20.00"));
    EXPECT_EQ(check.corrected, cents(2000));
    EXPECT_TRUE(charge.SetAmount(check.corrected).isEmpty());
    EXPECT_EQ(charge.closeCheck(Money()).kind, Kind::Close);

    NumberpadPayModel refund;
    refund.FRefundMode = true;
    refund.FFullAmount = cents(50);
    // FValue is set directly, past SetAmount's clamping, so the limit can only be caught by
    // closeCheck itself.
    refund.FValue = cents(75);
    check = refund.closeCheck(Money());
    // The currency format shows fifty cents as $.50, with no leading zero.
    EXPECT_EQ(check.message, QStringLiteral("A maximum amount of $.50 can be refunded"));
    EXPECT_EQ(check.corrected, cents(50));

    NumberpadPayModel account;
    account.FRestrictPayAmount = true;
    account.FOnAccountAllowed = cents(1000);
    // The account amount of 10.00 exceeds the ticket total of 5.00. 8.00 closes because the
    // account amount replaces the total as the limit, and 10.01 is over it.
    account.FTotalTicket = cents(500);
    account.FValue = cents(800);
    EXPECT_EQ(account.closeCheck(Money()).kind, Kind::Close) << "the account's amount is the limit";
    account.FValue = cents(1001);
    EXPECT_EQ(account.closeCheck(Money()).message,
        QStringLiteral("Total charged to account cannot be greater that the ticket total"));

    NumberpadPayModel tab;
    tab.FRestrictPayAmount = true;
    tab.FPreAuthType = kPreAuthBarTab;
    tab.FValue = cents(5000);
    // For a tab, closeCheck's argument is the amount it may take without asking. A value equal to
    // it closes; any other value asks for tab permission.
    EXPECT_EQ(tab.closeCheck(cents(5000)).kind, Kind::Close);
    EXPECT_EQ(tab.closeCheck(cents(4000)).kind, Kind::AskTabPermission);

    NumberpadPayModel tips;
    tips.FValue = cents(1000000);
    // Neither a refund nor the charge limits are set, so even 10,000.00 closes.
    EXPECT_EQ(tips.closeCheck(Money()).kind, Kind::Close) << "no limits without the charge limits";
}

struct PayCase {
    const char* name;
    PayButtonsRequest request;
    bool fullVisible, halfVisible;
    QString full, half;
};

// The requests name only what differs from the defaults, which older GCC warns about.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
TEST_F(NumberpadPayModelTest, PayButtonsFollowThePanelThePreAuthAndTheMode)
{
    const Money thirty = cents(3000);
    // Pay half shows half the amount, rounded up. In a drop, the half button instead offers to
    // keep the opening bank, and only while the amount exceeds the bank. Whenever the full button
    // is hidden, its caption falls back to " Pay full amount of ", with a leading space. On the
    // cash-tips panel a drop still shows both buttons.
    const PayCase cases[] = {
        { "payment", { .amount = thirty }, true, true, "Pay full amount of $30.00", "Pay half $15.00" },
        { "refund", { .amount = thirty, .panelType = 1, .preAuthType = kPreAuthRefund, .refund = true }, true, true,
            "Full refund $30.00", "Refund half $15.00" },
        { "refund of an online order keeps Pay half's caption",
            { .amount = thirty, .panelType = 1, .preAuthType = kPreAuthRefund, .refund = true, .onlineOrder = true },
            true, true, "Full refund $30.00", "Pay half" },
        { "drop", { .amount = cents(25000), .panelType = 1, .drop = true, .openingBank = cents(10000) }, true, true,
            "Drop amount of $250.00", "Keep $100.00" },
        { "drop below the bank", { .amount = cents(5000), .panelType = 1, .drop = true, .openingBank = cents(10000) },
            true, false, "Drop amount of $50.00", "Pay half" },
        { "drop on the cash-tips panel",
            { .amount = cents(25000), .panelType = kPanelCashTips, .drop = true, .openingBank = cents(10000) }, true,
            true, "Drop amount of $250.00", "Keep $100.00" },
        { "nothing to pay", { .amount = Money() }, false, false, " Pay full amount of ", "Pay half" },
        { "cash tips", { .amount = thirty, .panelType = kPanelCashTips }, false, false, " Pay full amount of ",
            "Pay half" },
        { "panel 2", { .amount = thirty, .panelType = kPanelNoPayButtons }, false, false, " Pay full amount of ",
            "Pay half" },
        { "bar tab", { .amount = thirty, .preAuthType = kPreAuthBarTab }, false, false, " Pay full amount of ",
            "Pay half" },
        { "bar tab on the grand-total panel",
            { .amount = thirty, .panelType = kPanelGrandTotal, .preAuthType = kPreAuthBarTab }, true, false,
            "Pay full amount of $30.00", "Pay half $15.00" },
        { "pre-auth 2 hides Pay half", { .amount = thirty, .preAuthType = 2 }, true, false, "Pay full amount of $30.00",
            "Pay half $15.00" },
        { "half a cent goes up", { .amount = cents(3333) }, true, true, "Pay full amount of $33.33",
            "Pay half $16.67" },
    };
    for (const PayCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PayButtons buttons = payButtonsFor(c.request);
        EXPECT_EQ(buttons.fullVisible, c.fullVisible);
        EXPECT_EQ(buttons.halfVisible, c.halfVisible);
        EXPECT_EQ(buttons.fullCaption, c.full);
        EXPECT_EQ(buttons.halfCaption, c.half);
    }
    EXPECT_TRUE(isDropCaption(QStringLiteral("Enter Cash DROP")));
    // "Dropped" contains "Drop", so matching is not a plain case-insensitive substring test.
    EXPECT_FALSE(isDropCaption(QStringLiteral("Dropped")));
}
#pragma GCC diagnostic pop

TEST_F(NumberpadPayModelTest, PayHalfKeepsTheBankInADrop)
{
    NumberpadPayModel drop;
    drop.FDoingDrop = true;
    drop.FFullAmount = cents(25000);
    drop.FOpeningDriverBankCash = cents(10000);
    // In a drop, half means everything above the bank: 25000 minus 10000 is 15000. Otherwise 3333
    // halves to 1666.5, which rounds up to 1667.
    EXPECT_EQ(drop.payHalfAmount(), cents(15000));
    NumberpadPayModel pay;
    pay.FFullAmount = cents(3333);
    EXPECT_EQ(pay.payHalfAmount(), cents(1667));
}

} // namespace
