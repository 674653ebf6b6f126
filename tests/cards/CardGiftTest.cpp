// Gift cards through the suite's gift-card library (the stand-in built beside
// the program) and the reading of its JSON answers.

#include "cards/CardServices.h"
#include "format/FormatSettings.h"
#include "format/NumberFormat.h"
#include "support/CardServiceFixture.h"
#include "support/Fakes.h"

#include <QDir>
#include <QLibrary>
#include <QLocale>
#include <QTemporaryDir>
#include <cstdint>
#include <gtest/gtest.h>

namespace
{

// Reads one value by exact, case-sensitive key from flat JSON text. Numbers and strings come back
// as bare text, null comes back as the word null, and a missing key or a value cut off by the end
// of the text gives an empty string.
TEST(GetJsonValue, ReadsFlatAnswers)
{
    const struct {
        const char* key;
        const char* json;
        const char* value;
    } cases[] = {
        { "StatusCode", R"({"StatusCode":200,"Message":"x"})", "200" },
        { "StatusCode", R"({"StatusCode":"200"})", "200" },
        { "StatusCode", R"({"StatusCode":201})", "201" },
        // Blanks around the colon and before the brace belong to no value.
        { "StatusCode", R"({"StatusCode" : 200 })", "200" },
        { "Message", R"({"Message":"Declined, call","ErrorCode":"51"})", "Declined, call" },
        { "Message", R"({"Message":"Say \"no\" \\ twice"})", R"(Say "no" \ twice)" },
        // The key's name as a value is no key.
        { "Message", R"({"Note":"Message","Message":"right"})", "right" },
        { "CardBalance", R"({"CardBalance":null})", "null" },
        { "CardBalance", R"({"CardBalance":""})", "" },
        // Cut short: no value at all.
        { "StatusCode", R"({"StatusCode":200)", "" },
        { "Message", R"({"Message":"open)", "" },
        { "Missing", R"({"StatusCode":200})", "" },
        { "statuscode", R"({"StatusCode":200})", "" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TvtCardServices::GetJsonValue(QString::fromLatin1(c.key), QString::fromLatin1(c.json)),
            QString::fromLatin1(c.value))
            << c.key << " in " << c.json;
    }
}

// Escapes are read as JSON writes them; a bad one gives the replacement
// character and the reading goes on.
TEST(GetJsonValue, DecodesEscapes)
{
    const struct {
        const char* json;
        const char16_t* value;
    } cases[] = {
        { R"({"M":"Caf\u00e9 \u0041\u00DF"})", u"Caf\u00e9 A\u00df" },
        { R"({"M":"\ud83d\ude00!"})", u"\U0001F600!" },
        { R"({"M":"a\/b\r\n\b\f"})", u"a/b\r\n\b\f" },
        { R"({"M":"lone \ud83d here"})", u"lone \uFFFD here" },
        { R"({"M":"low \ude00 first"})", u"low \uFFFD first" },
        { R"({"M":"bad \uZZ12 digits"})", u"bad \uFFFDZZ12 digits" },
        { R"({"M":"cut \u12"})", u"cut \uFFFD12" },
        { R"({"M":"end \u)", u"" },
        { R"({"M":"end \)", u"" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TvtCardServices::GetJsonValue(QStringLiteral("M"), QString::fromLatin1(c.json)),
            QString::fromUtf16(c.value))
            << c.json;
    }
}

TEST(GiftRequestType, ByAction)
{
    // Void reload shares kind 1 with sale, and void sale shares kind 4 with reload, so each void
    // is sent as the movement of money that undoes it. Void return and any non-gift action give
    // -1, which is refused.
    const std::pair<TCCActionCode, GiftRequestType> kinds[] = { { cacGiftBalance, 0 }, { cacGiftSale, 1 },
        { cacGiftActivation, 2 }, { cacGiftReturn, 3 }, { cacGiftReload, 4 }, { cacGiftVoidActivation, 5 },
        { cacGiftVoidReload, 1 }, { cacGiftVoidSale, 4 }, { cacGiftVoidReturn, -1 }, { cacSale, -1 } };
    for (const auto& [action, kind] : kinds)
        EXPECT_EQ(TvtCardServices::giftRequestType(action), kind) << int(action);
}

