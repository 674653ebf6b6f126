// Finding the database server and opening the session to it.

#include "data/FindServer.h"

#include "data/KnownServer.h"
#include "discovery/NetworkAdapters.h"
#include "os/RemoteSession.h"
#include "widgets/MessageSink.h"

#include <QGuiApplication>
#include <QHostInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

namespace
{

DiscoveryNetwork& network()
{
    static DiscoveryNetwork value;
    return value;
}

QString usualServerQuestion(const QString& usual, const QString& chosen)
{
    return QStringLiteral("Normally this application should connect to server \"") + usual
        + QStringLiteral("\" which is not found\n(or was not selected). A new server called \"") + chosen
        + QStringLiteral("\" is found (or was selected).\n\nIF you have changed the data server and this is "
                         "expected then select \"Yes\". If this is not expected then answer \"No\".\r\n\r\n"
                         "Do you want to connect to the new server?");
}

} // namespace

const DiscoveryNetwork& discoveryNetwork()
{
    return network();
}

void setDiscoveryNetwork(const DiscoveryNetwork& value)
{
    network() = value;
}

void GetLocalComputerName(QString& sName)
{
    sName = QHostInfo::localHostName();
    // A remote session is known by its client, as terminal services tell it.
    if (isRemoteSession())
        sName += remoteClientName();
}

void ListNetworkAdapters(QStringList* aList)
{
    if (aList)
        *aList = networkAdapterLines();
}

namespace
{

// RunServerDiscovery on a dialog the caller holds, which also names the typed
// address to keep once the session to it has opened. True when the servers
// not chosen are to be asked to drop this application, which is left to the
// caller: it asks them only once the chosen server is taken.
bool runServerDiscovery(TformFindDatabaseServer& form, const QString& sAppCode, bool boSetupMode, QString& sServerName,
    QString& sServerVersion, int& nMainPort, int& nAdminPort, bool boDetectOnly, QString& sServerIP,
    QString& addressToSave)
{
    addressToSave.clear();
    form.FAbort = false;
    form.FMessageVisible = false;
    form.FAppCode = sAppCode;
    form.FSetupMode = boSetupMode;
    form.FDetectOnly = boDetectOnly;
    form.FServerVersion.clear();
    sServerIP.clear();

    form.lbAdaptersClick();
    form.LoadDiscoverySettings();
    form.FServerIndex = -1;
    if (sServerName == u"LocalHost" || form.FServerName == u"LocalHost") {
        form.edComputerIP->setText(QStringLiteral("127.0.0.1"));
        form.FServerName = QStringLiteral("LocalHost");
    }

    if (form.edComputerIP->text().isEmpty()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->geometry();
            form.move(
                area.left() + (area.width() - form.width()) / 2, area.top() + (area.height() - form.height()) / 5);
        }
        form.setTransparent(true);
        if (form.lbAdapters->count() == 0) {
            const DiscoveryNetwork& net = discoveryNetwork();
            QStringList lines;
            if (net.adapters)
                lines = net.adapters();
            else
                ListNetworkAdapters(&lines);
            form.lbAdapters->addItems(lines);
        }
        if (form.lbAdapters->count() < 2) {
            form.SendDiscoveryBroadcast();
        } else {
            form.btnSelectAdapter->show();
            if (!form.FAdapterMAC.isEmpty())
                form.SendDiscoveryBroadcast();
            else
                form.ShowPage(3);
        }
        form.execute();
    }
    if (form.FAbort)
        return false;

    form.GetServerAddress(form.FServerIndex, sServerIP);
    nMainPort = form.FMainPort;
    nAdminPort = form.FAdminPort;
    sServerVersion = form.FServerVersion;
    sServerName = form.FServerName;
    if (boDetectOnly)
        return false;

    form.SaveDiscoverySettings();
    addressToSave = form.typedAddressToSave();
    if (boSetupMode)
        return false;
    const QString usual = form.FDefaultServer.isEmpty() ? form.FLastServerName : form.FDefaultServer;
    if (usual.isEmpty())
        return false;
    if (usual != sServerName
        && appMessages().show(
               MessageType::Warning, usualServerQuestion(usual, sServerName), QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::No)
        form.FAbort = true;
    if (form.FAbort) {
        sServerIP.clear();
        return false;
    }
    return true;
}

} // namespace

void RunServerDiscovery(const QString& sAppCode, bool boSetupMode, QString& sServerName, QString& sServerVersion,
    int& nMainPort, int& nAdminPort, bool boDetectOnly, QString& sServerIP)
{
    QString addressToSave;
    TformFindDatabaseServer form(discoveryNetwork());
    if (runServerDiscovery(form, sAppCode, boSetupMode, sServerName, sServerVersion, nMainPort, nAdminPort,
            boDetectOnly, sServerIP, addressToSave))
        form.unregisterOtherServers(sServerIP, std::chrono::seconds(DbServer::kDefaultConnectTimeoutSeconds));
}

bool ConnectToDataServer(const QString& sAppCode, bool boSetupMode, QString& sServerName, DbSession& aSession,
    bool& boIsLocal, QString& sStatus, bool boDetectOnly)
{
    aSession.deactivate();
    sStatus.clear();
    try {
        const DataServerSettings settings = loadDataServerSettings(sAppCode);
        DbServer server;
        server.lockWaitMs = aSession.server().lockWaitMs;
        server.connectTimeoutSeconds = aSession.server().connectTimeoutSeconds;
        server.statementTimeoutMs = settings.statementTimeoutSeconds * 1000;
        server.user = boSetupMode ? QStringLiteral("SUser") : sAppCode + QStringLiteral(" User");
        server.password = settings.remotePassword;
        server.loginSecurity = settings.loginSecurity;

        if (settings.embedded) {
            server.engine = DbEngine::Sqlite;
            server.dataFolder = settings.dataFolder;
            aSession.server() = server;
            sServerName = QStringLiteral("LocalHost");
            boIsLocal = true;
            aSession.activate();
            sStatus = QStringLiteral("Connected to ") + sServerName;
            return true;
        }

        QString version;
        QString ip;
        int mainPort = 0;
        int adminPort = 0;
        QString addressToSave;
        TformFindDatabaseServer form(discoveryNetwork());
        const bool othersToUnregister = runServerDiscovery(
            form, sAppCode, boSetupMode, sServerName, version, mainPort, adminPort, boDetectOnly, ip, addressToSave);
        if (ip.isEmpty()) {
            sStatus = QStringLiteral("No Data Servers were selected.");
            return false;
        }
        QString local;
        GetLocalComputerName(local);
        boIsLocal = sServerName == local || sServerName.startsWith(QLatin1String("127")) || sServerName == u"LocalHost";
        server.engine = DbEngine::Postgres;
        server.host = ip;
        server.port = mainPort;
        aSession.server() = server;
        KnownServer(sAppCode, settings).logIn(aSession);
        if (!addressToSave.isEmpty())
            saveServerAddress(sAppCode, addressToSave);
        // The others hear of it only once this workstation has taken the
        // chosen server: one it refuses leaves them as they were. However
        // many answered, they cost the chosen one no more than the time one
        // of them may take to connect.
        if (othersToUnregister)
            form.unregisterOtherServers(ip, std::chrono::seconds(server.connectTimeoutSeconds));
        sStatus = QStringLiteral("Connected to ") + sServerName;
        return true;
    } catch (const DbError& e) {
        sStatus = e.message();
    } catch (const std::exception& e) {
        sStatus = QString::fromUtf8(e.what());
    }
    aSession.deactivate();
    return false;
}
