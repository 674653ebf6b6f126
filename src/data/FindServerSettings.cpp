// The discovery settings file, the embedded-or-network choice and the trace.

#include "data/FindServer.h"

#include "data/BestEffortFiles.h"
#include "data/CVNCommon.h"
#include "db/Clock.h"
#include "db/SqlDialect.h"
#include "format/DateTimeFormat.h"
#include "os/IniFile.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <stdexcept>

namespace
{

const QString kDatabase = QStringLiteral("Database");
const QString kNetwork = QStringLiteral("Network");
const QString kLocalServer = QStringLiteral("LocalServer");
const QString kClearAppRegistries = QStringLiteral("ClearAppRegistries");
const QString kServerName = QStringLiteral("ServerName");
const QString kLastServerName = QStringLiteral("LastServerName");
const QString kServerIP = QStringLiteral("ServerIP");
const QString kAdapter = QStringLiteral("Adapter");
const QString kEngine = QStringLiteral("Engine");
const QString kDataFolder = QStringLiteral("DataFolder");
const QString kSecureLogin = QStringLiteral("SecureLogin");
const QString kServerCertificate = QStringLiteral("ServerCertificate");
const QString kRemotePassword = QStringLiteral("RemotePassword");
const QString kStatementTimeout = QStringLiteral("StatementTimeout");

const QString kTraceFileName = QStringLiteral("SDTraceLog.txt");

// The longest value of each key that the program can use and has no reading
// for a value it cannot use. A longer one is refused rather than cut or passed
// on, so a wrong value is never half taken and a huge one costs nothing. The
// other keys read a long value as any other: a number as itself, whatever its
// leading zeros, and one that is none (or too big for an integer) as the
// default, a ServerIP that is no address as none (discovery), an Adapter or
// Engine that names none as no choice.
struct ValueLimit {
    const QString& section;
    const QString& key;
    qsizetype maxLength;
};
// SQLite opens no path longer than 512 bytes; the folder leaves room for the
// longest database file's name and its journal's ending.
constexpr qsizetype kMaxDataFolderLength = 480;
// Far beyond any password an administrator chooses.
constexpr qsizetype kMaxPasswordLength = 256;
// The longest path the system opens (PATH_MAX without its closing zero).
constexpr qsizetype kMaxCertificatePathLength = 4095;
const ValueLimit kValueLimits[] = {
    // Every name an answer can carry fits, so no answer makes the file unreadable.
    { kDatabase, kServerName, kMaxDiscoveryAnswerBytes },
    { kDatabase, kLastServerName, kMaxDiscoveryAnswerBytes },
    { kDatabase, kDataFolder, kMaxDataFolderLength },
    { kDatabase, kServerCertificate, kMaxCertificatePathLength },
    { kDatabase, kRemotePassword, kMaxPasswordLength },
};

// The settings file, refused when a value is longer than its key can hold.
IniFile readSettingsFile(const QString& path)
{
    IniFile ini(path);
    for (const ValueLimit& limit : kValueLimits) {
        if (ini.readString(limit.section, limit.key).size() > limit.maxLength)
            throw IniFileError(QStringLiteral("The value of %1 in %2 is longer than %3 characters.")
                                   .arg(limit.key, path)
                                   .arg(limit.maxLength)
                                   .toStdString());
    }
    return ini;
}

QString settingsFilePath(const QString& appCode)
{
    QString folder;
    GetSettingsFolder(folder);
    return folder + u'/' + discoverySettingsFileName(appCode);
}

} // namespace

void GetSettingsFolder(QString& sFolder)
{
    sFolder = GetAppDataFolder();
    if (!QDir(sFolder).exists())
        throw std::runtime_error(QStringLiteral("Unable to create directory \"%1\"").arg(sFolder).toStdString());
}

QString discoverySettingsFileName(const QString& sAppCode)
{
    return sAppCode + QStringLiteral("DS.ini");
}

