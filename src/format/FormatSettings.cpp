/*
 * Builds the process's FormatSettings from a QLocale by translating Qt's locale date and time
 * patterns into the formatter's own format language. Each pattern loses its direction marks and is
 * split into field and literal pieces. Time patterns also lose their zone field. A separator is
 * then read from the pieces, and each pattern is rewritten with '/' and ':' codes in place of that
 * separator and with letters in literal text quoted. Currency layout codes come from formatting 1
 * and -1 in the locale and locating the symbol, the digit and the minus sign. The settings live in
 * one function-local static that is built from the system locale on first use and overwritten in
 * place by initFormatSettings.
 */
#include "format/FormatSettings.h"

#include <QLocale>
#include <vector>

namespace
{

struct Piece {
    bool field = false;
    QString text; // a field's Qt pattern ("MM", "AP"), or literal text
};

bool isQtFieldLetter(QChar c)
{
    return QStringView(u"dMyhHmszaAt").contains(c);
}

// Splits a Qt date-time pattern into fields and literal runs, resolving quotes.
std::vector<Piece> splitQtPattern(const QString& pattern)
{
    std::vector<Piece> pieces;
    auto literal = [&pieces](const QString& text) {
        // Literal characters join the last piece when it is a literal, so two literal pieces never
        // stand side by side. dropZone and findSeparator depend on this, since they look only one
        // piece to each side of a field.
        if (pieces.empty() || pieces.back().field)
            pieces.push_back({ false, QString() });
        pieces.back().text += text;
    };
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        if (c == u'\'') {
            // Two quotes outside quoted text stand for one literal quote.
            if (i + 1 < pattern.size() && pattern[i + 1] == u'\'') {
                literal(QStringLiteral("'"));
                i += 2;
                continue;
            }
            qsizetype end = i + 1;
            QString text;
            // Inside quotes, a doubled quote is a quote character. An unclosed quote runs to the
            // end of the pattern, and i = end + 1 then ends the loop.
            while (end < pattern.size()) {
                if (pattern[end] == u'\'') {
                    if (end + 1 < pattern.size() && pattern[end + 1] == u'\'') {
                        text += u'\'';
                        end += 2;
                        continue;
                    }
                    break;
                }
                text += pattern[end++];
            }
            literal(text);
            i = end + 1;
        } else if (isQtFieldLetter(c)) {
            qsizetype end = i + 1;
            // "a", "ap", "A" and "AP" each make one field. Other letters take their whole run, so
            // "dd.MM.yyyy" splits into dd, ".", MM, ".", yyyy.
            if (c == u'a' || c == u'A') {
                if (end < pattern.size() && pattern[end] == (c == u'a' ? u'p' : u'P'))
                    ++end;
            } else {
                while (end < pattern.size() && pattern[end] == c)
                    ++end;
            }
            pieces.push_back({ true, pattern.mid(i, end - i) });
            i = end;
        } else {
            literal(QString(c));
            ++i;
        }
    }
    return pieces;
}

// The formatter always shows local wall-clock values, so the zone field goes,
// together with the brackets and blanks that only framed it.
void dropZone(std::vector<Piece>& pieces)
{
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (!pieces[i].field || pieces[i].text != u"t")
            continue;
        Piece* before = i > 0 ? &pieces[i - 1] : nullptr;
        Piece* after = i + 1 < pieces.size() && !pieces[i + 1].field ? &pieces[i + 1] : nullptr;
        // A bracket pair tightly around the zone goes with it. For example, "HH:mm:ss (t)" leaves
        // the literal " " before the zone, which is then trimmed away.
        if (before && !before->field && after && !before->text.isEmpty() && !after->text.isEmpty()) {
            const QChar open = before->text.back();
            const QChar close = after->text.front();
            if ((open == u'(' && close == u')') || (open == u'[' && close == u']')) {
                before->text.chop(1);
                after->text.remove(0, 1);
            }
        }
        // Blanks are trimmed on the literal before the zone. Only when the zone has no literal
        // before it, as at the start of a pattern, are the blanks after it trimmed.
        if (before && !before->field) {
            while (!before->text.isEmpty() && before->text.back().isSpace())
                before->text.chop(1);
        } else if (after) {
            while (!after->text.isEmpty() && after->text.front().isSpace())
                after->text.remove(0, 1);
        }
        pieces.erase(pieces.begin() + i);
        // Stepping back rechecks the piece that moved into slot i. When i is zero, the unsigned
        // wrap returns to zero at ++i.
        --i;
    }
    // This removes literals that trimming left empty.
    std::erase_if(pieces, [](const Piece& p) { return !p.field && p.text.isEmpty(); });
}

