#pragma once

#include "db/DbSession.h"
#include "discovery/DiscoveryNetwork.h"
#include "discovery/DiscoveryProtocol.h"
#include "discovery/ServerDiscovery.h"

#include <QDialog>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QEventLoop;
class SearchAnimation;
struct KnownCertificate;

// ---------------------------------------------------------------------------
// Connecting to the suite's database server

// Finds the database server (or takes the embedded data folder), configures
// aSession for it and activates it. True when the session is active;
// sServerName receives the server's name ("LocalHost" for the embedded data
// folder), sStatus "Connected to " + name or why not, boIsLocal whether the
// server is this computer. Failures never throw: their message is the status.
bool ConnectToDataServer(const QString& sAppCode, bool boSetupMode, QString& sServerName, DbSession& aSession,
    bool& boIsLocal, QString& sStatus, bool boDetectOnly);

// Finds a server without connecting: a known address at once, else the
// discovery dialog. sServerIP stays empty when nothing was chosen. A
// sServerName of "LocalHost" on entry means this computer.
void RunServerDiscovery(const QString& sAppCode, bool boSetupMode, QString& sServerName, QString& sServerVersion,
    int& nMainPort, int& nAdminPort, bool boDetectOnly, QString& sServerIP);

// This computer's name; in a remote session the client's name follows it.
void GetLocalComputerName(QString& sName);

// One line per IPv4 network adapter other than loopback: name, a tab, each
// address followed by "/" and its mask, a tab, the hardware address as
// upper-case hexadecimal byte pairs joined by "-".
void ListNetworkAdapters(QStringList* aList);

// The local address the last discovery query was sent from ("0.0.0.0" for
// any); empty while no query has been sent. Station messages send from it.
extern QString DiscoveryLocalAddress;

// ---------------------------------------------------------------------------
// Where discovery talks: what RunServerDiscovery gives the dialog

const DiscoveryNetwork& discoveryNetwork();
void setDiscoveryNetwork(const DiscoveryNetwork& network);

// ---------------------------------------------------------------------------
// Settings of this workstation and deployment, from the discovery settings file

// The per-user settings folder (the application data folder), created when missing.
void GetSettingsFolder(QString& sFolder);
// The discovery settings file of an application: its code followed by "DS.ini".
QString discoverySettingsFileName(const QString& sAppCode);

// Embedded or network, decided before discovery: [Database] Engine=sqlite with
// the folder in DataFolder (default: "Data" in the settings folder), or the
// environment variables CVN_DB_ENGINE (sqlite or network) and CVN_DB_FOLDER,
// which take precedence. The database server's password is the deployment's
// RemotePassword (empty when not set). StatementTimeout is how many seconds
// any one statement may take (1 to 600; the default otherwise).
struct DataServerSettings {
    bool embedded = false;
    QString dataFolder;
    QString remotePassword;
    // SecureLogin=0 lets the password go to a server that asks for it in a weaker way.
    DbLoginSecurity loginSecurity = DbLoginSecurity::Required;
    // ServerCertificate: the server's certificate file the administrator copied
    // here (a relative path is in the settings folder); empty when none is named.
    QString serverCertificate;
    int statementTimeoutSeconds = kDefaultStatementTimeoutSeconds;

    static constexpr int kDefaultStatementTimeoutSeconds = 15;
    static constexpr int kMaxStatementTimeoutSeconds = 600;
};
DataServerSettings loadDataServerSettings(const QString& sAppCode);

// Keeps a typed server address as the deployment's ServerIP. Called only once
// a session to it has opened, so a wrong address is never kept.
void saveServerAddress(const QString& sAppCode, const QString& sServerIP);

// A server address as it may be typed or kept: exactly four groups of 0-255
// without leading zeros (which some resolvers read as octal).
const QRegularExpression& serverAddressPattern();
bool isServerAddress(const QString& text);

// ---------------------------------------------------------------------------
// The query, the answers and their parsing are in discovery/DiscoveryProtocol.h;
// the search itself is discovery/ServerDiscovery.h.

// The server list box's line for a server: "\\" name "  - " ip.
QString serverListItemText(const QString& sName, const QString& sIP);
// A server list line as it is shown in columns: "\\" name, and "- " ip.
QStringList serverListItemColumns(const QString& text);

// ---------------------------------------------------------------------------
// The discovery dialog: reached only through RunServerDiscovery

class TformFindDatabaseServer : public QDialog
{
    Q_OBJECT

public:
    explicit TformFindDatabaseServer(const DiscoveryNetwork& network, QWidget* owner = nullptr);
    ~TformFindDatabaseServer() override;

