// The handlers of the clock entries, corrections, cash tips and the employee
// card: connected to their buttons, their work is wired in by the clock-entry
// road and the screens that follow it.

#include "mainTimeClock.h"

void TformTimeClockMain::sbInClick()
{
}

void TformTimeClockMain::sbOutClick()
{
}

void TformTimeClockMain::btnStartBreakClick()
{
}

void TformTimeClockMain::btnEndBreakClick()
{
}

void TformTimeClockMain::sbCorrectionClick()
{
}

void TformTimeClockMain::sbEditCashTipsClick()
{
}

void TformTimeClockMain::btnEmployeeCardClick()
{
}