// The separator is the first mark between the first two fields of the given kinds;
// a word there ("H 'h' mm") means the locale has none and the default stays.
QChar findSeparator(const std::vector<Piece>& pieces, QStringView firstKinds, QStringView secondKinds, QChar fallback)
{
    // Only a field, one literal and a field in direct succession count. "d.M.y" gives '.', while
    // "H 'h' mm" reaches the letter h and keeps the fallback.
    for (std::size_t i = 0; i + 2 < pieces.size(); ++i) {
        if (!pieces[i].field || !firstKinds.contains(pieces[i].text.front()))
            continue;
        if (pieces[i + 1].field || !pieces[i + 2].field || !secondKinds.contains(pieces[i + 2].text.front()))
            continue;
        for (QChar c : pieces[i + 1].text) {
            if (c.isSpace())
                continue;
            return c.isLetterOrNumber() ? fallback : c;
        }
    }
    return fallback;
}

// Each run without apostrophes goes in single quotes, and each apostrophe becomes "'" in double
// quotes, because the formatter's quoted text ends at the next matching quote. So o'clock becomes
// 'o'"'"'clock'.
QString quoted(const QString& text)
{
    QString out;
    QString run;
    auto flush = [&] {
        if (!run.isEmpty())
            out += u'\'' + run + u'\'';
        run.clear();
    };
    for (QChar c : text) {
        if (c == u'\'') {
            flush();
            out += QStringLiteral("\"'\"");
        } else {
            run += c;
        }
    }
    flush();
    return out;
}

bool needsQuotes(const QString& text)
{
    for (QChar c : text) {
        // Otherwise letters would read as fields, '/' and ':' as separator codes, and quotes as
        // the start of quoted text.
        if (c.isLetter() || c == u'/' || c == u':' || c == u'\'' || c == u'"')
            return true;
    }
    return false;
}

// Rewrites a Qt pattern in the formatter's language; the separator found in
// the locale becomes the '/' or ':' code that stands for it.
QString fromQtPattern(const std::vector<Piece>& pieces, QChar separator, QChar separatorCode)
{
    QString out;
    for (const Piece& p : pieces) {
        if (p.field) {
            const qsizetype n = p.text.size();
            // Qt's M becomes the formatter's month m and Qt's minute m becomes n, so the formatter
            // never mistakes them for each other. Day runs are capped at four letters because five
            // and six letters name whole formats. h and H both become h; a 12-hour clock comes
            // only from the am/pm field, which always maps to the process's ampm strings.
            switch (p.text.front().unicode()) {
            case 'd':
                out += QString(std::min<qsizetype>(n, 4), u'd');
                break;
            case 'M':
                out += QString(std::min<qsizetype>(n, 4), u'm');
                break;
            case 'y':
                out += n <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
                break;
            case 'h':
            case 'H':
                out += n == 1 ? QStringLiteral("h") : QStringLiteral("hh");
                break;
            case 'm':
                out += n == 1 ? QStringLiteral("n") : QStringLiteral("nn");
                break;
            case 's':
                out += n == 1 ? QStringLiteral("s") : QStringLiteral("ss");
                break;
            case 'z':
                out += n == 1 ? QStringLiteral("z") : QStringLiteral("zzz");
                break;
            case 'a':
            case 'A':
                out += QStringLiteral("ampm");
                break;
            }
            continue;
        }
        QString pending;
        auto flush = [&] {
            out += needsQuotes(pending) ? quoted(pending) : pending;
            pending.clear();
        };
        for (QChar c : p.text) {
            // Each separator character becomes the '/' or ':' code, and the text between
            // separators is quoted only when needsQuotes finds it necessary.
            if (c == separator) {
                flush();
                out += separatorCode;
            } else {
                pending += c;
            }
        }
        flush();
    }
    return out;
}

