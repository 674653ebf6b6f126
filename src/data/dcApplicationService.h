#pragma once

#include "data/InterfaceDefs.h"
#include "format/Money.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class Database;
class QAction;
class QLabel;
class QStatusBar;

// Receives a centre's actions (see SetCenterActions).
using TActionListProc = std::function<void(const QList<QAction*>& aActionList)>;

// The suite's application services: typed program options, the business day
// and, for suite programs built of several centres, the centre list with a
// centre caption, a status bar and an action-list callback. One per process,
// reached only through ApplicationServices().
class TdcApplicationServices : public QObject
{
    Q_OBJECT

public:
    // Succeeds only inside ApplicationServices(); anywhere else it raises
    // std::runtime_error, and no instance is made.
    explicit TdcApplicationServices(QObject* AOwner = nullptr);
    ~TdcApplicationServices() override;

    static TdcApplicationServices* ApplicationServices();

    // The data module's option operations; a missing Boolean reads False.
    bool GetProgramOptionBoolean(const QString& sPropertyName);
    void SetProgramOptionBoolean(const QString& sPropertyName, bool boValue);
    Money GetProgramOptionCurrency(const QString& sPropertyName);
    void SetProgramOptionCurrency(const QString& sPropertyName, Money nValue);
    int GetProgramOptionInteger(const QString& sPropertyName);
    void SetProgramOptionInteger(const QString& sPropertyName, int nValue);
    QString GetProgramOptionString(const QString& sPropertyName);
    void SetProgramOptionString(const QString& sPropertyName, const QString& sValue);
    QDateTime GetProgramOptionDateTime(const QString& sPropertyName);
    void SetProgramOptionDateTime(const QString& sPropertyName, const QDateTime& nValue);

    // The business day for new time-clock rows, from the options "Use
    // Business Day", "Auto Close by Time", "Current Business Day" and
    // "Schedule Time to Close" and the server's date; writes "Current
    // Business Day" when it starts or advances. Errors reach the caller.
    QDate GetCurrentBusinessDay();

    // Centres
    // The list does not own the centre; a centre that is destroyed leaves it.
    void AddAppCenter(ICustomCenterPlugin* aCenter);
    // The first centre whose name matches regardless of case is asked to find
    // the value in the field and is then activated; no match does nothing.
    void GoToCenter(const QString& sCenterName, const QString& sFindValue, const QString& sFindField);
    // The first centre whose name matches regardless of case is shown or hidden.
    void CenterVisible(const QString& sCenterName, bool boValue);
    // The references are not owned; one that is destroyed counts as not set.
    void SetStatusBar(QStatusBar* aBar);
    void SetCenterLabel(QLabel* aLabel);
    void SetActionListProc(const TActionListProc& aProc);
    // Hands the actions to the stored callback; nothing without one.
    void SetCenterActions(const QList<QAction*>& anActionList);

    // Properties
    bool CVNInstalled() const { return FCVNInstalled; }
    void setCVNInstalled(bool value) { FCVNInstalled = value; }
    // The centre label's caption; empty, and not kept, without a label.
    QString CenterCaption() const;
    void setCenterCaption(const QString& value);
    QString DataPath() const { return FDataPath; }
    void setDataPath(const QString& value) { FDataPath = value; }
    Database* DataConnection() const { return FDataConnection; }
    void setDataConnection(Database* value) { FDataConnection = value; }
    Database* SystemDataConnection() const { return FSystemDataConnection; }
    void setSystemDataConnection(Database* value) { FSystemDataConnection = value; }
    QString UserRegistryPath() const { return FUserRegistryPath; }
    void setUserRegistryPath(const QString& value) { FUserRegistryPath = value; }
    // Write-only: the status bar's message; nothing without a status bar.
    void setStatusBarText(const QString& value);

private:
    friend class ICustomCenterPlugin;
    QList<ICustomCenterPlugin*>::const_iterator findCenter(const QString& sCenterName) const;

    QString FDataPath;
    QString FUserRegistryPath;
    QList<ICustomCenterPlugin*> FAppCenterList;
    QPointer<QLabel> FCenterLabel;
    TActionListProc FSetActionProc;
    Database* FDataConnection = nullptr;
    Database* FSystemDataConnection = nullptr;
    QPointer<QStatusBar> FStatusBar;
    bool FCVNInstalled = false;
};

// The one instance, created on first use.
TdcApplicationServices* ApplicationServices();
