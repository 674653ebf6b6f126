/*
 * Tests the card transaction record. It covers how an action code becomes a request name,
 * description and type under the card service's token type, and how card numbers and AVS and CVV
 * answers are judged. It also covers what Clear resets and keeps, how Assign copies, and how
 * DumpTransaction writes request and response lines with card data masked. Most cases build a
 * fresh TCardTransaction and read it back through its getters. Only the first test needs the
 * CardService() object, because the names given with a token depend on that service's token type.
 */
#include "cards/CardServices.h"
#include "format/FormatSettings.h"
#include "support/CardServiceFixture.h"
#include "support/Fakes.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace
{

TEST(CardTransaction, ActionCodeTextsFollowTheTokenTypeOfTheService)
{
    // Each row gives an action code and the service's token type, the token to set, and the three
    // texts that must come back.
    struct Case {
        TCCActionCode code;
        TvtTokenType tokenType;
        const char* token;
        const char* name;
        const char* description;
        const char* type;
    };
    // The sale rows show the token rule. A sale takes "SaleByRecordNo" only with ttMercury and a
    // non-empty token. With ttNone, with an empty token or with ttDatacap it stays "Sale", though
    // ttDatacap still gets the "ByRecordNo" names for tip adjust and void. cacNone yields three
    // empty texts.
    const Case cases[] = {
        { cacNone, ttMercury, "T", "", "", "" },
        { cacSale, ttNone, "T", "Sale", "Credit Sale", "Credit" },
        { cacSale, ttMercury, "T", "SaleByRecordNo", "Credit Sale", "Credit" },
        { cacSale, ttMercury, "", "Sale", "Credit Sale", "Credit" },
        { cacSale, ttDatacap, "T", "Sale", "Credit Sale", "Credit" },
        { cacGratuityAdjust, ttDatacap, "T", "AdjustByRecordNo", "Credit Tip Adjust", "Credit" },
        { cacVoidSale, ttDatacap, "T", "VoidSaleByRecordNo", "Credit Void Sale", "Credit" },
        { cacPurchaseAdjust, ttMercury, "T", "AdjustByRecordNo", "Credit Purchase Adjust", "Credit" },
        { cacBarTabStart, ttMercury, "T", "PreAuth", "Bar Tab Start", "Credit" },
        { cacBarTabEnd, ttMercury, "T", "PreAuthCaptureByRecordNo", "Bar Tab End", "Credit" },
        { cacAuthOnly, ttMercury, "T", "AuthOnly", "Credit Auth Only", "Credit" },
        { cacBatchSettle, ttNone, "", "BatchClose", "Batch Close", "Batch" },
        { cacGiftSale, ttMercury, "T", "NoNSFSale", "Gift Card Sale", "PrePaid" },
        { cacGiftVoidActivation, ttNone, "", "VoidIssue", "Gift Card Void Issue", "PrePaid" },
        { cacGetPrepaidStripe, ttNone, "", "GetPrePaidStripe", "Get Prepaid Stripe", "PrePaid" },
        { cacGetSignature, ttNone, "", "GetSignature", "Get Signature", "Other" },
    };
    // One service serves every row; only its token type changes between rows, so each row must set
    // it before building the transaction.
    TvtCardServices* service = CardService();
    for (const Case& c : cases) {
        service->setTokenType(c.tokenType);
        // A fresh transaction per row keeps the code and token of one row from reaching the next.
        TCardTransaction t;
        t.setActionCode(c.code);
        t.setToken(QString::fromLatin1(c.token));
        // The streamed ints name the failing row's action code and token type in the failure
        // message.
        EXPECT_EQ(t.ActionCodeName(), QString::fromLatin1(c.name)) << int(c.code) << " " << int(c.tokenType);
        EXPECT_EQ(t.ActionCodeDescription(), QString::fromLatin1(c.description)) << int(c.code);
        EXPECT_EQ(t.TransactionType(), QString::fromLatin1(c.type)) << int(c.code);
    }
    // The service is deleted before the last check so that it runs with no service at all, even
    // though a token is then set.
    delete service;
    // Without a service there are no tokens.
    TCardTransaction t;
    t.setActionCode(cacSale);
    t.setToken(QStringLiteral("T"));
    EXPECT_FALSE(t.HaveToken());
}

// Masked numbers are refused whether the mask letter is upper or lower case, and an empty number
// is refused too; only the all-digit number counts.
TEST(CardTransaction, HaveCardNumberRefusesMaskedNumbers)
{
    const struct {
        const char* number;
        bool have;
    } cases[] = {
        { "XXXXXXXXXXXX1234", false },
        { "xxxxxxxxxxxx1234", false },
        { "", false },
        { "4111111111111111", true },
    };
    for (const auto& c : cases) {
        TCardTransaction t;
        t.SetCardNumber(QString::fromLatin1(c.number));
        EXPECT_EQ(t.HaveCardNumber(), c.have) << c.number;
    }
}

// Known one-letter AVS codes map to a text and a verdict. An unknown letter, including a
// lower-case one, gives empty text and counts as bad. A longer raw value such as "YY" is echoed as
// its own text and counts as good, as does an empty value.
TEST(CardTransaction, AddressAndCvvResultsAreExplainedAndJudged)
{
    const struct {
        const char* raw;
        const char* text;
        bool good;
    } avs[] = {
        { "Y", "Address and 5 digit ZIP code match", true },
        { "M", "Street Address and postal code matches", true },
        { "0", "No response sent", true },
        { "N", "No match on address or ZIP code", false },
        { "A", "Address matches, ZIP code does not", false },
        { "YY", "YY", true },
        { "Q", "", false },
        { "y", "", false }, // the tables hold capitals only
        { "", "", true },
    };
    for (const auto& c : avs) {
        TCardTransaction t;
        t.setAVSResponse(QString::fromLatin1(c.raw));
        EXPECT_EQ(t.AVSResponse(), QString::fromLatin1(c.text)) << c.raw;
        EXPECT_EQ(t.IsAVSResponseGood(), c.good) << c.raw;
    }
    // CVV answers follow the same pattern: "X" is unknown and bad, "MM" is echoed and good, and
    // empty is good.
    const struct {
        const char* raw;
        const char* text;
        bool good;
    } cvv[] = {
        { "M", "CVV2/CVC2/CID match", true },
        { "N", "CVV2/CVC2/CID mismatch", false },
        { "S", "Issuer says CVV data should be present, merchant says no", false },
        { "", "", true },
        { "MM", "MM", true },
        { "X", "", false },
    };
    for (const auto& c : cvv) {
        TCardTransaction t;
        t.setCVVResponse(QString::fromLatin1(c.raw));
        EXPECT_EQ(t.CVVResponse(), QString::fromLatin1(c.text)) << c.raw;
        EXPECT_EQ(t.IsCVVResponseGood(), c.good) << c.raw;
    }
}

// A fresh transaction starts with mitUnknown, but Clear sets mitInStore. PromptForGratuity
// survives Clear while PromptForNumber does not.
TEST(CardTransaction, CreateClearAndTheirDifferences)
{
    TCardTransaction t;
    EXPECT_EQ(t.MIDType(), mitUnknown);
    EXPECT_EQ(t.Frequency(), frtOneTime);
    EXPECT_EQ(t.ActionCode(), cacNone);
    EXPECT_EQ(t.EMVResetCount(), 2); // an unset count reads 2 and keeps it

    t.SetExpirationDate(QStringLiteral("12/25"));
    // The slash is dropped, so "12/25" is stored as "1225".
    EXPECT_EQ(t.ExpirationDate(), QStringLiteral("1225"));

    // SetCardSwiped(true) also sets CardPresent; the steps after it show that SetCardSwiped(false)
    // leaves CardPresent as it was.
    t.SetCardSwiped(true);
    EXPECT_TRUE(t.CardPresent());
    t.setCardPresent(false);
    t.SetCardSwiped(false);
    EXPECT_FALSE(t.CardPresent());
    t.setCardPresent(true);
    t.SetCardSwiped(false);
    EXPECT_TRUE(t.CardPresent()) << "clearing CardSwiped leaves CardPresent";

    // Many fields are filled here, including a log line, so each one can be checked after Clear.
    t.setActionCode(cacSale);
    t.setTRID(7);
    t.SetCardNumber(QStringLiteral("4111111111111111"));
    t.setPurchaseAmount(Money::fromCents(1250));
    t.setFrequency(frtRecurring);
    t.setPromptForGratuity(true);
    t.setPromptForNumber(true);
    t.setPoints(5);
    t.Log() << QStringLiteral("line");
    t.Clear();
    EXPECT_EQ(t.ActionCode(), cacNone);
    EXPECT_EQ(t.TRID(), 0);
    EXPECT_TRUE(t.CardNumber().isEmpty());
    EXPECT_EQ(t.PurchaseAmount(), Money());
    EXPECT_EQ(t.Frequency(), frtOneTime);
    EXPECT_EQ(t.MIDType(), mitInStore);
    EXPECT_EQ(t.Points(), 0);
    EXPECT_TRUE(t.Log().isEmpty());
    EXPECT_FALSE(t.CardPresent());
    EXPECT_FALSE(t.PromptForNumber());
    EXPECT_TRUE(t.PromptForGratuity()) << "kept by Clear";
    EXPECT_EQ(t.EMVResetCount(), 2) << "a count already read stays";

    // A count set before any Clear also survives it. In both cases shown, Clear leaves
    // EMVResetCount alone.
    TCardTransaction fresh;
    fresh.setEMVResetCount(5);
    fresh.Clear();
    EXPECT_EQ(fresh.EMVResetCount(), 5);
}

// Assign copies plain fields, the money amounts, the EMV count and the MID type. The copy also
// gets a log of its own.
TEST(CardTransaction, AssignCopiesEveryFieldIntoItsOwnLog)
{
    TCardTransaction source;
    source.setActionCode(cacVoidSale);
    source.setProcessData(QStringLiteral("PD"));
    source.setAcqReferenceNumber(QStringLiteral("ACQ"));
    source.setGratuityAmount(Money::fromCents(200));
    source.setLastFourCheck(QStringLiteral("1234"));
    source.setEMVResetCount(3);
    source.setMIDType(mitInternet);
    source.Log() << QStringLiteral("one");
    TCardTransaction copy;
    copy.Assign(source);
    EXPECT_EQ(copy.ActionCode(), cacVoidSale);
    EXPECT_EQ(copy.ProcessData(), QStringLiteral("PD"));
    EXPECT_EQ(copy.AcqReferenceNumber(), QStringLiteral("ACQ"));
    EXPECT_EQ(copy.GratuityAmount(), Money::fromCents(200));
    EXPECT_EQ(copy.LastFourCheck(), QStringLiteral("1234"));
    EXPECT_EQ(copy.EMVResetCount(), 3);
    EXPECT_EQ(copy.MIDType(), mitInternet);
    // Appending to the copy's log must leave the source's log with its single line, so the two
    // logs are separate lists.
    copy.Log() << QStringLiteral("two");
    EXPECT_EQ(source.Log(), QStringList { QStringLiteral("one") });
}

TEST(CardTransaction, FrequencyNames)
{
    TCardTransaction t;
    // The default frequency, frtOneTime, is named "OneTime".
    EXPECT_EQ(t.GetFrequencyName(), QStringLiteral("OneTime"));
    t.setFrequency(frtRecurring);
    EXPECT_EQ(t.GetFrequencyName(), QStringLiteral("Recurring"));
}

// DumpTransaction appends to the list it is given. On an empty list it writes a request block. On
// a non-empty list it adds a blank line and a response block with the same fields.
TEST(CardTransactionDump, HeadsRequestAndAnswerAndMasksTheCard)
{
    // The dump writes amounts in the region's notation; these are en_US's.
    initFormatSettings(QLocale(QStringLiteral("en_US")));
    TCardTransaction t;
    t.setActionCode(cacSale);
    t.SetCardNumber(QStringLiteral("4111111111111111"));
    t.setTrack2(QStringLiteral("4111111111111111=2512101"));
    t.setToken(QStringLiteral("TOKEN-42"));
    t.setPurchaseAmount(Money::fromCents(1250));
    t.setAVSResponse(QStringLiteral("Y"));
    t.setResponseGood(true);
    t.Log() << QStringLiteral("a") << QStringLiteral("b");

    QStringList lines;
    // The card number keeps only its last four digits. Token and Track2 are written with empty
    // values. Each log line ends in CR LF inside one "Log=" line.
    DumpTransaction(t, lines);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("REQUEST **************"));
    EXPECT_TRUE(lines.contains(QStringLiteral("CardNumber= XXXXXXXXXXXX1111")));
    EXPECT_TRUE(lines.contains(QStringLiteral("PurchaseAmount= 12.5")));
    EXPECT_TRUE(lines.contains(QStringLiteral("AVSResponse= Address and 5 digit ZIP code match")));
    EXPECT_TRUE(lines.contains(QStringLiteral("ResponseGood= TRUE")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Log= a\r\nb\r\n")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Token= ")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Track2= ")));
    // No line may hold the full number, the token or the track's data after the separator.
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains(QStringLiteral("4111111111111111"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("TOKEN-42"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("2512101"))) << line.toStdString();
    }
    // The request block's length is kept so that the second call's lines can be found by index.
    const qsizetype requestLines = lines.size();
    DumpTransaction(t, lines);
    EXPECT_EQ(lines[requestLines], QStringLiteral(" "));
    EXPECT_EQ(lines[requestLines + 1], QStringLiteral("REPONSE **************"));
    // The response block has as many lines as the request block, plus the blank line. For example,
    // 40 request lines give 81 in all.
    EXPECT_EQ(lines.size(), requestLines * 2 + 1);
    EXPECT_EQ(lines.last().left(13), QStringLiteral("CardReceipt= "));

    // A four-character number is masked entirely, so no trailing digits are kept when the whole
    // number is four long; null text stays null.
    EXPECT_EQ(maskedCardNumber(QStringLiteral("1234")), QStringLiteral("XXXX"));
    EXPECT_EQ(maskedCardNumber(QString()), QString());
}

} // namespace
