#include "timeclock/mainTimeClock.h"

#include "data/BestEffortFiles.h"
#include "data/BigMessage.h"
#include "data/CVNColors.h"
#include "data/CVNCommon.h"
#include "data/CVNOrderCommon.h"
#include "data/InternationalFormats.h"
#include "data/dcApplicationService.h"
#include "data/dmCVNMain.h"
#include "db/Clock.h"
#include "db/ServerTimeReader.h"
#include "format/DateTimeFormat.h"
#include "os/FingerprintCapture.h"
#include "timeclock/ClockEntries.h"
#include "timeclock/UnconfirmedEntry.h"
#include "widgets/SmoothButton.h"
#include "widgets/TimeClockApplication.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <QTimer>

namespace
{

const QString kImproperShutdownText
    = QStringLiteral("Corvane Time Clock was improperly shut down. Press OK to continue.");

// Opening the time clock's tables: a database without them fails here, at
// start-up, rather than at the first clock entry.
const QString kOpenHoursSql = QStringLiteral("SELECT \"Number\" FROM \"Hours\" WHERE 1 = 0");
const QString kOpenStaffSql = QStringLiteral("SELECT \"Code\" FROM \"Staff\" WHERE 1 = 0");

// Closes every modal dialog above the screen, innermost first, so that each
// exec returns to the code that opened it. A dialog that refuses to close
// (the PIN keypad waits for a valid PIN) is closed all the same.
void closeModalDialogs()
{
    while (QWidget* modal = QApplication::activeModalWidget()) {
        auto* dialog = qobject_cast<QDialog*>(modal);
        if (dialog)
            dialog->reject();
        else
            modal->close();
        if (modal->isVisible()) {
            if (dialog)
                dialog->QDialog::done(QDialog::Rejected);
            else
                modal->hide();
        }
        if (QApplication::activeModalWidget() == modal)
            break;
    }
}

int msecsToNextMinute(const QDateTime& now)
{
    const QTime time = now.time();
    return 60000 - (time.second() * 1000 + time.msec());
}

} // namespace

TformTimeClockMain::TformTimeClockMain(QWidget* parent) : QWidget(parent)
{
    buildScreen();
    wireHandlers();
    FormCreate(nullptr);
}

TformTimeClockMain::TformTimeClockMain(TDataModuleMain& connected, QWidget* parent) : QWidget(parent)
{
    buildScreen();
    wireHandlers();
    FormCreate(&connected);
}

TformTimeClockMain::~TformTimeClockMain() = default;

const Database& TformTimeClockMain::appData() const
{
    return DataModuleMain->DatabaseApp;
}

void TformTimeClockMain::FormCreate(TDataModuleMain* connected)
{
    FStartUpFile.clear();
    if (connected) {
        DataModuleMain = connected;
    } else if (!CreateDataModuleAndConnect()) {
        // The connection has said why; the program ends without its screen.
        m_connectionFailed = true;
        return;
    }
    // Where the workstation is the server, its clock is the server's.
    if (appData().serverKeepsItsOwnClock()) {
        m_serverTime = new ServerTimeReader(this);
        m_serverTime->setObjectName(QStringLiteral("serverTime"));
        connect(m_serverTime, &ServerTimeReader::answered, this, [this](const QDateTime& now) {
            m_serverLossTold = false;
            runShowingErrors([&] { showTime(now); });
        });
        connect(m_serverTime, &ServerTimeReader::failed, this,
            [this](const std::exception_ptr& error) { runShowingErrors([&] { serverTimeFailed(error); }); });
    }
    timerTime->start();
    // A failed step is shown like any other error; the steps after it are
    // skipped and the screen still opens.
    runShowingErrors([this] { startUp(); });
}

void TformTimeClockMain::startUp()
{
    showTime(ServerNow());
    SetPassword(QString());
    DbQuery(appData(), kOpenHoursSql).exec();
    DbQuery(appData(), kOpenStaffSql).exec();
    FMsgFontSize = qRound(labDisplay->font().pixelSize() * 72.0 / 96.0);
    RefreshBusinessDay();
    LoadStatusColors();
    m_session.FBreakMinutes = DataModuleMain->GetAppOptionInteger(QStringLiteral("Break Minutes"));
    FShowShutDownMsg = DataModuleMain->GetAppOptionBoolean(QStringLiteral("Show Improper Shutdown Message"), false);

    createFingerprintCapture();
    ToggleFingerprintCapture();
    labFingerprintMessage->setVisible(FFingerprintRunning);

    ReadWorkstationSettings();

    {
        // Enabled again even when the set-up fails: a disabled screen takes no PIN.
        setEnabled(false);
        const auto enable = qScopeGuard([this] { setEnabled(true); });
        setUpEmployeeCard();
    }

    FAppPath = GetAppDataFolder();
    // An entry the last run could not settle is checked at the next press.
    m_session.keptEntries = std::make_shared<UnconfirmedEntries>(FAppPath);
    const QString path = startUpFilePath();
    if (QFile::exists(path) && FShowShutDownMsg)
        ShowBigMessage(this, kImproperShutdownText, 2);

    FStartUpFile.append(
        formatDateTime(QStringLiteral("h:nn  ss:zzz"), appClock().now()) + QStringLiteral(" - Time Clock Startup <<"));
    // The marker only lets the next start tell an improper shutdown; the
    // clock runs without it.
    appBestEffortFiles().save(path, FStartUpFile);
}

