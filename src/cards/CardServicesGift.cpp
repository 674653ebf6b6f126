// Gift-card requests through the suite's gift-card library, loaded for each
// request from the program's folder, and the reading of its JSON answer.

#include "cards/CardServices.h"
#include "cards/CardServicesInternal.h"
#include "cards/CardServicesText.h"
#include "format/NumberFormat.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QScopeGuard>
#include <cstdint>

namespace
{

const QString kNotFound = QStringLiteral("BalanceLinkXE2.dll is not found");
const QString kLibraryName = QStringLiteral("BalanceLinkXE2");

using StartGiftCardCall = std::int32_t (*)();
using StopGiftCardCall = std::int32_t (*)();
using SendRequestCall = const char16_t* (*)(GiftRequestType, std::int32_t, std::int32_t, const char16_t*,
    const char16_t*, const char16_t*, const char16_t*, const char16_t*, const char16_t*, const char16_t*);

const char16_t* wide(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

// Four hex digits at `at`, or -1.
int hexUnit(const QString& json, qsizetype at)
{
    if (at + 4 > json.size())
        return -1;
    int unit = 0;
    for (qsizetype i = at; i < at + 4; ++i) {
        const int digit = QStringView(u"0123456789abcdef").indexOf(json[i].toLower());
        if (digit < 0)
            return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

// Reads the escape whose letter stands at `at` into value; returns where the
// text after it starts. A "\u" escape that is not four hex digits, and half
// of a surrogate pair alone, read as the replacement character.
qsizetype readEscape(const QString& json, qsizetype at, QString& value)
{
    const QChar letter = json[at];
    if (letter != u'u') {
        static const QStringView kLetters = u"bfnrt";
        static const char16_t kMeanings[] = { u'\b', u'\f', u'\n', u'\r', u'\t' };
        const qsizetype known = kLetters.indexOf(letter);
        value += known < 0 ? letter : QChar(kMeanings[known]);
        return at + 1;
    }
    const int unit = hexUnit(json, at + 1);
    if (unit < 0) {
        value += QChar::ReplacementCharacter;
        return at + 1;
    }
    if (QChar::isHighSurrogate(char16_t(unit))) {
        const bool pairFollows = at + 6 < json.size() && json[at + 5] == u'\\' && json[at + 6] == u'u';
        const int low = pairFollows ? hexUnit(json, at + 7) : -1;
        if (low >= 0 && QChar::isLowSurrogate(char16_t(low))) {
            value += QChar(char16_t(unit));
            value += QChar(char16_t(low));
            return at + 11;
        }
        value += QChar::ReplacementCharacter;
        return at + 5;
    }
    value += QChar::isLowSurrogate(char16_t(unit)) ? QChar(QChar::ReplacementCharacter) : QChar(char16_t(unit));
    return at + 5;
}

} // namespace

GiftRequestType TvtCardServices::giftRequestType(TCCActionCode action)
{
    switch (action) {
    case cacGiftBalance:
        return 0;
    case cacGiftSale:
    case cacGiftVoidReload: // taken off the card like a sale
        return 1;
    case cacGiftActivation:
        return 2;
    case cacGiftReturn:
        return 3;
    case cacGiftReload:
    case cacGiftVoidSale: // put back on the card like a reload
        return 4;
    case cacGiftVoidActivation:
        return 5;
    default:
        return -1;
    }
}

QString TvtCardServices::giftCardLibraryFolder() const
{
    return m_giftCardLibraryFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_giftCardLibraryFolder;
}

TvtCardServices::GiftLibraryLoad TvtCardServices::StartGiftCardLibrary(QLibrary& library, TCardTransaction& t)
{
    library.setFileName(QDir(giftCardLibraryFolder()).filePath(kLibraryName));
    // QLibrary keeps one load for all holders of a file in the process, and
    // one unload closes it for all: a library another holder has loaded is
    // borrowed, never loaded or unloaded here.
    const GiftLibraryLoad load = library.isLoaded() ? GiftLibraryLoad::Borrowed : GiftLibraryLoad::Ours;
    if (load == GiftLibraryLoad::Ours && !library.load()) {
        fail(t, kNotFound);
        return GiftLibraryLoad::Failed;
    }
    const auto start = reinterpret_cast<StartGiftCardCall>(library.resolve("StartGiftCard"));
    if (!start) {
        if (load == GiftLibraryLoad::Ours)
            library.unload(); // loaded, but not the gift-card library
        fail(t, kNotFound);
        return GiftLibraryLoad::Failed;
    }
    if (start() == 0)
        t.setResponseMessage(QStringLiteral("Cannot Start Gift Card DLL"));
    return load;
}

void TvtCardServices::StopGiftCardLibrary(QLibrary& library, TCardTransaction& t, GiftLibraryLoad load)
{
    if (const auto stop = reinterpret_cast<StopGiftCardCall>(library.resolve("StopGiftCard"))) {
        if (stop() == 0)
            t.setResponseMessage(QStringLiteral("Cannot Stop GiftCard DLL"));
    }
    if (load == GiftLibraryLoad::Ours)
        library.unload();
}

bool TvtCardServices::ProcessAdaptGiftCard(TCardTransaction& transaction)
{
    TCardTransaction& t = transaction;
    if (t.ActionCode() == cacGiftVoidReturn) {
        fail(t, QStringLiteral("Action is not suppored."));
        return false;
    }
    const GiftRequestType kind = giftRequestType(t.ActionCode());
    if (kind < 0)
        return false;
    if (t.MerchantNumber() == u"Gift Card")
        t.setMerchantNumber(FGiftNumber);

    const QString merchant = t.MerchantNumber();
    const QString cardNumber = t.CardNumber();
    // With the workstation's decimal separator, as the library expects them.
    const QString amount = formatFloat(QStringLiteral("0.00"), t.PurchaseAmount());
    const QString gratuity = formatFloat(QStringLiteral("0.00"), t.GratuityAmount());
    const QString invoice = t.InvoiceNumber();
    const QString cashier = t.Cashier();
    const QString reference = t.ReferenceNumber();

    BeginCardTransAudit(t);
    const auto endAudit = qScopeGuard([this, &t] { EndCardTransAudit(t); });
    QLibrary library;
    const GiftLibraryLoad load = StartGiftCardLibrary(library, t);
    if (load == GiftLibraryLoad::Failed)
        return false;
    // Stopped and unloaded on every way out, an error of the table included.
    const auto stop = qScopeGuard([this, &library, &t, load] { StopGiftCardLibrary(library, t, load); });
    const auto send = reinterpret_cast<SendRequestCall>(library.resolve("SendRequest"));
    if (!send) {
        fail(t, kNotFound);
        return false;
    }
    const char16_t* answered = send(kind, t.ForceDuplicate() ? 1 : 0, FTestMode ? 1 : 0, wide(merchant),
        wide(cardNumber), wide(amount), wide(gratuity), wide(invoice), wide(cashier), wide(reference));
    // The text stays the library's: copied at once.
    const QString answer = answered ? QString::fromUtf16(answered) : QString();
    FXMLResponse = QStringList { answer };
    t.setResponseXML(answer);
    if (answer.trimmed().isEmpty()) {
        fail(t, QStringLiteral("The gift-card service gave no answer."));
        SaveTransaction(t);
        return false;
    }
    t.setResponseGood(GetJsonValue(QStringLiteral("StatusCode"), answer) == u"200");
    if (t.ResponseGood()) {
        t.setResponseMessage(GetJsonValue(QStringLiteral("ServerMessage"), answer));
        t.setRequestResult(QStringLiteral("Approved"));
    } else {
        t.setResponseMessage(GetJsonValue(QStringLiteral("Message"), answer) + QStringLiteral(" (")
            + GetJsonValue(QStringLiteral("ErrorCode"), answer) + QStringLiteral(") ")
            + GetJsonValue(QStringLiteral("ErrorMessage"), answer));
        t.setRequestResult(QStringLiteral("Error"));
    }
    Money value;
    if (answerAmount(GetJsonValue(QStringLiteral("CardBalance"), answer), value))
        t.setBalanceAmount(value);
    if (answerAmount(GetJsonValue(QStringLiteral("FinalTransactionAmount"), answer), value))
        t.setAuthorizedAmount(value);
    t.setReferenceNumber(GetJsonValue(QStringLiteral("ReferenceCode"), answer));
    saveOutcome(t);
    return t.ResponseGood();
}

QString TvtCardServices::GetJsonValue(const QString& key, const QString& json)
{
    const QString quotedKey = u'"' + key + u'"';
    const qsizetype size = json.size();
    const auto skipBlanks = [&json, size](qsizetype at) {
        while (at < size && json[at].isSpace())
            ++at;
        return at;
    };
    // The key may also stand as a value somewhere: only a key followed by a
    // colon counts.
    for (qsizetype found = json.indexOf(quotedKey); found >= 0; found = json.indexOf(quotedKey, found + 1)) {
        qsizetype at = skipBlanks(found + quotedKey.size());
        if (at >= size || json[at] != u':')
            continue;
        at = skipBlanks(at + 1);
        if (at >= size)
            return QString();
        if (json[at] == u'"') {
            QString value;
            for (++at; at < size; ++at) {
                const QChar c = json[at];
                if (c == u'"')
                    return value;
                if (c == u'\\' && at + 1 < size) {
                    at = readEscape(json, at + 1, value) - 1;
                } else {
                    value += c;
                }
            }
            return QString(); // no closing quote
        }
        const qsizetype start = at;
        while (at < size && json[at] != u',' && json[at] != u'}' && json[at] != u'"')
            ++at;
        if (at >= size)
            return QString(); // cut short
        return json.mid(start, at - start).trimmed();
    }
    return QString();
}
