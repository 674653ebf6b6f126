#pragma once

#include "timeclock/ClockSession.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>

class ClockEntries;
class Database;
class FingerprintCapture;
class FingerprintSample;
class QLabel;
class QTimer;
class RoundedPanel;
class ServerTimeReader;
class SmoothButton;
class TDataModuleMain;
class TdcTouchButton;
class WorkingSign;

// The start-up marker: present while a time clock runs under this user.
inline constexpr char16_t kTimeClockStartUpFileName[] = u"TimeClockStartUp.txt";
// The PIN while a fingerprint identity is pending (the staff code is the session's FUserCode).
inline const QString kFingerprintPin = QStringLiteral("~");

// The main time-clock screen: the PIN keypad and display by which an employee
// identifies, the buttons of the clock entries, a clock from the server and
// the idle auto-close. Its creation is the program's start-up; closing it
// ends the program.
class TformTimeClockMain : public QWidget
{
    Q_OBJECT

public:
    // Connects the data module first; when that fails connectionFailed() is
    // set and nothing else of the start-up runs.
    explicit TformTimeClockMain(QWidget* parent = nullptr);
    // The same start-up on a data module that is connected already.
    explicit TformTimeClockMain(TDataModuleMain& connected, QWidget* parent = nullptr);
    ~TformTimeClockMain() override;

    // Components
    RoundedPanel* panelMain;
    QLabel* labTitle;
    QLabel* labFingerprintMessage;
    // Receives the picture of each fingerprint sample; never shown.
    QLabel* Image1;
    RoundedPanel* shpDisplay;
    QLabel* labDisplay;
    QLabel* labTime;
    QLabel* labDate;
    TdcTouchButton* btnBackspace;
    TdcTouchButton* btnOne;
    TdcTouchButton* dcTouchButton2;
    TdcTouchButton* dcTouchButton3;
    TdcTouchButton* dcTouchButton4;
    TdcTouchButton* dcTouchButton5;
    TdcTouchButton* dcTouchButton6;
    TdcTouchButton* dcTouchButton7;
    TdcTouchButton* dcTouchButton8;
    TdcTouchButton* dcTouchButton9;
    TdcTouchButton* dcTouchButton10;
    TdcTouchButton* btnClear;
    SmoothButton* sbIn;
    SmoothButton* sbOut;
    SmoothButton* btnStartBreak;
    SmoothButton* btnEndBreak;
    SmoothButton* sbCorrection;
    SmoothButton* sbExit;
    SmoothButton* sbEditCashTips;
    SmoothButton* btnEmployeeCard;
    QTimer* timerTime;
    QTimer* TimerExit;

    bool FFingerprintRunning = false;
    QStringList FStartUpFile;
    // The application data folder.
    QString FAppPath;
    // The display's design font size in points.
    int FMsgFontSize = 0;
    // Idle seconds after which the program closes itself.
    int FTCExitTime = 0;
    bool FShowShutDownMsg = false;

    // Handlers
    void FormShow();
    void FormClose();
    void FormResize();
    void FormKeyUp(QKeyEvent* event);
    void btnOneAllClick(TdcTouchButton* Sender);
    void AddADigit(const QString& digit);
    void btnClearClick();
    void btnBackspaceClick();
    void timerTimeTimer();
    void TimerExitTimer();
    void labDisplayClick();
    void sbExitClick();
    void sbInClick();
    void sbOutClick();
    void btnStartBreakClick();
    void btnEndBreakClick();
    void sbCorrectionClick();
    void sbEditCashTipsClick();
    void btnEmployeeCardClick();

    // Operations for the clock entries, corrections, cash tips and cards
    // Stores the PIN, shows it masked and sets the buttons' states.
    void SetPassword(const QString& value);
    // The font size follows the text's length.
    void ShowDisplayMessage(const QString& text);
    // Shows that the screen is busy while a wait on the database holds it.
    void showWorking();
    void RefreshBusinessDay();
    // Closes the program when the session has been idle long enough.
    bool CheckAutoClose();
    void ToggleFingerprintCapture();
    // Fingerprint reader events
    void FingerprintCaptureComplete(
        const QString& ReaderSerNum, const std::shared_ptr<const FingerprintSample>& pSample);
    void FingerprintCaptureReaderConnect(const QString& ReaderSerNum);
    void FingerprintCaptureReaderDisconnect(const QString& ReaderSerNum);
    // The screen is closing, or asked to: whatever runs after a dialog
    // returns must give up without writing anything.
    bool closingRequested() const { return m_closingRequested; }
    // The data module could not connect: the program must end.
    bool connectionFailed() const { return m_connectionFailed; }
    // The PIN, the business day and the break length the clock entries use.
    ClockSession& session() { return m_session; }
    const ClockSession& session() const { return m_session; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildScreen();
    void wireHandlers();
    void FormCreate(TDataModuleMain* connected);
    void startUp();
    void showTime(const QDateTime& now);
    void serverTimeFailed(const std::exception_ptr& error);
    void tellTickError(const std::exception_ptr& error);
    void setUpEmployeeCard();
    void createFingerprintCapture();
    void setFingerprintMessage(const QString& text, const QColor& color);
    QString startUpFilePath() const;
    void applyDisplayFontSize(int points);
    void runClockEntry(const std::function<void(ClockEntries&)>& entry);
    // The data database every part of the screen reads and writes.
    const Database& appData() const;

    ClockSession m_session;
    std::unique_ptr<FingerprintCapture> m_fingerprintCapture;
    WorkingSign* m_workingSign = nullptr;
    // Asks the server for the clock's time off the screen's thread; none
    // where the server keeps no clock of its own.
    ServerTimeReader* m_serverTime = nullptr;
    // The person has been told that the server is away, by a press or by the
    // clock's tick, since the tick last had the server's time.
    bool m_serverLossTold = false;
    bool m_closingRequested = false;
    // An error of the clock's tick is waiting to be told, or being told.
    bool m_tickErrorTold = false;
    bool m_connectionFailed = false;
};
