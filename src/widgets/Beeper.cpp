#include "widgets/Beeper.h"

#include <QApplication>

void QtBeeper::beep()
{
    QApplication::beep();
}

namespace
{
QtBeeper g_qtBeeper;
Beeper* g_beeper = &g_qtBeeper;
} // namespace

Beeper& appBeeper()
{
    return *g_beeper;
}

void setAppBeeper(Beeper* beeper)
{
    g_beeper = beeper ? beeper : &g_qtBeeper;
}
