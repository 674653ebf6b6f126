#pragma once

#include <cstdint>

class QLocale;

// The Windows locale identifier (LCID) of a locale, from its language and
// territory: the primary language in bits 0-9, the sub-language in bits 10-15.
// Some of the program's choices follow those numbers. A locale Windows gives
// no number of its own has 0x1000, as Windows reports it.
std::uint32_t windowsLocaleId(const QLocale& locale);
