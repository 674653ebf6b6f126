/*
 * Table-driven checks of the card text helpers: masking card numbers inside text, keeping only
 * digits, cutting one field off a text, and narrowing text to a code page. Each case pairs an
 * input with its exact expected output and passes the input as the failure note, so a failing row
 * names itself.
 */
#include "cards/CardServicesText.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

namespace
{

// A digit run is masked only when it is 13 to 19 digits long and passes the check-digit test; all
// but its last four digits become X, and any non-digit, a space included, ends a run.
TEST(CardText, MasksRunsOfDigitsThatAreCardNumbers)
{
    const struct {
        const char* text;
        const char* masked;
    } cases[] = {
        { "CARD 4111111111111111 OK", "CARD XXXXXXXXXXXX1111 OK" },
        { "=378282246310005=", "=XXXXXXXXXXX0005=" }, // 15 digits
        { "4222222222222", "XXXXXXXXX2222" }, // 13, the shortest
        { "6011000000000000001", "XXXXXXXXXXXXXXX0001" }, // 19, the longest
        { "A4111111111111111B5555555555554444", "AXXXXXXXXXXXX1111BXXXXXXXXXXXX4444" },
        // Runs that are no card number stay.
        { "4111111111111112", "4111111111111112" }, // fails the check
        { "411111111117", "411111111117" }, // 12 digits
        { "41111111111111111115", "41111111111111111115" }, // 20 digits
        { "4111 1111 1111 1111", "4111 1111 1111 1111" }, // no run long enough
        { "12.50 on 2025-03-03", "12.50 on 2025-03-03" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(maskCardNumbers(QString::fromLatin1(c.text)), QString::fromLatin1(c.masked)) << c.text;
}

// maxLen bounds the part that is scanned: non-digits among the first maxLen characters are dropped
// and the rest is kept as it is, so "a1b2c3" with 3 turns "a1b" into "1" and keeps "2c3", giving
// "12c3"; zero, negative or over-length values scan the whole text.
TEST(CardText, KeepDigitsExaminesTheFirstMaxLenCharacters)
{
    const struct {
        const char* text;
        int maxLen;
        const char* result;
    } cases[] = {
        { "12/25", 0, "1225" },
        { "12/25", 2, "12/25" },
        { "a1b2c3", 3, "12c3" },
        { "a1b2c3", 6, "123" },
        { "a1b2c3", 7, "123" }, // past the length: the whole text
        { "a1b2c3", -1, "123" },
        { "", 0, "" },
        { "4111 1111-1111 1111", 0, "4111111111111111" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeepDigits(QString::fromLatin1(c.text), c.maxLen), QString::fromLatin1(c.result)) << c.text;
}

// NextField returns the text before the first separator character and removes that field and one
// separator character from the text; with no separator present the whole text is returned and the
// text left empty.
TEST(CardText, NextFieldCutsOneFieldOff)
{
    const struct {
        const char* text;
        const char* separator;
        const char* field;
        const char* rest;
    } cases[] = {
        { "123.456", ".", "123", "456" },
        { "456", ".", "456", "" },
        { ".456", ".", "", "456" },
        { "", ".", "", "" },
        { "a\tb\tc", "", "a", "b\tc" }, // an empty separator is TAB
        { "a\tb", "\t", "a", "b" },
        // Only one character of a longer separator goes with the field.
        { "a::b", "::", "a", ":b" },
    };
    // The text is passed by reference, so after the call it is checked for what remains.
    for (const auto& c : cases) {
        QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(NextField(text, QString::fromLatin1(c.separator)), QString::fromLatin1(c.field)) << c.text;
        EXPECT_EQ(text, QString::fromLatin1(c.rest)) << c.text;
    }
    // Left out, the separator defaults to TAB.
    QString byDefault = QStringLiteral("x\ty");
    EXPECT_EQ(NextField(byDefault), QStringLiteral("x"));
}

// Characters inside the target code page pass through unchanged, and each one outside it becomes
// '?'.
TEST(CardText, NarrowingKeepsTheCodePageAndMarksTheRest)
{
    EXPECT_EQ(narrowedToCodePage(QStringLiteral("Café €5")), QStringLiteral("Café €5"));
    EXPECT_EQ(narrowedToCodePage(QStringLiteral("Łódź")), QStringLiteral("?ód?"));
}

} // namespace
