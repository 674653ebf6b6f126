// A stand-in for the suite's gift-card library, for workstations and tests
// without the gift-card service: the three calls the card service makes,
// UTF-16 texts in and a flat JSON answer out. It keeps no accounts: every
// card holds 100.00 before the request, and a request is approved unless it
// takes more than that, names no merchant or carries no card number of digits.
// It links nothing but the C++ library.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{

constexpr std::int64_t kStartingBalanceCents = 10000;

enum RequestKind : std::int32_t {
    Balance = 0,
    Sale = 1,
    Activation = 2,
    Return = 3,
    Reload = 4,
    VoidActivation = 5,
};

// The caller's UTF-16 text as it stands, surrogate pairs included.
std::u16string text(const char16_t* value)
{
    return value ? std::u16string(value) : std::u16string();
}

bool allDigits(const std::u16string& value)
{
    if (value.empty())
        return false;
    for (char16_t c : value) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// The digit's value, or -1: ASCII digits and the Arabic-Indic ones some
// regions write.
int digitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= 0x0660 && c <= 0x0669)
        return c - 0x0660;
    if (c >= 0x06F0 && c <= 0x06F9)
        return c - 0x06F0;
    return -1;
}

// An amount as the caller's region writes it ("12.34", "12,34", Arabic's
// "12\u066B34": digits and one decimal separator, whatever character that is)
// as cents; -1 when the text is no amount.
std::int64_t cents(const std::u16string& value)
{
    std::int64_t whole = 0;
    std::int64_t fraction = 0;
    int wholeDigits = 0;
    int fractionDigits = 0;
    bool inFraction = false;
    for (char16_t c : value) {
        const int digit = digitValue(c);
        if (digit < 0) {
            // One separator, after the whole part; a surrogate is no separator.
            if (inFraction || wholeDigits == 0 || (c >= 0xD800 && c <= 0xDFFF) || c == u'-' || c == u'+' || c == u' ')
                return -1;
            inFraction = true;
        } else if (!inFraction) {
            whole = whole * 10 + digit;
            ++wholeDigits;
            if (whole > 100000000)
                return -1;
        } else if (fractionDigits < 2) {
            fraction = fraction * 10 + digit;
            ++fractionDigits;
        }
    }
    if (wholeDigits == 0)
        return -1;
    for (; fractionDigits < 2; ++fractionDigits)
        fraction *= 10;
    return whole * 100 + fraction;
}

std::u16string money(std::int64_t value)
{
    char digits[32];
    std::snprintf(
        digits, sizeof digits, "%lld.%02lld", static_cast<long long>(value / 100), static_cast<long long>(value % 100));
    return std::u16string(digits, digits + std::strlen(digits));
}

std::u16string quoted(const std::u16string& value)
{
    std::u16string out = u"\"";
    for (char16_t c : value) {
        if (c == u'"' || c == u'\\')
            out += u'\\';
        out += c;
    }
    return out + u'"';
}

std::u16string refused(const char16_t* message, const char16_t* code, const char16_t* error, std::int64_t balance)
{
    std::u16string json = u"{\"StatusCode\": 402, \"Message\": " + quoted(message) + u", \"ErrorCode\": " + quoted(code)
        + u", \"ErrorMessage\": " + quoted(error);
    if (balance >= 0)
        json += u", \"CardBalance\": " + money(balance);
    return json + u"}";
}

// The answer stays the library's until the next request. Not thread_local:
// the library is unloaded after each use, and a thread's storage of an
// unloaded library is what LeakSanitizer's exit check trips over.
std::u16string g_answer;

const char16_t* answer(const std::u16string& json)
{
    g_answer = json;
    return g_answer.c_str();
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) std::int32_t StartGiftCard()
{
    return 1;
}

__attribute__((visibility("default"))) const char16_t* SendRequest(std::int32_t kind, std::int32_t forceDuplicate,
    std::int32_t testMode, const char16_t* merchant, const char16_t* cardNumber, const char16_t* amount,
    const char16_t* gratuity, const char16_t* invoice, const char16_t* cashier, const char16_t* reference)
{
    (void)forceDuplicate;
    (void)cashier;
    (void)reference;
    const std::u16string card = text(cardNumber);
    if (text(merchant).empty())
        return answer(refused(u"Rejected", u"10", u"Merchant number is missing", -1));
    if (!allDigits(card))
        return answer(refused(u"Rejected", u"14", u"Invalid card number", -1));
    const std::int64_t purchase = cents(text(amount));
    const std::int64_t tip = cents(text(gratuity));
    if (purchase < 0 || tip < 0)
        return answer(refused(u"Rejected", u"13", u"Invalid amount", -1));
    const std::int64_t total = purchase + tip;
    std::int64_t balance = kStartingBalanceCents;
    switch (kind) {
    case Balance:
        break;
    case Sale:
        if (total > balance)
            return answer(refused(u"Declined", u"51", u"Insufficient funds", balance));
        balance -= total;
        break;
    case Activation:
        balance = total;
        break;
    case Return:
    case Reload:
        balance += total;
        break;
    case VoidActivation:
        balance = 0;
        break;
    default:
        return answer(refused(u"Rejected", u"12", u"Invalid request", -1));
    }
    const std::u16string code = u"GC" + card.substr(card.size() > 4 ? card.size() - 4 : 0) + u"-" + text(invoice);
    return answer(u"{\"StatusCode\": 200, \"ServerMessage\": "
        + quoted(testMode ? u"Approved (test mode)" : u"Approved") + u", \"CardBalance\": " + money(balance)
        + u", \"FinalTransactionAmount\": " + money(kind == Balance ? 0 : total) + u", \"ReferenceCode\": "
        + quoted(code) + u"}");
}

__attribute__((visibility("default"))) std::int32_t StopGiftCard()
{
    return 1;
}
}
