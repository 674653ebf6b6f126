#pragma once

#include "format/Money.h"

#include <QString>

// Formats a number with a picture such as "#,##0.00":
//   0   a digit, shown even when it is a leading or trailing zero
//   #   a digit, left out when it is a leading or trailing zero
//   .   the decimal separator (the first one), shown when decimals follow
//   ,   group the integer part with the thousand separator
//   '...' "..."  literal text; any other character is copied
//   ;   separates the positive, negative and zero sections; without a negative
//       section a minus sign goes in front
// Rounds half away from zero; separators come from formatSettings(). The Money
// overload works on the exact decimal value.
QString formatFloat(const QString& format, double value);
QString formatFloat(const QString& format, Money value);

// The amount with two decimals, grouped, placed around the currency string as
// the process's currency formats say.
QString formatCurrency(Money value);
