#pragma once

#include "format/Money.h"

#include <QString>

class QWidget;

// Colour words of the common scheme ($BBGGRR).
inline constexpr quint32 kSchemeDark = 0x414141;
inline constexpr quint32 kSchemeLight = 0xEEEEEE;
inline constexpr quint32 kSchemeWhite = 0xFFFFFF;
inline constexpr quint32 kSchemeSilver = 0xC0C0C0;

// The program's per-user folder: the user's config folder plus the name of
// the executable's folder, created when missing.
QString GetAppDataFolder();
// The rule behind GetAppDataFolder, without touching the disk.
QString appDataFolderFor(const QString& executableFolder, const QString& userConfigFolder);

// Whole cents, half away from zero, taken from the amount as a four-decimal
// currency value (so 1.005, stored in binary as 1.00499..., gives 1.01).
Money RoundCurrencyTo2(double value);

// Drops every character but 0-9 among the first maxLen characters; the rest
// stays as it is. maxLen below 1 or beyond the text means the whole text.
QString DigitsOnly(const QString& text, int maxLen);

// The Tags the colour scheme reads.
inline constexpr int kTagDark = 1;
inline constexpr int kTagLight = 2;
inline constexpr int kTagWhiteText = 3;
inline constexpr int kTagExempt = 99;

// Colours the form and the widgets under it by their Tag: form 1 dark, 2
// light; panel 1 dark with white text, 2 light; label 3 white text; 99 is
// left alone; a touch button with any other Tag gets the common look.
void ApplyColorScheme(QWidget* form);