    // Components
    QStackedWidget* PageControl;
    QWidget* tsSearching;
    QWidget* RzBackground1;
    SearchAnimation* Animate1;
    QLabel* labMessage;
    QLabel* Label2;
    QProgressBar* meterRetry;
    QLabel* Label3;
    QPushButton* btnStopSearching;
    QWidget* tsServerList;
    QLabel* labMessage1;
    QLabel* labMessage2;
    QListWidget* lbServers;
    QWidget* panelServerIP;
    QLineEdit* edComputerIP;
    QPushButton* btnClose;
    QPushButton* btnSearchAgain;
    QPushButton* btnAbort;
    QCheckBox* ckDoNotClear;
    QCheckBox* ckSaveDefault;
    QPushButton* btnSelectAdapter;
    QWidget* tsAdapter;
    QLabel* Label8;
    QListWidget* lbAdapters;
    QGroupBox* RzGroupBox1;
    QLabel* labName;
    QLabel* labIP;
    QLabel* labMAC;
    QPushButton* btnContinue;

    // Runs the dialog modally; it stays invisible until a page is shown.
    void execute();
    // Asks to close, as the window's close would (FormCloseQuery decides).
    void requestClose();
    // Fully transparent (hidden) or not, as alpha blending of the original.
    void setTransparent(bool on);

    // Events
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void FormDestroy();
    void btnCloseClick();
    void btnAbortClick();
    void btnSearchAgainClick();
    void btnStopSearchingClick();
    void btnContinueClick();
    void btnSelectAdapterClick();
    void lbServersClick();
    void lbServersDblClick();
    void lbAdaptersClick();
    void tsServerListClick();
    void labMessage1DblClick();
    void TimerCloseTimer();
    // The sockets' events, which the search takes itself.
    void ListenSocketDataAvailable();
    void SendSocketDataSent();

    // Protocol
    void SendDiscoveryBroadcast();
    void ParseServerEntry(int index, QString& sName, QString& sVersion, int& nMainPort, int& nAdminPort, QString& sIP);
    void GetServerAddress(int index, QString& sIP);
    QString FormatServerListItem(int index);
    int FindLocalServerIndex();
    void UnregisterAppOnServer(const QString& sIP);
    QString GetAdapterIP();
    // "UnRegApp" to the servers not chosen from the list, under the conditions
    // the list set, all of them within the given time together: probed side
    // by side for a certificate this workstation knows, then those that
    // presented one logged into in turn; those left when the time is spent
    // are passed over. The trace tells which were skipped and why.
    void unregisterOtherServers(const QString& chosenIP, std::chrono::seconds within);

    // Dialog
    void ShowPage(int n);
    bool FinishSearch();

    // Settings and trace
    void LoadDiscoverySettings();
    void SaveDiscoverySettings();
    // The typed address the settings keep once a session to it opens; empty
    // when there is none to keep.
    QString typedAddressToSave();
    void AddTrace(const QString& sText);
    void SaveTraceLog();

    // Fields
    bool FSetupMode = false;
    bool FMessageVisible = false;
    QString FAppCode;
    QStringList FServerList;
    int FMainPort = 0;
    int FAdminPort = 0;
    QString FServerName;
    QString FServerVersion;
    QString FLastServerName;
    int FServerIndex = -1;
    QString FDefaultServer;
    bool FDetectOnly = false;
    bool FAbort = false;
    bool FClearAppRegistries = false;
    QStringList FTraceLog;
    int FResponseCount = 0;
    QString FAdapterMAC;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildSearchingPage();
    void buildServerListPage();
    void buildAdapterPage();
    void connectDiscovery();
    void configureDiscovery();
    void addServer(const QString& entry, ServerDiscovery::DefaultServer match);
    void searchGaveUp();
    void reportSendFailure();
    void runGuarded(const std::function<void()>& handler);

    DiscoveryNetwork m_network;
    // The window's title, shown in the dialog's own caption strip.
    QLabel* m_caption = nullptr;
    // The search the dialog shows; the timer TimerClose and the sockets
    // SendSocket and ListenSocket are its own.
    ServerDiscovery* m_discovery = nullptr;
    // What the server list box shows: its lines, and how many entries of
    // FServerList it has taken, so each entry is looked at once.
    QSet<QString> m_listedTexts;
    qsizetype m_listedEntries = 0;
    bool m_transparent = false;
    // While the servers not chosen are asked: when the time for them ends.
    std::optional<std::chrono::steady_clock::time_point> m_unRegAppBy;
    // ... and the certificate the one asked now is checked by.
    std::shared_ptr<const KnownCertificate> m_unRegAppCertificate;
    QEventLoop* m_loop = nullptr;
    std::exception_ptr m_error;
};
