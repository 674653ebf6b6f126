// A stand-in for the suite's gift-card library, for workstations and tests
// without the gift-card service: the three calls the card service makes,
// UTF-16 texts in and a flat JSON answer out. It keeps no accounts: every
// card holds 100.00 before the request, and a request is approved unless it
// takes more than that, names no merchant or carries no card number of digits.
// It links nothing but the C++ library.

#include <cstdint>
#include <cstdio>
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

std::string narrow(const char16_t* text)
{
    std::string out;
    for (; text && *text; ++text)
        out += *text < 0x80 ? char(*text) : '?';
    return out;
}

bool allDigits(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// "12.34" or "12,34" (the caller's regional separator) as cents; -1 when
// the text is no amount.
std::int64_t cents(const std::string& text)
{
    std::int64_t whole = 0;
    std::int64_t fraction = 0;
    int fractionDigits = 0;
    bool inFraction = false;
    bool any = false;
    for (char c : text) {
        if ((c == '.' || c == ',') && !inFraction) {
            inFraction = true;
        } else if (c >= '0' && c <= '9') {
            any = true;
            if (!inFraction) {
                whole = whole * 10 + (c - '0');
            } else if (fractionDigits < 2) {
                fraction = fraction * 10 + (c - '0');
                ++fractionDigits;
            }
        } else {
            return -1;
        }
        if (whole > 100000000)
            return -1;
    }
    if (!any)
        return -1;
    for (; fractionDigits < 2; ++fractionDigits)
        fraction *= 10;
    return whole * 100 + fraction;
}

std::string money(std::int64_t value)
{
    char text[32];
    std::snprintf(
        text, sizeof text, "%lld.%02lld", static_cast<long long>(value / 100), static_cast<long long>(value % 100));
    return text;
}

std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

std::string refused(const char* message, const char* code, const char* error, std::int64_t balance)
{
    std::string json = "{\"StatusCode\": 402, \"Message\": " + quoted(message) + ", \"ErrorCode\": " + quoted(code)
        + ", \"ErrorMessage\": " + quoted(error);
    if (balance >= 0)
        json += ", \"CardBalance\": " + money(balance);
    return json + "}";
}

// The answer stays the library's until the next request on the thread.
thread_local std::u16string t_answer;

const char16_t* answer(const std::string& json)
{
    t_answer.assign(json.begin(), json.end());
    return t_answer.c_str();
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
    const std::string card = narrow(cardNumber);
    if (narrow(merchant).empty())
        return answer(refused("Rejected", "10", "Merchant number is missing", -1));
    if (!allDigits(card))
        return answer(refused("Rejected", "14", "Invalid card number", -1));
    const std::int64_t purchase = cents(narrow(amount));
    const std::int64_t tip = cents(narrow(gratuity));
    if (purchase < 0 || tip < 0)
        return answer(refused("Rejected", "13", "Invalid amount", -1));
    const std::int64_t total = purchase + tip;
    std::int64_t balance = kStartingBalanceCents;
    switch (kind) {
    case Balance:
        break;
    case Sale:
        if (total > balance)
            return answer(refused("Declined", "51", "Insufficient funds", balance));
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
        return answer(refused("Rejected", "12", "Invalid request", -1));
    }
    const std::string code = "GC" + card.substr(card.size() > 4 ? card.size() - 4 : 0) + "-" + narrow(invoice);
    std::string json
        = "{\"StatusCode\": 200, \"ServerMessage\": " + quoted(testMode ? "Approved (test mode)" : "Approved")
        + ", \"CardBalance\": " + money(balance) + ", \"FinalTransactionAmount\": " + money(kind == Balance ? 0 : total)
        + ", \"ReferenceCode\": " + quoted(code) + "}";
    return answer(json);
}

__attribute__((visibility("default"))) std::int32_t StopGiftCard()
{
    return 1;
}
}
