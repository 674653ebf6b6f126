#pragma once

#include <QtGlobal>

// The main screen's colour words ($BBGGRR): the buttons' design colours and
// the ones the PIN switches them between.
namespace MainScreenColor
{
constexpr quint32 kInOutOn = 0xFAC163;
constexpr quint32 kInOutOff = 0xF3BBA6;
constexpr quint32 kCorrectionOn = 0x00FFFF;
constexpr quint32 kCorrectionOff = 0x78E4FF;
constexpr quint32 kBreakDesign = 0xA3F000;
constexpr quint32 kBreakOn = 0x84C400;
constexpr quint32 kBreakOff = 0x82C300;
} // namespace MainScreenColor
