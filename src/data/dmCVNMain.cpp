#include "data/dmCVNMain.h"

#include "db/Clock.h"
#include "os/RemoteSession.h"
#include "widgets/IdleSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostInfo>
#include <QProcessEnvironment>

TDataModuleMain* DataModuleMain = nullptr;

namespace
{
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
    FMyAppClipboard = QStringList(4, QStringLiteral(" "));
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
    FProductionTemplateAdded
        = QFileInfo::exists(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("BatchPlanner.dll")));
}

bool TDataModuleMain::GetCityState(const QString&, QString&, QString&, QString&)
{
    return false;
}

QDateTime ServerNow()
{
    return DataModuleMain->GetADSServerDateTime();
}

void SetLocalTimeTo(const QDateTime& dt)
{
    appClock().setTo(dt.addSecs(1));
}

QString GetDataAlias()
{
    return GetDataAlias(QCoreApplication::arguments());
}

QString GetDataAlias(const QStringList& args)
{
    const bool sample = (args.size() > 1 && args[1].compare(QStringLiteral("sample"), Qt::CaseInsensitive) == 0)
        || (args.size() > 2 && args[2].compare(QStringLiteral("demo"), Qt::CaseInsensitive) == 0);
    return sample ? QStringLiteral("CVN Sample") : QStringLiteral("CVN Data");
}

QString GetTerminalSessionID()
{
    return qEnvironmentVariable("XDG_SESSION_ID");
}

QString GetComputerID()
{
    if (!g_computerId.isEmpty())
        return g_computerId;
    // A remote desktop session is told apart by its client, as terminal services do.
    if (isRemoteSession())
        g_computerId = GetTerminalSessionID() + remoteClientName();
    else
        g_computerId = QHostInfo::localHostName();
    return g_computerId;
}

int GetIdleSeconds()
{
    return appIdleSource().idleSeconds();
}
