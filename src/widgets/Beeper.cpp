#include "widgets/Beeper.h"

#include "format/ProcessService.h"

#include <QApplication>

void QtBeeper::beep()
{
    QApplication::beep();
}

namespace
{
ProcessService<Beeper> g_beeper([]() -> Beeper& {
    static QtBeeper qtBeeper;
    return qtBeeper;
});
} // namespace

Beeper& appBeeper()
{
    return g_beeper.get();
}

void setAppBeeper(Beeper* beeper)
{
    g_beeper.install(beeper);
}
