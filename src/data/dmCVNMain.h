#pragma once

#include "data/StationNetwork.h"
#include "db/Database.h"
#include "db/DbSession.h"

#include <QFlags>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUdpSocket>
#include <functional>
#include <optional>
#include <vector>

inline constexpr int NoUserGroup = 9998;
inline constexpr int NoManagerGroup = 9999;

// Program options
// How a failed edit or delete of a data set ends (see TableEditError).
enum class TDataAction { daFail, daAbort, daRetry };

// Audit
enum TAuditType { autChange, autDelete, autAccess, autOverride, autVoid, autDiscard };

// Permissions and logins
// What the PIN keypad shows in place of a PIN once the fingerprint reader
// has verified a staff member. Typed as a PIN it is just a wrong PIN: only
// the fingerprint entry points below skip the PIN comparison.
inline const QString kFingerprintLoginMarker = QStringLiteral("~~fpr~7KqWzTb");

// What a staff lookup checks besides finding the row.
enum class StaffCheck {
    // Found by PIN rather than by code (and then the PIN is not compared again).
    ByPassword = 0x1,
    VerifyIsAdmin = 0x2,
    // The fingerprint reader has identified the staff member: no PIN is compared.
    FingerprintVerified = 0x4,
};
Q_DECLARE_FLAGS(StaffChecks, StaffCheck)
Q_DECLARE_OPERATORS_FOR_FLAGS(StaffChecks)

// The operations the callers ask permission for: the numbers of
// Permissions' "Operation" that deny a group each one.
enum PermissionOperation : int {
    kEditOwnCashTips = 9,
    kTimeCorrection = 22,
    kSeeGiftCardBalance = 37,
    kEditBarTab = 62,
    kEditAllCashTips = 64,
    // Clocking in before, or out after, the schedule's allowance.
    kOutsideSchedule = 73,
    kTimeClockEntry = 74,
    // CanManagerOverride only: the manager's group must be among the discount groups.
    kDiscountGroupOverride = -1,
};

// The one data module: the session with the database server, the data and
// system databases, and the logged-in user and last approving manager.
// Reached through the global DataModuleMain.
class TDataModuleMain : public QObject
{
    Q_OBJECT

public:
    explicit TDataModuleMain(QObject* owner = nullptr);
    ~TDataModuleMain() override;

    // Components
    DbSession sesAppSession { QStringLiteral("RemoteSession") };
    DbSession sessionInstall { QStringLiteral("AppInstall") };
    Database DatabaseApp { DbConnection::Data };
    Database DatabaseSystem { DbConnection::System };
    Database dbSoftware { DbConnection::Install };
    QUdpSocket ListenSocket;
    QUdpSocket SendClientSocket;
    QUdpSocket SendServerSocket;
    QTimer TimerInactiveLogin;

    // Connection
    bool OpenAppConnection();
    void CloseAppConnections();
    QDateTime GetADSServerDateTime();
    QString GetServerComputerID();
    void LoadProductionPlugin();
    bool GetCityState(const QString& sZipCode, QString& sCity, QString& sState, QString& sCountry);

    // Newer build check and updater hand-over
    bool IsNewerVersionAvailable();
    // Starts the updater; false (with FLaunchErrorMessage set) when it could not be started.
    bool LaunchBuildFetch();
    // The launcher's error: FLaunchErrorMessage becomes its words for the
    // shell's ErrorCode (2 "File was not found", 5 "Access is denied", any
    // other "Unknown Error").
    void LaunchBuildFetchError(quint32 ErrorCode);

    // Program options
    // Every read goes to the server; keys are found regardless of case.
    bool GetAppOptionBoolean(const QString& sPropertyName, bool boDefault);
    QString GetAppOptionString(const QString& sPropertyName);
    // Raises ConvertError when the value is not a whole number.
    int GetAppOptionInteger(const QString& sPropertyName);
    // Raises ConvertError when the value is not a number.
    Money GetAppOptionCurrency(const QString& sPropertyName);
    // A value that is not a date-time reads as day 0 (1899-12-30 00:00).
    QDateTime GetAppOptionDateTime(const QString& sPropertyName);
    void SetAppOptionBoolean(const QString& sPropertyName, bool boValue);
    void SetAppOptionString(const QString& sPropertyName, const QString& sValue);
    void SetAppOptionInteger(const QString& sPropertyName, int nValue);
    void SetAppOptionCurrency(const QString& sPropertyName, Money nValue);
    void SetAppOptionDateTime(const QString& sPropertyName, const QDateTime& nValue);
    bool DoesPropertyExist(const QString& sPropertyName);

    // Several options read together in one statement, for a caller that
    // needs them all at one moment; each reads as its getter above does.
    class AppOptions
    {
    public:
        bool boolean(const QString& sPropertyName, bool boDefault) const;
        int integer(const QString& sPropertyName) const;
        QDateTime dateTime(const QString& sPropertyName) const;

