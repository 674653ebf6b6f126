#pragma once

#include <QtGlobal>

// The suite's status colours ($BBGGRR) for screens that colour items by
// status. 0 until LoadStatusColors has read them.
extern quint32 FirstWarningColor;
extern quint32 SecondWarningColor;
extern quint32 ThirdWarningColor;
extern quint32 PastDueColor;
extern quint32 RequiredColor;
extern quint32 NotIncludedColor;
extern quint32 IncludedColor;

// Reads the seven colour options in turn; a missing or 0 option gives the
// colour's default, so black cannot be chosen. A value that is not a number
// raises ConvertError and leaves the colours after it as they were.
void LoadStatusColors();
