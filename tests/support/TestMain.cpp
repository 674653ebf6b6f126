#include "support/ProcessStateGuard.h"

#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>
#include <time.h>

int main(int argc, char** argv)
{
    // Test discovery runs the program without the test's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The cases assume a workstation in the United States on UTC (the C
    // locale's formats are en_US's); a case that assumes another region or
    // zone sets it itself. The machine's own settings stay out, also of the
    // programs the cases start, so the suite reads the same anywhere.
    qputenv("LC_ALL", "C.UTF-8");
    qunsetenv("LANGUAGE");
    qputenv("TZ", "UTC");
    tzset();
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ::testing::InitGoogleTest(&argc, argv);
    // Owned by GoogleTest from here on.
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessStateListener);
    return RUN_ALL_TESTS();
}
