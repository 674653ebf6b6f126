#include "InternationalFormats.h"
#include "dmCVNMain.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Time Clock"));
    QApplication::setApplicationVersion(QStringLiteral(CVN_VERSION));
    // Display formats come from the user's locale before any screen exists.
    SetInternationalFormats();
    if (!CreateDataModuleAndConnect())
        return 1;
    std::fprintf(stderr, "Connected to %s (\"%s\"). The time clock's main screen is not part of this build yet.\n",
        qPrintable(DataModuleMain->ServerName()), qPrintable(DataModuleMain->DataAlias()));
    return 0;
}
