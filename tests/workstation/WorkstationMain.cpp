// A workstation program of its own, for the tests where programs meet on one
// settings folder: the clock-entry road with its entries left to be checked
// kept as the time clock keeps them, a screen that records what it is told,
// and dialogs answered as the test says. Its clock is the test's. It reads
// one JSON object a line on its standard input and answers each with one
// line on its standard output:
//   {"host", "port", "user", "password", "data", "system", "settings"}
//       connects to the PostgreSQL databases and keeps its entries in the
//       settings folder; answers {"ready": true}
//   {"press": "in" | "out", "pin", "at", "tips" (cents, for the tips dialog)}
//       answers {"display", "errors", "information"}
// It ends when its input does.
#include "data/dmCVNMain.h"
#include "support/Fakes.h"
#include "support/RecordingScreen.h"
#include "timeclock/UnconfirmedEntry.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <iostream>
#include <string>

namespace
{

void answer(const QJsonObject& json)
{
    std::cout << QJsonDocument(json).toJson(QJsonDocument::Compact).toStdString() << std::endl;
}

QJsonObject told(const RecordingScreen& screen)
{
    return { { QStringLiteral("display"), screen.display },
        { QStringLiteral("errors"), QJsonArray::fromStringList(screen.errors) },
        { QStringLiteral("information"), QJsonArray::fromStringList(screen.information) } };
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    FakeClock clock;
    FakeBeeper beeper;
    std::string line;
    if (!std::getline(std::cin, line))
        return 2;
    const QJsonObject start = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
    DbServer server;
    server.engine = DbEngine::Postgres;
    server.host = start.value(QStringLiteral("host")).toString();
    server.port = start.value(QStringLiteral("port")).toInt();
    server.user = start.value(QStringLiteral("user")).toString();
    server.password = start.value(QStringLiteral("password")).toString();
    // The test's relay reads the statements, so its links are in clear.
    server.loginSecurity = DbLoginSecurity::Relaxed;
    TDataModuleMain module;
    DataModuleMain = &module;
    RecordingScreen screen;
    ClockSession session;
    try {
        module.sesAppSession.server() = server;
        module.sesAppSession.activate();
        module.DatabaseApp
            = module.sesAppSession.openDatabase(start.value(QStringLiteral("data")).toString(), DbConnection::Data);
        module.DatabaseSystem
            = module.sesAppSession.openDatabase(start.value(QStringLiteral("system")).toString(), DbConnection::System);
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        return 1;
    }
    session.keptEntries = std::make_shared<UnconfirmedEntries>(start.value(QStringLiteral("settings")).toString());
    answer({ { QStringLiteral("ready"), true } });

    while (std::getline(std::cin, line)) {
        const QJsonObject press = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        screen = RecordingScreen();
        screen.tips = Money::fromCents(press.value(QStringLiteral("tips")).toInt());
        clock.set(db::readDateTime(press.value(QStringLiteral("at")).toString()));
        session.FCurrentBusinessDay = clock.now().date();
        session.FPassword = press.value(QStringLiteral("pin")).toString();
        ClockEntries entries(screen, session, module, module.DatabaseApp, sessionDay(session));
        try {
            if (press.value(QStringLiteral("press")).toString() == u"in")
                entries.clockIn();
            else
                entries.clockOut();
        } catch (const std::exception& e) {
            screen.errors << QString::fromUtf8(e.what());
        }
        answer(told(screen));
    }
    DataModuleMain = nullptr;
    return 0;
}
