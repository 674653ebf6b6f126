/*
 * Holds the process's single application-services object and what it serves. ApplicationServices()
 * creates the object on first use, lowering a guard flag that the constructor checks, and a static
 * object's destructor deletes it at program end. Option getters and setters pass straight to the
 * global data module. GetCurrentBusinessDay combines four of those options with the server clock
 * to pick the business day and store it. Centres sit in an unowned list that each leaves from its
 * own destructor, and lookups act on the first name match regardless of case.
 */
#include "data/dcApplicationService.h"

#include "data/dmCVNMain.h"

#include <QLabel>
#include <QStatusBar>
#include <algorithm>
#include <stdexcept>

namespace
{

// Null before first use and again once the instance's destructor has run.
TdcApplicationServices* g_instance = nullptr;
// True except while ApplicationServices() constructs the instance.
bool g_creationGuard = true;

// Frees the instance when the program ends.
struct Finalization {
    // Deleting null does nothing, and the destructor resets g_instance.
    ~Finalization() { delete g_instance; }
} g_finalization;

const QString kUseBusinessDay = QStringLiteral("Use Business Day");
const QString kAutoCloseByTime = QStringLiteral("Auto Close by Time");
const QString kCurrentBusinessDay = QStringLiteral("Current Business Day");
const QString kScheduleTimeToClose = QStringLiteral("Schedule Time to Close");

} // namespace

TdcApplicationServices* ApplicationServices()
{
    if (g_instance)
        return g_instance;
    // Lowered only for this one construction, so the constructor's guard check passes here and
    // nowhere else.
    g_creationGuard = false;
    try {
        g_instance = new TdcApplicationServices(nullptr);
    } catch (...) {
        // A failed construction raises the guard again and leaves g_instance null, so a later call
        // tries afresh.
        g_creationGuard = true;
        throw;
    }
    g_creationGuard = true;
    return g_instance;
}

TdcApplicationServices* TdcApplicationServices::ApplicationServices()
{
    return ::ApplicationServices();
}

TdcApplicationServices::TdcApplicationServices(QObject* AOwner) : QObject(AOwner)
{
    // ApplicationServices() returns early once an instance exists, so this check catches only
    // direct construction after creation.
    if (g_instance)
        throw std::runtime_error("TdcApplicationServices class already initialized.");
    if (g_creationGuard)
        throw std::runtime_error("Call the ApplicationServices function to reference this class.");
}

TdcApplicationServices::~TdcApplicationServices()
{
    // Clearing the pointer lets a later ApplicationServices() call build a new instance after the
    // old one is deleted.
    if (g_instance == this)
        g_instance = nullptr;
}

bool TdcApplicationServices::GetProgramOptionBoolean(const QString& sPropertyName)
{
    return DataModuleMain->GetAppOptionBoolean(sPropertyName, false);
}

void TdcApplicationServices::SetProgramOptionBoolean(const QString& sPropertyName, bool boValue)
{
    DataModuleMain->SetAppOptionBoolean(sPropertyName, boValue);
}

Money TdcApplicationServices::GetProgramOptionCurrency(const QString& sPropertyName)
{
    return DataModuleMain->GetAppOptionCurrency(sPropertyName);
}

void TdcApplicationServices::SetProgramOptionCurrency(const QString& sPropertyName, Money nValue)
{
    DataModuleMain->SetAppOptionCurrency(sPropertyName, nValue);
}

int TdcApplicationServices::GetProgramOptionInteger(const QString& sPropertyName)
{
    return DataModuleMain->GetAppOptionInteger(sPropertyName);
}

void TdcApplicationServices::SetProgramOptionInteger(const QString& sPropertyName, int nValue)
{
    DataModuleMain->SetAppOptionInteger(sPropertyName, nValue);
}

QString TdcApplicationServices::GetProgramOptionString(const QString& sPropertyName)
{
    return DataModuleMain->GetAppOptionString(sPropertyName);
}

void TdcApplicationServices::SetProgramOptionString(const QString& sPropertyName, const QString& sValue)
{
    DataModuleMain->SetAppOptionString(sPropertyName, sValue);
}

QDateTime TdcApplicationServices::GetProgramOptionDateTime(const QString& sPropertyName)
{
    return DataModuleMain->GetAppOptionDateTime(sPropertyName);
}

void TdcApplicationServices::SetProgramOptionDateTime(const QString& sPropertyName, const QDateTime& nValue)
{
    DataModuleMain->SetAppOptionDateTime(sPropertyName, nValue);
}

