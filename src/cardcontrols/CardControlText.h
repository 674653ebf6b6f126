#pragma once

#include "format/Money.h"

#include <QString>

// The text routines of the card-payment controls' request and answer format,
// shared by the card services that write requests and the simulator that
// answers them. They keep no state.

// Replaces &, <, >, the double quote, the backslash, the non-breaking space
// and y with diaeresis by their entities, in that order; an entity already in
// the text is escaped again (its "&" is replaced first). The apostrophe stays.
QString XmlEscape(const QString& text);

// The value written between a request element's tags: XmlEscape's
// replacements, except that a character or entity reference already in the
// text ("&amp;", "&#92;") is kept as it stands, so a value is escaped exactly
// once whichever way it arrives. Control characters, which XML cannot carry
// and which would break the one-element-per-line form, are left out.
QString xmlValueEscapedOnce(const QString& text);

// An amount as the processors and the gift-card library write it: two
// decimals after a ".", whatever the workstation's region.
QString processorAmount(Money value);