QChar firstChar(const QString& text, QChar fallback)
{
    return text.isEmpty() ? fallback : text.front();
}

// Formats of 1 are scanned for the symbol and the digit 1: symbol first gives 0, number first
// gives 1, and a blank between them adds 2. "$1.00" gives 0. "1,00 €" takes "1,00 " between them,
// which holds a blank, and gives 3. An empty or missing symbol gives 0.
int currencyFormatOf(const QString& text, const QString& symbol)
{
    const qsizetype s = text.indexOf(symbol);
    const qsizetype n = text.indexOf(u'1');
    if (symbol.isEmpty() || s < 0 || n < 0)
        return 0;
    const QString between = s < n ? text.mid(s + symbol.size(), n - s - symbol.size()) : text.mid(n, s - n);
    const bool spaced = std::any_of(between.begin(), between.end(), [](QChar c) { return c.isSpace(); });
    return (s < n ? 0 : 1) + (spaced ? 2 : 0);
}

int negativeCurrencyFormatOf(const QString& text, const QString& symbol, const QString& minus)
{
    const qsizetype s = text.indexOf(symbol);
    const qsizetype n = text.indexOf(u'1');
    if (symbol.isEmpty() || s < 0 || n < 0)
        return 0;
    // This is the gap between the end of the symbol and the number when the symbol comes first, or
    // from the number's start to the symbol otherwise.
    const qsizetype from = std::min(s + symbol.size(), n);
    const qsizetype to = std::max(s, n);
    const bool spaced = std::any_of(text.begin() + from, text.begin() + to, [](QChar c) { return c.isSpace(); });
    const bool symbolFirst = s < n;
    // Parentheses pick from four codes by symbol side and spacing. "($1.00)" has the symbol first
    // and no blank, so it gives 0.
    if (text.contains(u'(')) {
        if (spaced)
            return symbolFirst ? 14 : 15;
        return symbolFirst ? 0 : 4;
    }
    // The locale's minus sign is looked for first, then an ASCII hyphen. With neither found, the
    // code is 1.
    qsizetype m = text.indexOf(minus);
    if (m < 0)
        m = text.indexOf(u'-');
    if (m < 0)
        return 1;
    // The order of minus (M), symbol (S) and number (N) picks the code.
    QString order;
    // Only the start of each item counts. "-$1.00" puts minus at 0, symbol at 1 and number at 2,
    // giving "MSN" and so 1, or 9 when spaced.
    for (qsizetype pos = 0; pos < text.size(); ++pos) {
        if (pos == m)
            order += u'M';
        else if (pos == s)
            order += u'S';
        else if (pos == n)
            order += u'N';
    }
    struct Code {
        const char16_t* order;
        int plain;
        int spacedCode;
    };
    static const Code codes[] = {
        { u"MSN", 1, 9 },
        { u"SMN", 2, 12 },
        { u"SNM", 3, 11 },
        { u"MNS", 5, 8 },
        { u"NMS", 6, 13 },
        { u"NSM", 7, 10 },
    };
    for (const Code& c : codes) {
        if (order == QStringView(c.order))
            return spaced ? c.spacedCode : c.plain;
    }
    return 1;
}