QDate TdcApplicationServices::GetCurrentBusinessDay()
{
    // Day 0 is what an unset or unreadable date-time option reads as, so it marks "no business day
    // stored yet".
    const QDateTime dayZero = dayCountToDateTime(0);
    const int useBusinessDay = GetProgramOptionInteger(kUseBusinessDay);
    // Worked example: the stored day is yesterday and the closing time is 04:00 on day 0, giving
    // an offset of 4 hours. At 03:59 the stored day is returned; at 04:00 today is written and
    // returned.
    if (GetProgramOptionBoolean(kAutoCloseByTime)) {
        QDateTime stored = GetProgramOptionDateTime(kCurrentBusinessDay);
        // Today and now come from one reading of the server's clock, so they
        // cannot fall on either side of midnight.
        const QDateTime now = ServerNow();
        const QDateTime today = db::naive(now.date());
        if (stored == dayZero) {
            stored = today;
            SetProgramOptionDateTime(kCurrentBusinessDay, today);
        }
        const QDateTime closingTime = GetProgramOptionDateTime(kScheduleTimeToClose);
        if (today == stored)
            return stored.date();
        // Only the time of day of the closing option counts: its offset from day-0 midnight is
        // added to today's midnight.
        if (now >= today.addMSecs(dayZero.msecsTo(closingTime))) {
            SetProgramOptionDateTime(kCurrentBusinessDay, today);
            return today.date();
        }
        return stored.date();
    }
    // Without auto-close, a value of 1 fixes the day once it is written. Only the first read, with
    // nothing stored, sets it from the server date.
    if (useBusinessDay == 1) {
        const QDateTime stored = GetProgramOptionDateTime(kCurrentBusinessDay);
        if (stored != dayZero)
            return stored.date();
        const QDate today = ServerNow().date();
        SetProgramOptionDateTime(kCurrentBusinessDay, db::naive(today));
        return today;
    }
    // Any other setting uses the server date on each call and writes nothing.
    return ServerNow().date();
}

ICustomCenterPlugin::~ICustomCenterPlugin()
{
    // With no instance there is no list to leave. removeAll also drops a centre that was added
    // more than once.
    if (g_instance)
        g_instance->FAppCenterList.removeAll(this);
}

void TdcApplicationServices::AddAppCenter(ICustomCenterPlugin* aCenter)
{
    // Adding does no duplicate check.
    FAppCenterList.append(aCenter);
}

QList<ICustomCenterPlugin*>::const_iterator TdcApplicationServices::findCenter(const QString& sCenterName) const
{
    // Both sides are lowered, so "Orders" and "ORDERS" match.
    const QString wanted = sCenterName.toLower();
    // An empty entry is no centre and is passed over.
    return std::find_if(FAppCenterList.cbegin(), FAppCenterList.cend(),
        [&](ICustomCenterPlugin* center) { return center && center->GetCenterName().toLower() == wanted; });
}

void TdcApplicationServices::GoToCenter(
    const QString& sCenterName, const QString& sFindValue, const QString& sFindField)
{
    const auto found = findCenter(sCenterName);
    if (found == FAppCenterList.cend())
        return;
    ICustomCenterPlugin* center = *found;
    // The centre finds the value first and only then is activated, with the services passed as the
    // caller.
    center->FindInCenter(sFindValue, sFindField);
    center->ActivateCenter(this);
}

void TdcApplicationServices::CenterVisible(const QString& sCenterName, bool boValue)
{
    const auto found = findCenter(sCenterName);
    if (found != FAppCenterList.cend())
        (*found)->SetCenterVisible(boValue);
}

void TdcApplicationServices::SetStatusBar(QStatusBar* aBar)
{
    FStatusBar = aBar;
}

void TdcApplicationServices::SetCenterLabel(QLabel* aLabel)
{
    FCenterLabel = aLabel;
}

void TdcApplicationServices::SetActionListProc(const TActionListProc& aProc)
{
    FSetActionProc = aProc;
}

void TdcApplicationServices::SetCenterActions(const QList<QAction*>& anActionList)
{
    // An empty callback means none was set, and the actions are dropped.
    if (FSetActionProc)
        FSetActionProc(anActionList);
}

QString TdcApplicationServices::CenterCaption() const
{
    // The QPointer reads null once the label is destroyed.
    return FCenterLabel ? FCenterLabel->text() : QString();
}

void TdcApplicationServices::setCenterCaption(const QString& value)
{
    if (FCenterLabel)
        FCenterLabel->setText(value);
}

void TdcApplicationServices::setStatusBarText(const QString& value)
{
    // The status bar's message stands in for its first panel.
    if (FStatusBar)
        FStatusBar->showMessage(value);
}
