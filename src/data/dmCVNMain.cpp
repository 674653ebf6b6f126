/*
 * Gives the data module its lifecycle and the free helpers around it. The global DataModuleMain
 * pointer is cleared when its object is destroyed. Server time and identity come from the data
 * database, the data alias from the command line, and the workstation's computer identifier is
 * computed once and cached. Creation leaves the session inactive, records whether the production
 * plugin sits beside the executable, fills the clipboard and connects the station components;
 * destruction deactivates the session.
 */
#include "data/dmCVNMain.h"

#include "db/Clock.h"
#include "os/RemoteSession.h"
#include "widgets/IdleSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

// ServerNow uses it without a null check, so the module must exist before server time is asked
// for.
TDataModuleMain* DataModuleMain = nullptr;

namespace
{
// Empty means not computed yet, since computerIdFrom never returns an empty identifier.
QString g_computerId;
}

TDataModuleMain::TDataModuleMain(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("DataModuleMain"));
    DataModuleCreate();
}

TDataModuleMain::~TDataModuleMain()
{
    DataModuleDestroy();
    if (DataModuleMain == this)
        DataModuleMain = nullptr;
}

void TDataModuleMain::DataModuleCreate()
{
    sesAppSession.deactivate();
    LoadProductionPlugin();
    // Four entries, each a single space.
    FMyAppClipboard = QStringList(4, QStringLiteral(" "));
    connectStationComponents();
}

void TDataModuleMain::DataModuleDestroy()
{
    CloseAppConnections();
}

void TDataModuleMain::CloseAppConnections()
{
    sesAppSession.deactivate();
}

QDateTime TDataModuleMain::GetADSServerDateTime()
{
    return DatabaseApp.serverDateTime();
}

QString TDataModuleMain::GetServerComputerID()
{
    return DatabaseApp.serverId();
}

void TDataModuleMain::LoadProductionPlugin()
{
    // True only when BatchPlanner.dll exists in the application's directory.
    FProductionTemplateAdded
        = QFileInfo::exists(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("BatchPlanner.dll")));
}

bool TDataModuleMain::GetCityState(const QString&, QString&, QString&, QString&)
{
    // No lookup is done: the outputs are left untouched.
    return false;
}

QDateTime ServerNow()
{
    return DataModuleMain->GetADSServerDateTime();
}

void SetLocalTimeTo(const QDateTime& dt)
{
    // The clock is set in whole seconds: the server's milliseconds are dropped.
    QDateTime t = dt.addSecs(1);
    const QTime time = t.time();
    // Worked example: a server time of 10:15:30.750 becomes 10:15:31.750, then 10:15:31.000.
    t.setTime(QTime(time.hour(), time.minute(), time.second()));
    appClock().setTo(t);
}

QString GetDataAlias()
{
    return GetDataAlias(QCoreApplication::arguments());
}

QString GetDataAlias(const QStringList& args)
{
    // "prog sample" or "prog x demo" picks the sample alias; "prog demo" does not, because "demo"
    // counts only as the second argument.
    const bool sample = (args.size() > 1 && args[1].compare(QStringLiteral("sample"), Qt::CaseInsensitive) == 0)
        || (args.size() > 2 && args[2].compare(QStringLiteral("demo"), Qt::CaseInsensitive) == 0);
    return sample ? QStringLiteral("CVN Sample") : QStringLiteral("CVN Data");
}

QString GetTerminalSessionID()
{
    // Empty when the variable is unset.
    return qEnvironmentVariable("XDG_SESSION_ID");
}

namespace
{

std::runtime_error computerNameError(int errorNumber)
{
    return std::runtime_error(QStringLiteral("Win32 error %1: %2")
                                  .arg(errorNumber)
                                  .arg(QString::fromLocal8Bit(std::strerror(errorNumber)))
                                  .toStdString());
}

QString localHostName()
{
    char name[HOST_NAME_MAX + 1] = {};
    // One byte is held back, so the zeroed array stays terminated even if the name is cut short.
    if (gethostname(name, sizeof name - 1) != 0)
        throw computerNameError(errno);
    return QString::fromLocal8Bit(name);
}

} // namespace

QString computerIdFrom(const std::optional<QString>& remoteName, const std::function<QString()>& readHostName)
{
    // In a remote session the identifier is the session ID followed by the client's name.
    if (remoteName && !remoteName->isEmpty())
        return *remoteName;
    // Station messages name their sender by it: an empty name is an error,
    // never an identifier.
    const QString hostName = readHostName();
    if (hostName.isEmpty())
        throw computerNameError(ENODATA);
    return hostName;
}

QString GetComputerID()
{
    // Cached only after success: a call that throws leaves the cache empty, so the next call tries
    // again.
    if (!g_computerId.isEmpty())
        return g_computerId;
    // A remote desktop session is told apart by its client, as terminal services do.
    std::optional<QString> remoteName;
    if (isRemoteSession())
        remoteName = GetTerminalSessionID() + remoteClientName();
    g_computerId = computerIdFrom(remoteName, localHostName);
    return g_computerId;
}

int GetIdleSeconds()
{
    return appIdleSource().idleSeconds();
}