// Right-to-left locales mark the direction around a date's separators (ar_EG
// writes "d\u200F/M\u200F/y"). The screens lay text left to right, where the
// marks scramble the numbers' order, so the patterns are taken without them.
QString withoutDirectionMarks(QString pattern)
{
    pattern.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return u == 0x200E || u == 0x200F || u == 0x061C || (u >= 0x202A && u <= 0x202E)
            || (u >= 0x2066 && u <= 0x2069);
    });
    return pattern;
}

std::vector<Piece> localePattern(const QString& pattern)
{
    return splitQtPattern(withoutDirectionMarks(pattern));
}

FormatSettings& processSettings()
{
    // The static is built once, on first use, from the system locale.
    static FormatSettings settings = FormatSettings::fromLocale(formatLocale(QLocale::system()));
    return settings;
}

} // namespace

FormatSettings FormatSettings::fromLocale(const QLocale& locale)
{
    FormatSettings fs;
    const std::vector<Piece> shortDate = localePattern(locale.dateFormat(QLocale::ShortFormat));
    std::vector<Piece> shortTime = localePattern(locale.timeFormat(QLocale::ShortFormat));
    std::vector<Piece> longTime = localePattern(locale.timeFormat(QLocale::LongFormat));
    // Zones are removed from the time patterns only, before their separators and formats are
    // derived.
    dropZone(shortTime);
    dropZone(longTime);
    fs.dateSeparator = findSeparator(shortDate, u"dMy", u"dMy", u'/');
    // The time separator is read from an hour followed by minutes in the long time format and
    // serves both time formats.
    fs.timeSeparator = findSeparator(longTime, u"hH", u"m", u':');
    fs.shortDateFormat = fromQtPattern(shortDate, fs.dateSeparator, u'/');
    // A null separator leaves the long date's marks as literal text, quoted where needed.
    fs.longDateFormat = fromQtPattern(localePattern(locale.dateFormat(QLocale::LongFormat)), QChar(), QChar());
    fs.shortTimeFormat = fromQtPattern(shortTime, fs.timeSeparator, u':');
    fs.longTimeFormat = fromQtPattern(longTime, fs.timeSeparator, u':');
    fs.timeAMString = locale.amText();
    fs.timePMString = locale.pmText();
    fs.decimalSeparator = firstChar(locale.decimalPoint(), u'.');
    fs.thousandSeparator = firstChar(locale.groupSeparator(), u',');
    fs.currencyString = locale.currencySymbol(QLocale::CurrencySymbol);
    fs.currencyFormat = currencyFormatOf(locale.toCurrencyString(1.0), fs.currencyString);
    fs.negCurrFormat
        = negativeCurrencyFormatOf(locale.toCurrencyString(-1.0), fs.currencyString, locale.negativeSign());
    for (int m = 1; m <= 12; ++m) {
        fs.shortMonthNames[m - 1] = locale.monthName(m, QLocale::ShortFormat);
        fs.longMonthNames[m - 1] = locale.monthName(m, QLocale::LongFormat);
    }
    for (int d = 1; d <= 7; ++d) {
        // Qt numbers Monday to Sunday as 1 to 7, so d % 7 puts Sunday at index 0, matching the
        // formatter's dayOfWeek() % 7.
        fs.shortDayNames[d % 7] = locale.dayName(d, QLocale::ShortFormat);
        fs.longDayNames[d % 7] = locale.dayName(d, QLocale::LongFormat);
    }
    return fs;
}

FormatSettings& formatSettings()
{
    return processSettings();
}

QLocale formatLocale(const QLocale& locale)
{
    // The C locale is replaced by English (United States) before its patterns and names are read.
    if (locale.language() == QLocale::C)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

void initFormatSettings(const QLocale& locale)
{
    // Assigning into the existing static keeps every reference that formatSettings() has returned
    // valid, and each one sees the new values.
    processSettings() = FormatSettings::fromLocale(formatLocale(locale));
}
