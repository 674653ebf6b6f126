#include "data/dmCVNMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace
{

const QString kUpdaterName = QStringLiteral("BuildFetch.exe");

// The shell's codes for the ways a start fails that the launcher tells apart.
constexpr quint32 kErrorFileNotFound = 2;
constexpr quint32 kErrorAccessDenied = 5;
// A start that failed for a reason the shell gives no code of its own for.
constexpr quint32 kErrorUnexplained = 0;

// The build number is the last part of the program's four-part version.
int ownBuildNumber(bool& ok)
{
    const QString version = QStringLiteral(CVN_VERSION);
    const int dot = version.lastIndexOf(u'.');
    ok = false;
    return dot < 0 ? 0 : version.mid(dot + 1).toInt(&ok);
}

} // namespace

bool TDataModuleMain::IsNewerVersionAvailable()
{
    // The embedded database has no install server to update from.
    if (sesAppSession.server().dialect().isEmbedded())
        return false;
    bool result = false;
    sessionInstall.server() = sesAppSession.server();
    sessionInstall.server().user = QStringLiteral("SUser");
    try {
        sessionInstall.activate();
        dbSoftware = sessionInstall.openDatabase(QStringLiteral("Install"), DbConnection::Install);
        DbQuery query(dbSoftware,
            QStringLiteral("SELECT \"Build Number\" FROM \"Installables\" "
                           "WHERE \"Program Name\" = ?"));
        query.bind(QFileInfo(QCoreApplication::applicationFilePath()).fileName()).exec();
        bool ownOk = false;
        const int own = ownBuildNumber(ownOk);
        if (query.next() && ownOk) {
            // An empty or unreadable build number on the server is no newer build.
            bool serverOk = false;
            const int serverBuild = query.value(0).toString().trimmed().toInt(&serverOk);
            result = serverOk && own < serverBuild;
        }
    } catch (const DbError&) {
        // No install database, or the server refused the session: start-up goes on.
        result = false;
    }
    sessionInstall.deactivate();
    return result;
}

bool TDataModuleMain::LaunchBuildFetch()
{
    FLaunchErrorMessage.clear();
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(kUpdaterName);
    if (!QFileInfo::exists(program)) {
        LaunchBuildFetchError(kErrorFileNotFound);
        return false;
    }
    // The path goes as one argument; the quotes of the suite's command line only delimited it.
    if (!QProcess::startDetached(program, { QStringLiteral("u"), QCoreApplication::applicationFilePath() })) {
        LaunchBuildFetchError(QFileInfo(program).isExecutable() ? kErrorUnexplained : kErrorAccessDenied);
        return false;
    }
    return true;
}

void TDataModuleMain::LaunchBuildFetchError(quint32 ErrorCode)
{
    switch (ErrorCode) {
    case kErrorFileNotFound:
        FLaunchErrorMessage = QStringLiteral("File was not found");
        break;
    case kErrorAccessDenied:
        FLaunchErrorMessage = QStringLiteral("Access is denied");
        break;
    default:
        FLaunchErrorMessage = QStringLiteral("Unknown Error");
        break;
    }
}
