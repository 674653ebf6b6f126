// The clock entries of the main screen: the screen lends the clock-entry
// engine its session, display and dialogs.

#include "timeclock/mainTimeClock.h"

#include "data/BigMessage.h"
#include "data/CVNOrderCommon.h"
#include "data/dcApplicationService.h"
#include "data/dmCVNMain.h"
#include "reports/ReportCore.h"
#include "timeclock/ClockEntries.h"
#include "timeclock/ClockOutTips.h"
#include "timeclock/ManagerOverride.h"
#include "timeclock/PositionClockIn.h"

namespace
{

class MainScreenEntries final : public ClockScreen
{
public:
    MainScreenEntries(TformTimeClockMain& form, const Database& db) : m_form(form), m_db(db) { }
    void ShowDisplayMessage(const QString& text) override { m_form.ShowDisplayMessage(text); }
    void showPassword() override { m_form.SetPassword(m_form.session().FPassword); }
    bool closingRequested() const override { return m_form.closingRequested(); }
    void showError(const QString& text) override { ShowBigMessage(&m_form, text, 0); }
    void showInformation(const QString& text) override { ShowBigMessage(&m_form, text, 2); }
    bool managerApproves(int nOperation) override
    {
        QString managerId;
        QString managerNameId;
        return ShowManagerOverride(m_db, &m_form, nOperation, managerId, managerNameId);
    }
    int ChoosePosition(const QString& sCode) override { return ::ChoosePosition(m_db, &m_form, sCode); }
    Money AskClockOutTips(const QString& sCode, const QDate& businessDay) override
    {
        return ::AskClockOutTips(m_db, &m_form, sCode, businessDay);
    }
    void printReceipt(int nReportID, const TReportParam& criteria) override
    {
        PrintReportByID(nReportID, WorkstationSettings.ReceiptPrinter, &criteria);
    }

private:
    TformTimeClockMain& m_form;
    const Database& m_db;
};

} // namespace

void TformTimeClockMain::runClockEntry(const std::function<void(ClockEntries&)>& entry)
{
    MainScreenEntries screen(*this, appData());
    ClockEntries entries(
        screen, m_session, *DataModuleMain, appData(), [] { return ApplicationServices()->GetCurrentBusinessDay(); });
    entry(entries);
    if (!FFingerprintRunning && !closingRequested())
        ToggleFingerprintCapture();
}

void TformTimeClockMain::sbInClick()
{
    runClockEntry([](ClockEntries& e) { e.clockIn(); });
}

void TformTimeClockMain::sbOutClick()
{
    runClockEntry([](ClockEntries& e) { e.clockOut(); });
}

void TformTimeClockMain::btnStartBreakClick()
{
    runClockEntry([](ClockEntries& e) { e.startBreak(); });
}

void TformTimeClockMain::btnEndBreakClick()
{
    runClockEntry([](ClockEntries& e) { e.endBreak(); });
}