DataServerSettings loadDataServerSettings(const QString& sAppCode)
{
    // A settings folder that cannot be created holds no settings: the
    // environment may still name the engine and a data folder elsewhere.
    const QString folder = GetAppDataFolder();
    const IniFile ini = readSettingsFile(folder + u'/' + discoverySettingsFileName(sAppCode));

    DataServerSettings result;
    QString engine = qEnvironmentVariable("CVN_DB_ENGINE");
    if (engine.isEmpty())
        engine = ini.readString(kDatabase, kEngine);
    // "network" (or nothing) names no dialect: the server is found on the network.
    const SqlDialect* dialect = SqlDialect::named(engine);
    result.embedded = dialect && dialect->isEmbedded();

    QString dataFolder = qEnvironmentVariable("CVN_DB_FOLDER");
    if (dataFolder.isEmpty())
        dataFolder = ini.readString(kDatabase, kDataFolder);
    if (dataFolder.isEmpty())
        dataFolder = QStringLiteral("Data");
    result.dataFolder = QDir(folder).absoluteFilePath(dataFolder);

    result.remotePassword = ini.readString(kDatabase, kRemotePassword);
    result.loginSecurity
        = ini.readBool(kDatabase, kSecureLogin, true) ? DbLoginSecurity::Required : DbLoginSecurity::Relaxed;
    const QString certificate = ini.readString(kDatabase, kServerCertificate);
    if (!certificate.isEmpty())
        result.serverCertificate = QDir(folder).absoluteFilePath(certificate);
    // No limit, or one of more than ten minutes, would leave the screen to a silent server.
    const int timeout
        = ini.readInteger(kDatabase, kStatementTimeout, DataServerSettings::kDefaultStatementTimeoutSeconds);
    if (timeout >= 1 && timeout <= DataServerSettings::kMaxStatementTimeoutSeconds)
        result.statementTimeoutSeconds = timeout;
    return result;
}

void saveServerAddress(const QString& sAppCode, const QString& sServerIP)
{
    IniFile ini(settingsFilePath(sAppCode));
    ini.writeString(kDatabase, kServerIP, sServerIP);
}

const QRegularExpression& serverAddressPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("(25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)(\\.(25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)){3}"));
    return pattern;
}

bool isServerAddress(const QString& text)
{
    static const QRegularExpression whole(QRegularExpression::anchoredPattern(serverAddressPattern().pattern()));
    return whole.match(text).hasMatch();
}

void TformFindDatabaseServer::LoadDiscoverySettings()
{
    FClearAppRegistries = false;
    FLastServerName.clear();
    FDefaultServer.clear();
    edComputerIP->clear();
    if (FAppCode.isEmpty())
        return;

    const IniFile ini = readSettingsFile(settingsFilePath(FAppCode));
    const int localServer = ini.readInteger(kDatabase, kLocalServer, 0);
    if (FSetupMode) {
        FClearAppRegistries = false;
        GetLocalComputerName(FDefaultServer);
    } else {
        FClearAppRegistries = ini.readBool(kDatabase, kClearAppRegistries, true);
        FDefaultServer = ini.readString(kDatabase, kServerName);
        FLastServerName = ini.readString(kDatabase, kLastServerName);
        // A kept address that is not a whole address would fail every start.
        const QString savedIP = ini.readString(kDatabase, kServerIP);
        if (isServerAddress(savedIP))
            edComputerIP->setText(savedIP);
        FAdapterMAC = ini.readString(kNetwork, kAdapter);
    }
    ckDoNotClear->setChecked(!FClearAppRegistries);
    if (localServer == 1) {
        edComputerIP->setText(QStringLiteral("127.0.0.1"));
        FServerName = QStringLiteral("LocalHost");
    }
}

void TformFindDatabaseServer::SaveDiscoverySettings()
{
    if (FSetupMode)
        return;
    // The typed address waits for the connection (typedAddressToSave).
    IniFile ini(settingsFilePath(FAppCode));
    if (!FServerName.isEmpty())
        ini.writeString(kDatabase, kLastServerName, FServerName);
    // The two boxes appear only on request; a hidden box leaves its key alone.
    if (ckDoNotClear->isVisibleTo(tsServerList)) {
        if (ckDoNotClear->isChecked())
            ini.writeBool(kDatabase, kClearAppRegistries, false);
        else
            ini.deleteKey(kDatabase, kClearAppRegistries);
    }
    if (ckSaveDefault->isVisibleTo(tsServerList)) {
        if (!ckSaveDefault->isChecked())
            ini.deleteKey(kDatabase, kServerName);
        else if (!FServerName.isEmpty())
            ini.writeString(kDatabase, kServerName, FServerName);
    }
    if (!FAdapterMAC.isEmpty())
        ini.writeString(kNetwork, kAdapter, FAdapterMAC);
    else
        ini.deleteKey(kNetwork, kAdapter);
}

QString TformFindDatabaseServer::typedAddressToSave()
{
    if (FSetupMode || edComputerIP->text().isEmpty() || FServerName.startsWith(QLatin1String("127")))
        return QString();
    return edComputerIP->text();
}

void TformFindDatabaseServer::AddTrace(const QString& sText)
{
    // Each ":" is the regional time separator, as in the start-up marker.
    FTraceLog << formatDateTime(QStringLiteral("h:nn  ss:zzz"), appClock().now()) + QStringLiteral(" - ") + sText
            + QStringLiteral("<<");
}

void TformFindDatabaseServer::SaveTraceLog()
{
    // The trace only helps to look into a search afterwards; the search goes
    // on without it.
    appBestEffortFiles().save(GetAppDataFolder() + u'/' + kTraceFileName, FTraceLog);
}
