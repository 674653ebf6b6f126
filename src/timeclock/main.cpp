#include "InternationalFormats.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Time Clock"));
    QApplication::setApplicationVersion(QStringLiteral(CVN_VERSION));
    // Display formats come from the user's locale before any screen exists.
    SetInternationalFormats();
    std::fputs("The time clock's main screen is not part of this build yet.\n", stderr);
    return 0;
}
