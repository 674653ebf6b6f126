#pragma once

#include "format/Money.h"

#include <QString>
#include <stdexcept>

// A text that is not the number it should be. The messages are the ones the
// suite's programs have always shown.
class ConvertError : public std::runtime_error
{
public:
    explicit ConvertError(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The whole text as a 32-bit integer: an optional sign and decimal digits.
// Anything else raises "'<text>' is not a valid integer value".
int strToInt(const QString& text);

// A TCP or UDP port as answers, settings and command lines give it: decimal
// digits only (no sign, blank or hexadecimal), 0 to 65535. False for anything
// else, leaving port as it was.
bool parsePort(const QString& text, quint16& port);

// A decimal number written with the given separator: an optional sign,
// digits, an optional exponent and blanks around it; no thousands
// separators. False for anything else.
bool tryStrToFloat(const QString& text, double& value, QChar decimalSeparator);
// The same text as an amount, rounded half away from zero to four decimals
// without passing through binary floating point.
bool tryStrToCurr(const QString& text, Money& value, QChar decimalSeparator);

// The general format: up to 15 significant digits, no trailing zeros, the
// given separator, an exponent ("1E-6") only for very large or small values.
QString floatToStr(double value, QChar decimalSeparator);
QString currToStr(Money value, QChar decimalSeparator);
