#include "data/InternationalFormats.h"
#include "db/PostgresDialect.h"
#include "fingerprint/LibfprintReader.h"
#include "reports/ReportCore.h"
#include "timeclock/mainTimeClock.h"
#include "widgets/AppMessage.h"
#include "widgets/TimeClockApplication.h"

#include <QScreen>

int main(int argc, char* argv[])
{
    forgetLibpqEnvironment();
    TimeClockApplication app(argc, argv);
    TimeClockApplication::setProgramNames();
    // Display formats come from the user's locale before any screen exists.
    SetInternationalFormats();
    // Templates may call the program's report functions from the start to the end of the run.
    ReportCoreInitialization();
    struct ReportFunctionsEnd {
        ~ReportFunctionsEnd() { ReportCoreFinalization(); }
    } reportFunctionsEnd;
    const std::unique_ptr<FingerprintReader> reader = createWorkstationFingerprintReader();
    setAppFingerprintReader(reader.get());

    TformTimeClockMain formTimeClockMain;
    setAppMainForm(&formTimeClockMain);
    if (formTimeClockMain.connectionFailed())
        return 1;
    // Without a window manager nothing would maximise the window, so it is
    // given the screen first.
    formTimeClockMain.setGeometry(formTimeClockMain.screen()->availableGeometry());
    formTimeClockMain.showMaximized();
    return app.exec();
}
