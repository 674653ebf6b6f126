#pragma once

#include <cstdint>

class QLocale;

// The Windows locale identifier (LCID) of a locale, from its language and
// territory: the primary language in bits 0-9, the sub-language in bits 10-15.
// Some of the program's choices follow those numbers. 0 for a locale outside
// the table.
std::uint32_t windowsLocaleId(const QLocale& locale);