QString TformTimeClockMain::startUpFilePath() const
{
    return FAppPath + u'/' + QString::fromUtf16(kTimeClockStartUpFileName);
}

void TformTimeClockMain::showTime(const QDateTime& now)
{
    labTime->setText(formatDateTime(QStringLiteral("t"), now));
    labDate->setText(formatDateTime(ClockDateFormat, now));
    // The next tick falls on the turn of the minute shown, so the clock never
    // lags the server (or a receipt printed from it) by up to a minute.
    timerTime->setInterval(msecsToNextMinute(now));
}

void TformTimeClockMain::serverTimeFailed(const std::exception_ptr& error)
{
    showTime(appClock().now());
    bool unreachable = false;
    try {
        std::rethrow_exception(error);
    } catch (const DbError& dbError) {
        unreachable = dbError.serverUnreachable();
    } catch (...) {
    }
    if (!unreachable) {
        tellTickError(error);
        return;
    }
    // Once for each loss: a press that met it has told the person already.
    if (m_serverLossTold || appData().isLost()) {
        m_serverLossTold = true;
        return;
    }
    // Never over a press's dialog or message: the press tells what it meets.
    if (QApplication::activeModalWidget())
        return;
    m_serverLossTold = true;
    // The plain words a press uses for the same loss; the driver's own text
    // means nothing at the counter.
    tellTickError(std::make_exception_ptr(DbError(DbErrorCode::ConnectionLost, kServerUnreachable)));
}

void TformTimeClockMain::tellTickError(const std::exception_ptr& error)
{
    // Told once the tick has returned: Qt fires no timer again while its
    // handler runs, so a message shown from the tick would stop the clock
    // until a person answered it. One such message at a time.
    if (m_tickErrorTold)
        return;
    m_tickErrorTold = true;
    QTimer::singleShot(0, this, [this, error] {
        runShowingErrors([&error] { std::rethrow_exception(error); });
        m_tickErrorTold = false;
    });
}

void TformTimeClockMain::RefreshBusinessDay()
{
    m_session.FCurrentBusinessDay = ApplicationServices()->GetCurrentBusinessDay();
}

void TformTimeClockMain::FormShow()
{
    if (m_connectionFailed)
        return;
    if (!DataModuleMain->GetAppOptionBoolean(QStringLiteral("Time Clock Auto Close"), false))
        return;
    FTCExitTime = DataModuleMain->GetAppOptionInteger(QStringLiteral("Time Clock Auto Close Time"));
    if (FTCExitTime > 0)
        TimerExit->start();
}

void TformTimeClockMain::timerTimeTimer()
{
    try {
        // The minute shows as it comes, from the workstation's clock, set
        // from the server's at start-up; a server that keeps a clock of its
        // own answers on the reader's thread, and its time follows then. So
        // a server that has stopped answering holds neither the screen nor
        // the minute. While a press has found the server away, that press
        // reconnects, and the clock goes on from the workstation's.
        showTime(appClock().now());
        if (!m_serverTime)
            return;
        if (appData().isLost())
            m_serverLossTold = true;
        else
            m_serverTime->read(appData());
    } catch (const std::exception&) {
        tellTickError(std::current_exception());
    }
}

void TformTimeClockMain::TimerExitTimer()
{
    if (CheckAutoClose())
        TimerExit->stop();
}

bool TformTimeClockMain::CheckAutoClose()
{
    if (GetIdleSeconds() < FTCExitTime)
        return false;
    // Dialogs first: whoever opened one finds closingRequested set when its
    // exec returns, and leaves before writing anything.
    m_closingRequested = true;
    closeModalDialogs();
    close();
    return true;
}

void TformTimeClockMain::sbExitClick()
{
    close();
}

void TformTimeClockMain::FormClose()
{
    m_closingRequested = true;
    timerTime->stop();
    TimerExit->stop();
    // A file that cannot be deleted stays, and the next start reports an
    // improper shutdown; nothing to tell the user now.
    if (!FAppPath.isEmpty())
        QFile::remove(startUpFilePath());
}

void TformTimeClockMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        runShowingErrors([this] { FormShow(); });
}

void TformTimeClockMain::closeEvent(QCloseEvent* event)
{
    runShowingErrors([this] { FormClose(); });
    event->accept();
}

void TformTimeClockMain::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FormResize();
}
