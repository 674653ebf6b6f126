#pragma once

#include "format/Money.h"

#include <QString>

// The card layer's small text routines. They keep no state.

// Replaces &, <, >, the double quote, the backslash, the non-breaking space
// and y with diaeresis by their entities, in that order; an entity already in
// the text is escaped again (its "&" is replaced first). The apostrophe stays.
QString XmlEscape(const QString& text);

// The card layer's name for DigitsOnly: removes every character outside
// "0".."9" among the first maxLen characters (all of them when maxLen is below
// 1 or past the text's length); the characters after them pass unchanged.
QString KeepDigits(const QString& text, int maxLen);

// Cuts the first field off text at the separator (an empty one means TAB):
// returns what stood before it and leaves text holding what followed it. A
// text without the separator is returned whole and left empty.
QString NextField(QString& text, const QString& separator = QStringLiteral("\t"));

// The value written between a request element's tags: XmlEscape's
// replacements, except that a character or entity reference already in the
// text ("&amp;", "&#92;") is kept as it stands, so a value is escaped exactly
// once whichever way it arrives. Control characters, which XML cannot carry
// and which would break the one-element-per-line form, are left out.
QString xmlValueEscapedOnce(const QString& text);

// The text in the workstation's 8-bit code page: characters it lacks read "?".
QString narrowedToCodePage(const QString& text);

// The text with every card number in it masked: each run of 13 to 19 digits
// that passes the Luhn check becomes "X"s followed by its last four digits.
// Other runs of digits (references, amounts, dates) stay as they are.
QString maskCardNumbers(const QString& text);

// An amount as the processors and the gift-card library write it: two
// decimals after a ".", whatever the workstation's region.
QString processorAmount(Money value);
