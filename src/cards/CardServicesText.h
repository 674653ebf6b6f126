#pragma once

#include "cardcontrols/CardControlText.h"
#include "format/Money.h"

#include <QString>

// The card layer's small text routines. They keep no state. The controls'
// own (XML escaping, processor amounts) come with their header.

// The card layer's name for DigitsOnly: removes every character outside
// "0".."9" among the first maxLen characters (all of them when maxLen is below
// 1 or past the text's length); the characters after them pass unchanged.
QString KeepDigits(const QString& text, int maxLen);

// Cuts the first field off text at the separator (an empty one means TAB):
// returns what stood before it and leaves text holding what followed it. A
// text without the separator is returned whole and left empty.
QString NextField(QString& text, const QString& separator = QStringLiteral("\t"));

// The text in the workstation's 8-bit code page: characters it lacks read "?".
QString narrowedToCodePage(const QString& text);

// The text with every card number in it masked: each run of 13 to 19 digits
// that passes the Luhn check becomes "X"s followed by its last four digits.
// Other runs of digits (references, amounts, dates) stay as they are.
QString maskCardNumbers(const QString& text);

// An amount of an answer: read with the workstation's decimal separator, and
// where that does not read, with the "." every processor writes. False (the
// amount untouched) for an empty text and anything else.
bool answerAmount(const QString& text, Money& amount);