    private:
        friend class TDataModuleMain;
        // By lower-cased name: what was found, and its value.
        QHash<QString, QString> m_values;
    };
    // Only the names asked for can be read from the answer.
    AppOptions readAppOptions(const QStringList& sPropertyNames);
    // The same options as columns of a statement that reads a row anyway,
    // saving their round trip: a one-row table to join (alias) whose columns
    // alias.o0, alias.o1 … hold the options in order, read in one pass over
    // ProgramOptions, and the options read back from those columns. The names
    // are the program's own constants and go into the text as literals.
    static QString appOptionsTableSql(const QStringList& sPropertyNames, const QString& alias);
    static QString appOptionColumnsSql(qsizetype count, const QString& alias);
    static AppOptions appOptionsFromColumns(const DbQuery& query, int firstColumn, const QStringList& sPropertyNames);
    bool RenameProperty(const QString& sOldPropertyName, const QString& sNewPropertyName);
    // Tells the user why an edit (1) or delete (2) of a data set failed;
    // DataSet refreshes the data set and may be empty.
    void TableEditError(int nTriedAction, const QString& sNiceName, const std::function<void()>& DataSet,
        const std::exception& E, TDataAction& Action);
    void tblProgramOptionsDeleteError(
        const std::function<void()>& DataSet, const std::exception& E, TDataAction& Action);

    // Audit
    // Appends one row to Audit, waiting for another workstation's lock as
    // long as the connection does. No error leaves it: a row that cannot be
    // written is lost, after a message when the row itself was refused (a
    // lock held past the wait is named as a lock, not as damage).
    void WriteAuditRecord(TAuditType aType, const QString& sTableName, const QString& sItemID, const QString& sComment,
        const QString& sUser, const QString& sOverride, Money dAmount);

    // Permissions and logins
    // Finds a staff member by PIN or by code and password; accepted, fills in
    // code, name and security group.
    bool CheckUserLogin(const QString& sPassword, QString& sUserCode, QString& sUserName, int& nUserGroup,
        bool boFindByPassword, bool boVerifyIsAdmin);
    // True when the group exists in Groups and Permissions holds no row
    // denying it the operation.
    bool CheckPermission(int nOperation, int nUserGroup);
    bool CanUserDoOperation(int nOperation);
    bool LoginUser(const QString& sUserCode, const QString& sPassword, bool boByPassword, bool boVerifyIsAdmin);
    // The fingerprint reader verified the staff member of sUserCode.
    bool loginUserByFingerprint(const QString& sUserCode);
    void ClearUserLogin();
    bool ManagerOverride(const QString& sUserCode, const QString& sPassword, bool boByPassword);
    // The fingerprint reader verified the manager of sUserCode.
    bool managerOverrideByFingerprint(const QString& sUserCode);
    // Operation -1: the manager's group must be listed as ";group;" in sDiscountGroups.
    bool CanManagerOverride(int nOperation, const QString& sDiscountGroups);
    // The last manager as "name (code)"; forgets the manager.
    QString ClearManagerOverride();
    bool CheckForAdmin(const QString& sUserCode);
    bool NoUsersYet();

    // Report pass values: name and value pairs a template reads by name.
    // Appends "name=value"; one name may be set several times.
    void SetReportPassValue(const QString& sFieldName, const QString& sValue);
    // The value of the first line whose name matches regardless of case;
    // empty when none does.
    QString GetReportPassValue(const QString& sFieldName) const;
    void ClearReportPassValues();
    // The production lines of one line of an order: crust, toppings and
    // their amounts, from the line's modifiers and ProductionTemp. Nothing
    // happens, the list not even cleared, for order or line 0 or no list.
    void GetProductionList(int nTicketNumber, int nLineOrder, QStringList* aStringList);

    // Station messages and inactive login
    // Stops the listener, and with boEnable starts it again; a listener that
    // cannot start stays closed, without a message.
    void NetworkListen(bool boEnable);
    // Each broadcasts one message to its port; a failure is shown and the
    // caller goes on.
    void SendClientNetworkMessage(const QString& sMessage);
    void SendServerNetworkMessage(const QString& sMessage);
    void SendNetworkTableUpdate(const QString& sTable, const QString& sData);
    void BroadcastMessageToThisApp(int nMessage);
    // Opens the data connection (OpenAppConnection) and tells every form when it did.
    bool OpenDataConnection(bool boStartUp);
    void ListenSocketDataAvailable();
    void SendClientSocketDataSent();
    void SendServerSocketDataSent();
    void TimerInactiveLoginTimer();
    const StationNetwork& stationNetwork() const { return m_station; }
    // Takes effect at the next NetworkListen and the next message sent.
    void setStationNetwork(const StationNetwork& network) { m_station = network; }