class GiftCards : public CardServiceFixture
{
protected:
    // Each test points the service at the library folder fixed at build time, and sets the gift
    // number and the gift processor.
    void SetUp() override
    {
        CardServiceFixture::SetUp();
        service->setGiftCardLibraryFolder(QStringLiteral(CVN_GIFT_LIBRARY_DIR));
        // This number replaces the merchant number in requests whose merchant is exactly "Gift
        // Card".
        service->setGiftNumber(QStringLiteral("GIFT9"));
        service->setGiftProcessor(gpRemitra);
    }
    // Fills a gift transaction with a fixed card and invoice, and returns it so a test can chain
    // one more setter.
    TCardTransaction& gift(TCardTransaction& t, TCCActionCode action, int cents)
    {
        t.setActionCode(action);
        t.setMerchantNumber(QStringLiteral("Gift Card"));
        t.SetCardNumber(QStringLiteral("6012345678901234"));
        t.setInvoiceNumber(QStringLiteral("1001"));
        t.setPurchaseAmount(Money::fromCents(cents));
        return t;
    }

    FakeMessages messages;
};

// The stand-in holds 100.00 on every card before the request.
TEST_F(GiftCards, RequestsThroughTheLibrary)
{
    // balanceCents is what the card holds after the request; an authorizedCents of -1 means the
    // value set before the request was left untouched.
    struct Case {
        const char* name;
        TCCActionCode action;
        int cents;
        bool good;
        const char* result;
        const char* message;
        int balanceCents;
        int authorizedCents;
    };
    // Each case starts from 100.00. A sale of 10.00 leaves 90.00, a balance query leaves 100.00, a
    // voided sale adds 10.00 back to make 110.00, a voided reload takes 10.00 off to leave 90.00,
    // and a sale of 150.00 is declined with the balance unchanged.
    const Case cases[] = {
        { "sale", cacGiftSale, 1000, true, "Approved", "Approved", 9000, 1000 },
        { "balance", cacGiftBalance, 0, true, "Approved", "Approved", 10000, 0 },
        { "void sale puts it back", cacGiftVoidSale, 1000, true, "Approved", "Approved", 11000, 1000 },
        { "void reload takes it off", cacGiftVoidReload, 1000, true, "Approved", "Approved", 9000, 1000 },
        { "decline", cacGiftSale, 15000, false, "Error", "Declined (51) Insufficient funds", 10000, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCardTransaction t;
        gift(t, c.action, c.cents);
        // Setting this to -1 first shows whether the request wrote an authorized amount.
        t.setAuthorizedAmount(Money::fromCents(-1));
        EXPECT_EQ(service->ProcessAdaptGiftCard(t), c.good);
        EXPECT_EQ(t.ResponseGood(), c.good);
        EXPECT_EQ(t.RequestResult(), QString::fromLatin1(c.result));
        EXPECT_EQ(t.ResponseMessage(), QString::fromLatin1(c.message));
        EXPECT_EQ(t.BalanceAmount(), Money::fromCents(c.balanceCents));
        EXPECT_EQ(t.AuthorizedAmount(), Money::fromCents(c.authorizedCents));
        // The reference is "GC", the last four digits of the card, a dash and the invoice number:
        // 1234 and 1001 here.
        EXPECT_EQ(t.ReferenceNumber(), c.good ? QStringLiteral("GC1234-1001") : QString());
        EXPECT_EQ(t.MerchantNumber(), QStringLiteral("GIFT9"));
        // The raw JSON answer is kept on the transaction, and the service's list holds only the
        // latest request's answer.
        EXPECT_TRUE(t.ResponseXML().startsWith(u'{'));
        EXPECT_EQ(service->XMLResponse(), QStringList { t.ResponseXML() });
    }

    // Only the exact words stand for the gift merchant number.
    TCardTransaction lower;
    // Lower-case words do not trigger the merchant-number substitution.
    gift(lower, cacGiftSale, 100).setMerchantNumber(QStringLiteral("gift card"));
    service->ProcessAdaptGiftCard(lower);
    EXPECT_EQ(lower.MerchantNumber(), QStringLiteral("gift card"));
}

// Amounts go to the library with the region's decimal separator, which it
// reads in every region, Arabic's included; it answers with a ".".
TEST_F(GiftCards, AmountsReachTheLibraryInTheRegionsNotation)
{
    // Both regions write the amount with something other than a dot. A 10.50 sale from 100.00 must
    // still leave 89.50.
    for (const char* region : { "de_DE", "ar_EG" }) {
        SCOPED_TRACE(region);
        initFormatSettings(QLocale(QString::fromLatin1(region)));
        TCardTransaction t;
        EXPECT_TRUE(service->ProcessAdaptGiftCard(gift(t, cacGiftSale, 1050))) << t.ResponseMessage().toStdString();
        EXPECT_EQ(t.AuthorizedAmount(), Money::fromCents(1050));
        EXPECT_EQ(t.BalanceAmount(), Money::fromCents(8950));
    }
}

// The stand-in reads an amount as every region writes it.
TEST(GiftCardStandIn, ReadsEveryRegionsAmounts)
{
    QLibrary library(QDir(QStringLiteral(CVN_GIFT_LIBRARY_DIR)).filePath(QStringLiteral("BalanceLinkXE2")));
    ASSERT_TRUE(library.load()) << library.errorString().toStdString();
    using SendRequestCall = const char16_t* (*)(std::int32_t, std::int32_t, std::int32_t, const char16_t*,
        const char16_t*, const char16_t*, const char16_t*, const char16_t*, const char16_t*, const char16_t*);
    const auto send = reinterpret_cast<SendRequestCall>(library.resolve("SendRequest"));
    ASSERT_NE(send, nullptr);
    // The pointer points into value's own buffer, so amount and gratuity must stay alive until
    // send returns.
    const auto text = [](const QString& value) { return reinterpret_cast<const char16_t*>(value.utf16()); };
    QStringList names;
    for (const QLocale& locale :
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory))
        names << locale.name();
    // Several locales share one name; each name is tested once.
    names.removeDuplicates();
    for (const QString& name : names) {
        initFormatSettings(QLocale(name));
        // Each locale's notation for 10.50 and 0.25, using the "0.00" pattern.
        const QString amount = formatFloat(QStringLiteral("0.00"), Money::fromCents(1050));
        const QString gratuity = formatFloat(QStringLiteral("0.00"), Money::fromCents(25));
        const QString answer = QString::fromUtf16(
            send(1, 0, 0, u"M1", u"6012345678901234", text(amount), text(gratuity), u"1001", u"Ana", u""));
        // 10.50 plus a 0.25 gratuity comes back as 10.75 with a dot in every locale.
        EXPECT_EQ(
            TvtCardServices::GetJsonValue(QStringLiteral("FinalTransactionAmount"), answer), QStringLiteral("10.75"))
            << name.toStdString() << " " << amount.toStdString() << " " << answer.toStdString();
    }
    library.unload();
}

