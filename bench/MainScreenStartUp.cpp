// Start-up to a usable main screen on the embedded demo database, beside an
// empty window shown the same way: the connection, the start-up steps, the
// marker file and the first paint, against the window system's own cost.

#include "data/dmCVNMain.h"
#include "dbsetup/DemoData.h"
#include "dbsetup/Schema.h"
#include "timeclock/mainTimeClock.h"

#include <QApplication>
#include <QDate>
#include <QEvent>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace
{

// Notes the first paint of the widget it watches.
class PaintWatch : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// Shows the window as the program does and returns once it has been painted.
void showAndWait(QWidget& window)
{
    PaintWatch watch;
    window.installEventFilter(&watch);
    window.setGeometry(window.screen()->availableGeometry());
    window.showMaximized();
    while (!watch.painted)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    window.removeEventFilter(&watch);
}

// The demo restaurant in a folder of its own, reached the way make run does.
class DemoFolder
{
public:
    DemoFolder()
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        qputenv("CVN_DB_ENGINE", "sqlite");
        qputenv("CVN_DB_FOLDER", QFile::encodeName(m_data.path()));
        DbServer files;
        files.dataFolder = m_data.path();
        const Database data = Database::open(files, QStringLiteral("CVN Data"), QStringLiteral("setup-data"));
        const Database system
            = Database::open(files, QStringLiteral("CVN System Data"), QStringLiteral("setup-system"));
        createSchema(data, DbRole::Data);
        createSchema(system, DbRole::System);
        loadDemoData(data, system, QDate::currentDate());
        Database::close(QStringLiteral("setup-data"));
        Database::close(QStringLiteral("setup-system"));
    }

private:
    QTemporaryDir m_config;
    QTemporaryDir m_data;
};

void BM_EmptyWindow(benchmark::State& state)
{
    for (auto _ : state) {
        QWidget window;
        window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        showAndWait(window);
    }
}
BENCHMARK(BM_EmptyWindow)->Unit(benchmark::kMillisecond);

void BM_MainScreen(benchmark::State& state)
{
    static DemoFolder demo;
    for (auto _ : state) {
        {
            TformTimeClockMain form;
            if (form.connectionFailed()) {
                state.SkipWithError("the demo database did not open");
                break;
            }
            showAndWait(form);
            form.close();
        }
        // The program keeps its data module to the end; here each start has its own.
        delete DataModuleMain;
        DataModuleMain = nullptr;
    }
}
BENCHMARK(BM_MainScreen)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Offscreen unless a display is asked for (QT_QPA_PLATFORM=xcb under a display).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
