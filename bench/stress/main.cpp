// Eight workstations punching against one server: the workstation processes
// of scripts/stress.sh, the load of their restaurant and the check of the run.
//   cvn-stress load   --engine E [server]           staff and options into cvn-dbsetup's tables
//   cvn-stress worker --engine E [server] --workstation N --seconds S --logs DIR
//   cvn-stress check  --engine E [server] --logs DIR [--server-back TIME]

#include "data/CVNCommon.h"
#include "data/dmCVNMain.h"
#include "db/DbTypes.h"
#include "stress/StressChecker.h"
#include "stress/StressRestaurant.h"
#include "stress/StressWorker.h"
#include "support/RecordingScreen.h"
#include "timeclock/UnconfirmedEntry.h"
#include "widgets/Beeper.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <cstdio>

namespace
{

// The workstations have no speaker; a refusal's beep is not what is measured.
class SilentBeeper final : public Beeper
{
public:
    void beep() override { }
};

int fail(const QString& text)
{
    std::fputs(qPrintable(QStringLiteral("cvn-stress: %1\n").arg(text)), stderr);
    return 1;
}

int runWorker(const DbServer& server, int workstation, int seconds, const QString& logFolder)
{
    // A workstation started again after it was killed goes on with its log.
    QFile log(QDir(logFolder).filePath(QStringLiteral("workstation-%1.log").arg(workstation)));
    if (!QDir().mkpath(logFolder) || !log.open(QIODevice::ReadWrite))
        return fail(QStringLiteral("cannot write %1").arg(log.fileName()));
    const QByteArray logged = log.readAll();
    if (!logged.isEmpty() && !logged.endsWith('\n'))
        log.write("\n");
    SilentBeeper beeper;
    setAppBeeper(&beeper);
    TDataModuleMain module;
    DataModuleMain = &module;
    StressRestaurant::connect(module, server);
    RecordingScreen screen;
    ClockSession session;
    session.FCurrentBusinessDay = QDate::currentDate();
    session.FBreakMinutes = module.GetAppOptionInteger(QStringLiteral("Break Minutes"));
    // Entries left to be checked lie in the workstation's private folder, as
    // the program keeps them, so that one killed checks its own when started
    // again. One left there is taken at once, so that the first press's own
    // entry is told apart from it.
    session.keptEntries = std::make_shared<UnconfirmedEntries>(GetAppDataFolder());
    session.unconfirmed = session.keptEntries->claim(module.DatabaseApp.identity());
    ClockEntries entries(screen, session, module, module.DatabaseApp, sessionDay(session));
    StressWorker worker(workstation, entries, session, screen, log);
    worker.run(seconds, lastLoggedSequence(logged));
    DataModuleMain = nullptr;
    setAppBeeper(nullptr);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Workstations punching against one server."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("mode"), QStringLiteral("load, worker or check"));
    const QCommandLineOption engine(QStringLiteral("engine"), QStringLiteral("sqlite or postgres."),
        QStringLiteral("engine"), QStringLiteral("sqlite"));
    const QCommandLineOption folder(
        QStringLiteral("folder"), QStringLiteral("SQLite: the data folder."), QStringLiteral("dir"));
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("PostgreSQL: server address."),
        QStringLiteral("host"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(
        QStringLiteral("port"), QStringLiteral("PostgreSQL: port."), QStringLiteral("port"), QStringLiteral("22007"));
    const QCommandLineOption user(QStringLiteral("user"),
        QStringLiteral("PostgreSQL: role (workstations log in as \"CVN User\")."), QStringLiteral("user"),
        QStringLiteral("CVN User"));
    const QCommandLineOption password(
        QStringLiteral("password"), QStringLiteral("PostgreSQL: that role's password."), QStringLiteral("password"));
    const QCommandLineOption workstation(
        QStringLiteral("workstation"), QStringLiteral("Worker: its number."), QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption seconds(QStringLiteral("seconds"), QStringLiteral("Worker: how long it punches."),
        QStringLiteral("s"), QStringLiteral("60"));
    const QCommandLineOption logs(
        QStringLiteral("logs"), QStringLiteral("Worker and check: the folder of the logs."), QStringLiteral("dir"));
    const QCommandLineOption serverBack(QStringLiteral("server-back"),
        QStringLiteral("Check: when the restarted server took connections again (yyyy-MM-dd HH:mm:ss.zzz)."),
        QStringLiteral("time"));
    parser.addOptions({ engine, folder, host, port, user, password, workstation, seconds, logs, serverBack });
    parser.process(app);

    const QString mode = parser.positionalArguments().value(0);
    const SqlDialect* dialect = SqlDialect::named(parser.value(engine));
    if (!dialect)
        return fail(QStringLiteral("--engine must be sqlite or postgres"));
    DbServer server;
    server.engine = dialect->engine();
    server.dataFolder = parser.value(folder);
    server.host = parser.value(host);
    server.port = parser.value(port).toInt();
    server.user = parser.value(user);
    server.password = parser.value(password);

    try {
        if (mode == u"worker")
            return runWorker(
                server, parser.value(workstation).toInt(), parser.value(seconds).toInt(), parser.value(logs));
        const Database data = Database::open(server, QStringLiteral("CVN Data"), DbConnection::Data);
        if (mode == u"load") {
            StressRestaurant::load(data);
            return 0;
        }
        if (mode == u"check") {
            QTextStream out(stdout);
            StressChecker(data, parser.value(logs)).print(out, db::readDateTime(parser.value(serverBack)));
            return 0;
        }
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }
    return fail(QStringLiteral("the mode must be load, worker or check"));
}