// Another holder in the process keeps the library it loaded: the request
// takes back only its own load.
TEST_F(GiftCards, ARequestLeavesAnotherHoldersLibraryLoaded)
{
    // This test's own load of the same library, held across the request.
    QLibrary other(QDir(QStringLiteral(CVN_GIFT_LIBRARY_DIR)).filePath(QStringLiteral("BalanceLinkXE2")));
    ASSERT_TRUE(other.load()) << other.errorString().toStdString();
    TCardTransaction t;
    service->ProcessAdaptGiftCard(gift(t, cacGiftBalance, 0));
    EXPECT_TRUE(t.ResponseGood()) << t.ResponseMessage().toStdString();
    // QLibrary counts loads within the process, so the service's unload must not drop this
    // holder's load.
    EXPECT_TRUE(other.isLoaded());
    using StartGiftCardCall = std::int32_t (*)();
    // A call into the library still works after the request, so its code is still mapped.
    const auto start = reinterpret_cast<StartGiftCardCall>(other.resolve("StartGiftCard"));
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start(), 1);
    // unload returns true only when no other holder still has the library loaded, which proves the
    // service released its own load.
    EXPECT_TRUE(other.unload()) << "the last load is the holder's own";
}

TEST_F(GiftCards, RefusalsFailTheTransaction)
{
    // An empty temporary folder, in which the library cannot be found.
    QTemporaryDir empty;
    struct Case {
        const char* name;
        TCCActionCode action;
        QString folder;
        const char* message;
    };
    const Case cases[] = {
        { "void return", cacGiftVoidReturn, QStringLiteral(CVN_GIFT_LIBRARY_DIR), "Action is not suppored." },
        { "no library", cacGiftSale, empty.path(), "BalanceLinkXE2.dll is not found" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service->setGiftCardLibraryFolder(c.folder);
        TCardTransaction t;
        // ResponseGood is set to true first so the test can see the refusal turn it false.
        gift(t, c.action, 500).setResponseGood(true);
        EXPECT_FALSE(service->ProcessAdaptGiftCard(t));
        EXPECT_FALSE(t.ResponseGood());
        EXPECT_EQ(t.RequestResult(), QStringLiteral("Failed"));
        EXPECT_EQ(t.ResponseMessage(), QString::fromLatin1(c.message));
    }

    // Not a gift action: left as it came.
    service->setGiftCardLibraryFolder(QStringLiteral(CVN_GIFT_LIBRARY_DIR));
    TCardTransaction sale;
    gift(sale, cacSale, 500).setResponseGood(true);
    // A non-gift action returns false, but the transaction keeps its fields: it is still good and
    // has no result.
    EXPECT_FALSE(service->ProcessAdaptGiftCard(sale));
    EXPECT_TRUE(sale.ResponseGood());
    EXPECT_TRUE(sale.RequestResult().isEmpty());
}

// The card dialog runs a gift request: the number is read from the card
// first when the transaction has none; a failed read fails it with the
// read's reason and sends nothing to the library.
TEST_F(GiftCards, TheCardDialogReadsTheNumberAndSendsTheRequest)
{
    // The scripted answer to the card read; the card number is the part of the track before "=".
    script.answer(crlfLines({ "<RStream>", "<CmdStatus>Success</CmdStatus>", "<TextResponse>Read</TextResponse>",
        "<PrePaidTrack2>6012345678905555=4912</PrePaidTrack2>", "</RStream>" }));
    TCardTransaction t;
    // A blank card number makes the dialog read the card before sending the request.
    gift(t, cacGiftSale, 2500).SetCardNumber(QString());
    ASSERT_TRUE(service->ProcessCardTransaction(t));
    EXPECT_TRUE(t.ResponseGood()) << t.ResponseMessage().toStdString();
    EXPECT_EQ(t.CardNumber(), QStringLiteral("6012345678905555"));
    // 100.00 less the 25.00 sale leaves 75.00.
    EXPECT_EQ(t.BalanceAmount(), Money::fromCents(7500));
    // The reference uses the last four digits of the number that was read.
    EXPECT_EQ(t.ReferenceNumber(), QStringLiteral("GC5555-1001"));

    // A failed read: an error status with its origin and return code.
    script.answer(QStringLiteral("<R><ResponseOrigin>Client</ResponseOrigin><DSIXReturnCode>003010</DSIXReturnCode>"
                                 "<CmdStatus>Error</CmdStatus><TextResponse>Timed out</TextResponse></R>"));
    TCardTransaction unread;
    gift(unread, cacGiftSale, 2500).SetCardNumber(QString());
    unread.setResponseGood(true);
    // The dialog call still returns true; the failure shows on the transaction itself.
    ASSERT_TRUE(service->ProcessCardTransaction(unread));
    EXPECT_FALSE(unread.ResponseGood());
    EXPECT_EQ(unread.RequestResult(), QStringLiteral("Failed"));
    // The message is the read's text, then a carriage return, the origin and the return code.
    EXPECT_EQ(unread.ResponseMessage(), QStringLiteral("Timed out\r(Message Origin: Client) #003010"));
    // The library was never called, so the balance keeps its default value.
    EXPECT_EQ(unread.BalanceAmount(), Money());
}

} // namespace