    // Properties
    QString UserID() const { return FUserID; }
    void SetUserID(const QString& value) { FUserID = value; }
    QString UserName() const { return FUserName; }
    void setUserName(const QString& value) { FUserName = value; }
    int UserGroup() const { return FUserGroup; }
    void setUserGroup(int value) { FUserGroup = value; }
    bool ProductionTemplateAdded() const { return FProductionTemplateAdded; }
    bool UseCardServer() const { return FUseCardServer; }
    void setUseCardServer(bool value) { FUseCardServer = value; }
    QString ServerName() const { return FServerName; }
    QString DataAlias() const { return FDataAlias; }
    const QStringList& MyAppClipboard() const { return FMyAppClipboard; }
    QString SoftwareVersion() const { return FSoftwareVersion; }
    void setSoftwareVersion(const QString& value) { FSoftwareVersion = value; }
    QString launchErrorMessage() const { return FLaunchErrorMessage; }
    // No program sets these yet: the inactive-login notice stays off.
    bool autoTimedLogOut() const { return FAutoTimedLogOut; }
    void setAutoTimedLogOut(bool value) { FAutoTimedLogOut = value; }
    int autoLogoutSeconds() const { return FAutoLogoutSeconds; }
    void setAutoLogoutSeconds(int value) { FAutoLogoutSeconds = value; }

private:
    bool ConnectSession();

    // Permissions and logins
    // StaffCheck::FingerprintVerified comes only from the fingerprint entry points.
    bool findStaff(
        const QString& sPassword, QString& sUserCode, QString& sUserName, int& nUserGroup, StaffChecks checks);
    bool doLoginUser(const QString& sUserCode, const QString& sPassword, StaffChecks checks);
    bool doManagerOverride(const QString& sUserCode, const QString& sPassword, StaffChecks checks);
    void DataModuleCreate();
    void DataModuleDestroy();

    // Station messages
    void sendNetworkMessage(QUdpSocket& socket, quint16 port, const QString& sMessage);
    void takeStationText(const QString& text);
    void postToForms(int message, qintptr wParam);
    int ParseTableUpdate(const QString& text);
    void connectStationComponents();
    StationNetwork m_station;

    QString FUserID;
    QString FUserName;
    // Nobody is logged in and no manager has approved until someone does.
    int FUserGroup = NoUserGroup;
    QString FLastManagerID;
    QString FLastManagerName;
    int FLastManagerGroup = NoManagerGroup;
    QDateTime FLastLoginDateTime;
    QString FServerName;
    QString FDataAlias;
    bool FProductionTemplateAdded = false;
    bool FUseCardServer = false;
    QString FLaunchErrorMessage;
    QStringList FReportPassValues;
    QStringList FMyAppClipboard;
    QString FSoftwareVersion;
    int FAutoLogoutSeconds = 0;
    bool FAutoTimedLogOut = false;
};

extern TDataModuleMain* DataModuleMain;

// A line of the production list's work table.
struct ProductionLine {
    QString Product;
    QString ReceiptDescription;
    // The divisor of the portion: 1 whole, 2 half, 3 third, 4 quarter; 0 for
    // a "No " modifier or an unknown portion code.
    double PortionSize = 0;
    int MultiplePortion = 0;
    int Position = 0; // sort key of the output
    double Measurement = 0; // the topping's amount on a whole product
};

// s without its first "Add " (case counts).
QString StripAddPrefix(const QString& s);
// Whether the first ten characters, trimmed and without one leading "-", hold "No ".
bool IsNoModifier(const QString& s);
// The portion code (H1, H2, Q1..Q4, T1..T3) that begins the first six
// characters, trimmed and without one leading "-"; empty when there is none.
QString PortionCode(const QString& s);
// Every line's description, without "Add ", in order.
void AddOrderLinesToList(const std::vector<ProductionLine>& lines, QStringList& aStringList);

// Creates the data module, connects it and runs the newer-build check; false
// means the program must end.
bool CreateDataModuleAndConnect();
// The server's current date and time: one request per call.
QDateTime ServerNow();
// Sets the workstation's clock to dt plus one second.
void SetLocalTimeTo(const QDateTime& dt);
QString GetDataAlias();
// The same from a given command line (the program's name first).
QString GetDataAlias(const QStringList& args);
// Computed once: in a remote session the session number and the client's
// name, else the host name; raises "Win32 error %d: %s" rather than give an
// empty identifier.
QString GetComputerID();
// The identifier from its sources: remoteName is set in a remote session; when
// it is empty the host name stands in.
QString computerIdFrom(const std::optional<QString>& remoteName, const std::function<QString()>& readHostName);
QString GetTerminalSessionID();
int GetIdleSeconds();
