#pragma once

#include <QtGlobal>

// The main screen's colour words ($BBGGRR): the buttons' design colours and
// the ones the PIN switches them between.
namespace MainScreenColor
{
constexpr quint32 InOutOn = 0xFAC163;
constexpr quint32 InOutOff = 0xF3BBA6;
constexpr quint32 CorrectionOn = 0x00FFFF;
constexpr quint32 CorrectionOff = 0x78E4FF;
constexpr quint32 BreakDesign = 0xA3F000;
constexpr quint32 BreakOn = 0x84C400;
constexpr quint32 BreakOff = 0x82C300;
} // namespace MainScreenColor
