// The main time-clock screen: PIN entry, button states, the display, the
// start-up marker, the server clock's refresh and the idle auto-close.

#include "cards/CardServices.h"
#include "cards/CardSimulator.h"
#include "cards/ECardReader.h"
#include "data/BigMessage.h"
#include "data/CVNCommon.h"
#include "data/CVNOrderCommon.h"
#include "data/InternationalFormats.h"
#include "dbsetup/DemoData.h"
#include "dbsetup/Schema.h"
#include "format/DateTimeFormat.h"
#include "format/FormatSettings.h"
#include "format/Windows1252.h"
#include "os/SimulatedFingerprintReader.h"
#include "support/ConfigFolder.h"
#include "support/DataModuleTest.h"
#include "support/EnvironmentOverride.h"
#include "support/Fakes.h"
#include "support/LinkCuttingProxy.h"
#include "support/ModalDriver.h"
#include "support/PdfText.h"
#include "support/UnwritableFolder.h"
#include "support/WhenReady.h"
#include "timeclock/CashTipEdit.h"
#include "timeclock/ClockCorrectionModel.h"
#include "timeclock/Numberpad.h"
#include "timeclock/mainTimeClock.h"
#include "widgets/BgrColor.h"
#include "widgets/ColorContrast.h"
#include "widgets/IdleSource.h"
#include "widgets/RoundedPanel.h"
#include "widgets/SmoothButton.h"
#include "widgets/dcTouchButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

namespace
{

QString markerPath()
{
    return GetAppDataFolder() + QStringLiteral("/TimeClockStartUp.txt");
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Runs the event loop for the given time.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Whatever modal dialog comes up is noted and closed, so an unexpected one
// fails the test instead of waiting for a click forever.
class DialogCatcher : public QObject
{
public:
    DialogCatcher()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                const auto* message = modal->findChild<QLabel*>(QStringLiteral("labMessage"));
                texts << (message ? message->text() : modal->objectName());
                modal->close();
            }
        });
        m_timer.start();
    }
    QStringList texts;

private:
    QTimer m_timer;
};

// Stands for the PIN keypad, which refuses every close until a valid PIN is in.
class RefusingDialog : public QDialog
{
public:
    using QDialog::QDialog;
    void done(int result) override
    {
        if (result == Accepted)
            QDialog::done(result);
    }
};

// The names of the windows shown while it lives, in order.
class WindowsShown : public QObject
{
public:
    WindowsShown() { qApp->installEventFilter(this); }
    ~WindowsShown() override { qApp->removeEventFilter(this); }
    QStringList names;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            names << watched->objectName();
        return false;
    }
};

QColor faceOf(SmoothButton* button)
{
    return button->faceColor();
}

class MainScreenTest : public DataModuleTest
{
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_config.emplace();
        clock.set(db::naive(QDate(2025, 3, 3), QTime(9, 5, 7, 42)));
    }
    void TearDown() override
    {
        form.reset();
        m_config.reset();
        DataModuleTest::TearDown();
    }

    void setOption(const char* name, const char* value)
    {
        dm().SetAppOptionString(QString::fromUtf8(name), QString::fromUtf8(value));
    }
    TformTimeClockMain& create()
    {
        form = std::make_unique<TformTimeClockMain>(dm());
        return *form;
    }
    TformTimeClockMain& createShown()
    {
        create();
        form->show();
        return *form;
    }
    TdcTouchButton* key(const QString& caption)
    {
        const auto keys = form->findChildren<TdcTouchButton*>();
        for (TdcTouchButton* k : keys) {
            if (k->Caption() == caption)
                return k;
        }
        ADD_FAILURE() << "no key " << caption.toStdString();
        return nullptr;
    }
    void press(const QString& caption) { modal::click(key(caption)); }
    QString display() const { return form->labDisplay->text(); }
    const ConfigFolder& config() const { return *m_config; }

    FakeClock clock;
    FakeBeeper beeper;
    FakeMessages messages;
    FakeIdle idle;
    std::unique_ptr<TformTimeClockMain> form;

private:
    std::optional<ConfigFolder> m_config;
};

TEST_P(MainScreenTest, PinTakesFifteenDigitsShownAsAsterisks)
{
    createShown();
    const QString digits = QStringLiteral("1234567890123456");
    for (const QChar digit : digits)
        press(digit);
    EXPECT_EQ(form->session().FPassword, QStringLiteral("123456789012345"));
    EXPECT_EQ(display(), QStringLiteral("***************"));
    EXPECT_EQ(beeper.count, 1);

    press(QStringLiteral("Backspace"));
    EXPECT_EQ(form->session().FPassword, QStringLiteral("12345678901234"));
    EXPECT_EQ(display(), QString(14, u'*'));
    press(QStringLiteral("C"));
    EXPECT_EQ(form->session().FPassword, QString());
    EXPECT_EQ(display(), QString());
    press(QStringLiteral("Backspace"));
    EXPECT_EQ(form->session().FPassword, QString());

    // A card number longer than a typed PIN still shows fifteen asterisks.
    form->SetPassword(QStringLiteral("12345678901234567890"));
    EXPECT_EQ(display(), QStringLiteral("***************"));
}

TEST_P(MainScreenTest, KeyboardKeys)
{
    createShown();
    modal::pressKey(form.get(), Qt::Key_4);
    modal::pressKey(form.get(), Qt::Key_2, Qt::KeypadModifier);
    modal::pressKey(form.get(), Qt::Key_A);
    EXPECT_EQ(form->session().FPassword, QStringLiteral("42"));
    modal::pressKey(form.get(), Qt::Key_Backspace);
    EXPECT_EQ(form->session().FPassword, QStringLiteral("4"));
    for (const int clear : { Qt::Key_Escape, Qt::Key_Delete }) {
        modal::pressKey(form.get(), Qt::Key_7);
        modal::pressKey(form.get(), clear);
        EXPECT_EQ(form->session().FPassword, QString()) << clear;
        EXPECT_EQ(display(), QString());
    }
}

TEST_P(MainScreenTest, DigitAfterFingerprintMatchClearsInsteadOfAdding)
{
    createShown();
    form->session().FUserCode = QStringLiteral("100");
    form->session().FDoFingerprintLogin = true;
    form->SetPassword(QStringLiteral("~"));
    form->ShowDisplayMessage(QStringLiteral("Hello Maria"));
    // "~" is an identity: the entries are open, and the greeting stays.
    EXPECT_TRUE(form->sbIn->isEnabled());
    EXPECT_EQ(display(), QStringLiteral("Hello Maria"));

    press(QStringLiteral("5"));
    EXPECT_EQ(form->session().FPassword, QString());
    EXPECT_EQ(display(), QString());
    EXPECT_FALSE(form->session().FDoFingerprintLogin);
    EXPECT_FALSE(form->sbIn->isEnabled());
    press(QStringLiteral("5"));
    EXPECT_EQ(display(), QStringLiteral("*"));
}

TEST_P(MainScreenTest, ButtonsFollowThePinAndBreakButtonsOnlyWithABreakLength)
{
    struct Case {
        const char* breakMinutes;
        bool breaksFollowPin;
    };
    for (const Case c : { Case { "15", true }, Case { "0", false } }) {
        SCOPED_TRACE(c.breakMinutes);
        setOption("Break Minutes", c.breakMinutes);
        createShown();
        const QList<SmoothButton*> entries = { form->sbIn, form->sbOut, form->sbCorrection, form->sbEditCashTips };
        const QList<SmoothButton*> breaks = { form->btnStartBreak, form->btnEndBreak };

        // Start-up empties the PIN before the break length is read, so the
        // break buttons keep their design state until the PIN first changes.
        for (SmoothButton* b : entries)
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        for (SmoothButton* b : breaks) {
            EXPECT_TRUE(b->isEnabled());
            EXPECT_EQ(faceOf(b), colorFromBgr(0xA3F000));
        }
        EXPECT_EQ(faceOf(form->sbIn), colorFromBgr(0xF3BBA6));
        EXPECT_EQ(faceOf(form->sbCorrection), colorFromBgr(0x78E4FF));
        EXPECT_TRUE(form->sbExit->isEnabled());

        press(QStringLiteral("3"));
        for (SmoothButton* b : entries)
            EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        EXPECT_EQ(faceOf(form->sbIn), colorFromBgr(0xFAC163));
        EXPECT_EQ(faceOf(form->sbOut), colorFromBgr(0xFAC163));
        EXPECT_EQ(faceOf(form->sbCorrection), colorFromBgr(0x00FFFF));
        EXPECT_EQ(faceOf(form->sbEditCashTips), colorFromBgr(0xFFFFFF));
        for (SmoothButton* b : breaks) {
            EXPECT_TRUE(b->isEnabled());
            EXPECT_EQ(faceOf(b), colorFromBgr(c.breaksFollowPin ? 0x84C400 : 0xA3F000));
        }

        press(QStringLiteral("C"));
        for (SmoothButton* b : entries)
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        EXPECT_EQ(faceOf(form->sbEditCashTips), colorFromBgr(0xFFFFFF));
        for (SmoothButton* b : breaks) {
            EXPECT_EQ(b->isEnabled(), !c.breaksFollowPin);
            EXPECT_EQ(faceOf(b), colorFromBgr(c.breaksFollowPin ? 0x82C300 : 0xA3F000));
        }
        EXPECT_TRUE(form->sbExit->isEnabled());
        form.reset();
    }
}

TEST_P(MainScreenTest, DisplayFontFollowsTheMessageLength)
{
    createShown();
    struct Case {
        int length;
        int pixels;
    };
    // 20 points at the design's 96 dots per inch are 27 pixels, 14 are 19, 12 are 16.
    for (const Case c : { Case { 0, 27 }, Case { 21, 27 }, Case { 22, 19 }, Case { 30, 19 }, Case { 31, 16 } }) {
        form->ShowDisplayMessage(QString(c.length, u'x'));
        EXPECT_EQ(form->labDisplay->font().pixelSize(), c.pixels) << c.length;
        EXPECT_EQ(display(), QString(c.length, u'x'));
    }
    // A PIN keeps the size of the last message.
    press(QStringLiteral("8"));
    EXPECT_EQ(form->labDisplay->font().pixelSize(), 16);

    QWidget* label = form->labDisplay;
    const QPointF middle = QRectF(label->rect()).center();
    QMouseEvent down(
        QEvent::MouseButtonPress, middle, label->mapToGlobal(middle), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent up(
        QEvent::MouseButtonRelease, middle, label->mapToGlobal(middle), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(label, &down);
    QApplication::sendEvent(label, &up);
    EXPECT_EQ(display(), QStringLiteral("Version " CVN_VERSION));
}

TEST_P(MainScreenTest, LayoutCentresThePanelAndSpansCashTipsWithoutCards)
{
    setServerTime(clock, db::naive(QDate(2025, 3, 3), QTime(9, 5, 7, 42)));
    createShown();
    form->resize(1024, 768);
    EXPECT_EQ(form->panelMain->geometry(), QRect(245, 172, 534, 423));
    EXPECT_EQ(form->labTitle->pos(), QPoint(255, 136));
    form->resize(1920, 1080);
    EXPECT_EQ(form->panelMain->pos(), QPoint(693, 328));
    // This workstation reads no employee cards.
    EXPECT_FALSE(form->btnEmployeeCard->isVisible());
    EXPECT_EQ(form->sbEditCashTips->geometry(), QRect(28, 352, 485, 58));
    EXPECT_TRUE(form->isEnabled());
    EXPECT_TRUE(form->timerTime->isActive());
    // The first tick falls on the turn of 9:05 to 9:06; ClockTicksOnTheMinutesTurn has the rest.
    EXPECT_EQ(form->timerTime->interval(), 52958);
}

TEST_P(MainScreenTest, FingerprintLabelShowsOnlyWhenCaptureStarts)
{
    createShown();
    EXPECT_FALSE(form->FFingerprintRunning);
    EXPECT_FALSE(form->labFingerprintMessage->isVisible());
    form.reset();

    SimulatedFingerprintReader reader;
    reader.attach();
    setAppFingerprintReader(&reader);
    createShown();
    EXPECT_TRUE(form->FFingerprintRunning);
    EXPECT_TRUE(form->labFingerprintMessage->isVisible());
    EXPECT_EQ(form->labFingerprintMessage->text(), QStringLiteral("Fingerprint Login is Active"));
}

TEST_P(MainScreenTest, MarkerWrittenAtStartUpAndDeletedAtClose)
{
    setOption("Show Improper Shutdown Message", "T");
    DialogCatcher catcher;
    createShown();
    EXPECT_TRUE(catcher.texts.isEmpty());
    // The workstation's time, one line, CR LF, the 8-bit code page.
    EXPECT_EQ(readFile(markerPath()), QByteArray("9:05  07:042 - Time Clock Startup <<\r\n"));

    modal::click(form->sbExit);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(QFile::exists(markerPath()));
}

TEST_P(MainScreenTest, MarkerLeftBehindShowsTheNoticeOnlyWithTheOption)
{
    struct Case {
        const char* option;
        bool notice;
    };
    for (const Case c : { Case { "T", true }, Case { "F", false }, Case { "", false } }) {
        SCOPED_TRACE(c.option);
        setOption("Show Improper Shutdown Message", c.option);
        writeFile(markerPath(), "8:00  00:000 - Time Clock Startup <<\r\n");
        DialogCatcher catcher;
        create();
        if (c.notice) {
            ASSERT_EQ(catcher.texts.size(), 1);
            EXPECT_EQ(
                catcher.texts[0], QStringLiteral("Corvane Time Clock was improperly shut down. Press OK to continue."));
        } else {
            EXPECT_TRUE(catcher.texts.isEmpty());
        }
        // Rewritten either way, with this start's line alone.
        EXPECT_EQ(readFile(markerPath()), QByteArray("9:05  07:042 - Time Clock Startup <<\r\n"));
        form.reset();
    }
}

TEST_P(MainScreenTest, FailedStartUpStepIsShownAndSkipsTheRest)
{
    setOption("Break Minutes", "half an hour");
    create();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].first, MessageType::Error);
    EXPECT_FALSE(QFile::exists(markerPath()));
    EXPECT_FALSE(form->connectionFailed());
    // The screen still opens and takes a PIN.
    form->show();
    press(QStringLiteral("1"));
    EXPECT_EQ(display(), QStringLiteral("*"));
}

TEST_P(MainScreenTest, IdleCloseAfterTheConfiguredSeconds)
{
    struct Case {
        const char* autoClose;
        const char* seconds;
        bool timer;
    };
    for (const Case c : { Case { "T", "120", true }, Case { "T", "0", false }, Case { "F", "120", false } }) {
        SCOPED_TRACE(std::string(c.autoClose) + " " + c.seconds);
        setOption("Time Clock Auto Close", c.autoClose);
        setOption("Time Clock Auto Close Time", c.seconds);
        createShown();
        EXPECT_EQ(form->TimerExit->isActive(), c.timer);
        if (c.timer) {
            EXPECT_EQ(form->TimerExit->interval(), 1000);
            idle.seconds = 119;
            form->TimerExitTimer();
            EXPECT_TRUE(form->isVisible());
            EXPECT_TRUE(form->TimerExit->isActive());
            EXPECT_TRUE(QFile::exists(markerPath()));
            idle.seconds = 120;
            form->TimerExitTimer();
            EXPECT_FALSE(form->isVisible());
            EXPECT_FALSE(form->TimerExit->isActive());
            EXPECT_TRUE(form->closingRequested());
            EXPECT_FALSE(QFile::exists(markerPath()));
        }
        idle.seconds = 0;
        form.reset();
    }
}

TEST_P(MainScreenTest, IdleCloseClosesOpenDialogsFirst)
{
    setOption("Time Clock Auto Close", "T");
    setOption("Time Clock Auto Close Time", "120");
    createShown();

    // An entry waits in a question, and inside it in a keypad that will not
    // close; the session then goes idle and the real timer ticks.
    bool innerReturned = false;
    bool closingSeenByInner = false;
    // Should the screen leave a dialog open, the test ends instead of waiting.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        while (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ADD_FAILURE() << "dialog left open: " << dialog->metaObject()->className();
            dialog->QDialog::done(QDialog::Rejected);
        }
    });
    watchdog.start(4000);
    ModalDriver driver;
    driver.then([&](QWidget*) {
        idle.seconds = 120;
        RefusingDialog keypad(form.get());
        keypad.setModal(true);
        keypad.exec();
        innerReturned = true;
        closingSeenByInner = form->closingRequested();
    });
    const bool answer = ShowBigMessage(form.get(), QStringLiteral("Clock out now?"), 1);

    EXPECT_TRUE(innerReturned);
    EXPECT_TRUE(closingSeenByInner);
    EXPECT_FALSE(answer);
    EXPECT_TRUE(form->closingRequested());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(QFile::exists(markerPath()));
}

// A server whose clock stops answering: the embedded server's clock is the
// program's, PostgreSQL's is its "GetDateTime".
class FailingClock final : public Clock
{
public:
    QDateTime now() const override { throw DbError(DbErrorCode::None, QStringLiteral("The server is gone")); }
    void setTo(const QDateTime&) override { }
};

// Holds each message open for a while, as a user who has not read it yet.
class SlowMessages final : public MessageSink
{
public:
    explicit SlowMessages(QTimer* clockTimer) : m_clockTimer(clockTimer) { setAppMessages(this); }
    ~SlowMessages() override { setAppMessages(nullptr); }
    QMessageBox::StandardButton show(MessageType, const QString&, QMessageBox::StandardButtons) override
    {
        ++shown;
        ++depth;
        clockRanWhileShown = clockRanWhileShown || m_clockTimer->isActive();
        maxDepth = std::max(maxDepth, depth);
        spin(150);
        --depth;
        return QMessageBox::Ok;
    }
    int shown = 0;
    int depth = 0;
    int maxDepth = 0;
    bool clockRanWhileShown = false;

private:
    QTimer* m_clockTimer;
};

TEST_P(MainScreenTest, ClockRefreshNeverStacksErrorMessages)
{
    createShown();
    FailingClock failing;
    if (engine() == DbEngine::Sqlite)
        setAppClock(&failing);
    else
        exec(QStringLiteral("DROP FUNCTION \"GetDateTime\"()"));
    const QString before = form->labTime->text();

    SlowMessages slow(form->timerTime);
    form->timerTime->setInterval(10);
    form->timerTime->start();
    spin(500);
    form->timerTime->stop();
    setAppClock(&clock);

    // Ticks waited while a message was up and went on after it.
    EXPECT_GE(slow.shown, 2);
    EXPECT_EQ(slow.maxDepth, 1);
    EXPECT_FALSE(slow.clockRanWhileShown);
    EXPECT_EQ(form->labTime->text(), before);
}

TEST_P(MainScreenTest, ClockShowsTheServerTime)
{
    const auto setServerTime = [this](const QTime& time) {
        const QDateTime t = db::naive(QDate(2025, 3, 3), time);
        if (engine() == DbEngine::Sqlite)
            clock.set(t);
        else
            stubServerClock(data(), t);
        return t;
    };
    const QDateTime opening = setServerTime(QTime(9, 41));
    createShown();
    EXPECT_EQ(form->labTime->text(), formatDateTime(QStringLiteral("t"), opening));
    EXPECT_EQ(form->labDate->text(), formatDateTime(ClockDateFormat, opening));
    const QDateTime later = setServerTime(QTime(14, 30));
    form->timerTimeTimer();
    EXPECT_EQ(form->labTime->text(), formatDateTime(QStringLiteral("t"), later));
    EXPECT_TRUE(form->timerTime->isActive());
}

// Each tick is set for the next turn of the minute of the server's clock, so
// the clock never shows 3:21 while the server is at 3:22.
TEST_P(MainScreenTest, ClockTicksOnTheMinutesTurn)
{
    struct Case {
        QTime serverTime;
        int interval;
    };
    const Case cases[] = {
        { QTime(15, 21, 40, 250), 19750 },
        { QTime(15, 22, 0, 3), 59997 },
        { QTime(15, 22, 0, 0), 60000 },
        { QTime(15, 22, 59, 999), 1 },
    };
    bool created = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serverTime.toString().toStdString());
        const QDateTime t = db::naive(QDate(2025, 3, 3), c.serverTime);
        setServerTime(clock, t);
        if (!created) {
            createShown();
            created = true;
        } else {
            form->timerTimeTimer();
        }
        EXPECT_EQ(form->timerTime->interval(), c.interval);
        EXPECT_TRUE(form->timerTime->isActive());
        EXPECT_EQ(form->labTime->text(), formatDateTime(QStringLiteral("t"), t));
    }
}

// On the idle screen the disabled buttons still say what they are: their
// captions read against each face (WCAG contrast of 3 at least) in a shade of
// the face, not in the enabled black.
TEST_P(MainScreenTest, DisabledCaptionsReadOnEveryFace)
{
    setOption("Break Minutes", "15");
    createShown();
    press(QStringLiteral("3"));
    press(QStringLiteral("C"));
    for (SmoothButton* b :
        { form->sbIn, form->sbOut, form->sbCorrection, form->sbEditCashTips, form->btnStartBreak, form->btnEndBreak }) {
        SCOPED_TRACE(b->objectName().toStdString());
        ASSERT_FALSE(b->isEnabled());
        const QImage image = b->grab().toImage();
        // Below the shine and left of the caption: the bare face.
        const QColor face = image.pixelColor(8, image.height() - 8);
        EXPECT_EQ(face, faceOf(b));
        double strongest = 1.0;
        for (int y = 4; y < image.height() - 4; ++y) {
            for (int x = 4; x < image.width() - 4; ++x)
                strongest = std::max(strongest, contrastRatio(image.pixelColor(x, y), face));
        }
        EXPECT_GE(strongest, 3.0);
        EXPECT_GE(contrastRatio(b->captionColor(), face), 3.0);
        EXPECT_NE(b->captionColor(), QColor(Qt::black));
    }
}

CVN_DB_TEST_SUITE(MainScreenTest);

// The whole start-up from an empty configuration, embedded, as the program runs it.
class MainScreenStartUpTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        delete DataModuleMain;
        DataModuleMain = nullptr;
    }
    void createDatabases()
    {
        DbServer files;
        files.dataFolder = data.path();
        for (const auto& [name, role] :
            { std::pair { "CVN Data", DbRole::Data }, { "CVN System Data", DbRole::System } }) {
            createSchema(Database::open(files, QString::fromUtf8(name), QStringLiteral("setup")), role);
            Database::close(QStringLiteral("setup"));
        }
    }

    QTemporaryDir config;
    QTemporaryDir data;
    EnvironmentOverride xdg { "XDG_CONFIG_HOME", QFile::encodeName(config.path()) };
    EnvironmentOverride engine { "CVN_DB_ENGINE", "sqlite" };
    EnvironmentOverride folder { "CVN_DB_FOLDER", QFile::encodeName(data.path()) };
    FakeMessages messages;
    FakeClock clock;
};

TEST_F(MainScreenStartUpTest, ConnectsThenWritesTheMarker)
{
    createDatabases();
    TformTimeClockMain screen;
    EXPECT_FALSE(screen.connectionFailed());
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_TRUE(QFile::exists(markerPath()));
    screen.close();
    EXPECT_FALSE(QFile::exists(markerPath()));
}

TEST_F(MainScreenStartUpTest, SettingsFolderThatCannotBeWrittenIsToldOnceAndTheScreenOpens)
{
    TestBestEffortFiles files;
    const UnwritableFolder unwritable;
    xdg.set("XDG_CONFIG_HOME", QFile::encodeName(unwritable.path()));
    createDatabases();
    {
        TformTimeClockMain screen;
        EXPECT_FALSE(screen.connectionFailed());
        EXPECT_TRUE(screen.timerTime->isActive());
        screen.close();
    }
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].first, MessageType::Warning);
    EXPECT_TRUE(messages.shown[0].second.contains(QStringLiteral("TimeClockStartUp.txt")));
    EXPECT_FALSE(QFile::exists(markerPath()));
}

TEST_F(MainScreenStartUpTest, UnreachableDataEndsWithoutTheMarker)
{
    TformTimeClockMain screen;
    EXPECT_TRUE(screen.connectionFailed());
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_TRUE(messages.shown.last().second.startsWith(QStringLiteral("Data connection error")));
    EXPECT_FALSE(QFile::exists(markerPath()));
    EXPECT_FALSE(screen.timerTime->isActive());
}

} // namespace

namespace
{

// The screen's In and Out buttons on the demo restaurant: the dialogs are the
// real ones and the receipt prints into a PDF file.
class MainScreenEntriesTest : public MainScreenTest
{
protected:
    void SetUp() override
    {
        MainScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        loadDemoData(data(), system(), kMonday);
        formatSettings().shortDateFormat = QStringLiteral("m/d/yyyy");
        WorkstationSettings.ReceiptPrinter = m_out.filePath(QStringLiteral("receipt.pdf"));
    }
    void typePin(const char* pin)
    {
        for (const char* c = pin; *c; ++c)
            press(QString(QChar::fromLatin1(*c)));
    }
    QString receiptPath() const { return WorkstationSettings.ReceiptPrinter; }

    static inline const QDate kMonday { 2025, 3, 3 };

private:
    QTemporaryDir m_out;
};

TEST_P(MainScreenEntriesTest, ShiftFromInToOutPrintsTheReceipt)
{
    setServerTime(clock, db::naive(kMonday, QTime(15, 50)));
    createShown();
    typePin("3333");
    modal::click(form->sbIn);
    EXPECT_EQ(display(), QStringLiteral("Hello Tom"));
    EXPECT_TRUE(form->session().FPassword.isEmpty());
    EXPECT_EQ(openRows("103"), 1);

    setServerTime(clock, db::naive(kMonday, QTime(23, 0)));
    typePin("3333");
    // The demo asks for clock-out tips; Tom took none.
    ModalDriver driver;
    driver.then([](QWidget* dlg) {
        EXPECT_EQ(dlg->objectName(), QStringLiteral("formClockOutTips"));
        modal::click(modal::child<QAbstractButton>(dlg, QStringLiteral("btnOK")));
    });
    modal::click(form->sbOut);
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(display(), QStringLiteral("Goodbye Tom"));
    EXPECT_EQ(openRows("103"), 0);
    const QString printed = pdfText(receiptPath()).simplified();
    for (const char* expected : { "Tom Becker", "Staff code 103", "Total hours 7.17" })
        EXPECT_TRUE(printed.contains(QString::fromUtf8(expected))) << expected << " in " << printed.toStdString();
    EXPECT_TRUE(messages.shown.isEmpty());
}

// An Arabic workstation in Egypt writes its dates with direction marks
// around the separators; the receipt's pay period reaches the report as
// values, and the receipt prints.
TEST_P(MainScreenEntriesTest, ClockOutPrintsTheReceiptOnAnArabicWorkstation)
{
    SetInternationalFormats(QLocale(QStringLiteral("ar_EG")));
    setServerTime(clock, db::naive(kMonday, QTime(15, 50)));
    createShown();
    typePin("3333");
    modal::click(form->sbIn);
    ASSERT_EQ(display(), QStringLiteral("Hello Tom"));

    setServerTime(clock, db::naive(kMonday, QTime(23, 0)));
    typePin("3333");
    ModalDriver driver;
    driver.then([](QWidget* dlg) { modal::click(modal::child<QAbstractButton>(dlg, QStringLiteral("btnOK"))); });
    modal::click(form->sbOut);
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(display(), QStringLiteral("Goodbye Tom"));
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).second.toStdString();
    ASSERT_TRUE(QFile::exists(receiptPath()));
    const QString printed = pdfText(receiptPath()).simplified();
    for (const char* expected : { "Tom Becker", "Staff code 103", "Shifts 1" })
        EXPECT_TRUE(printed.contains(QString::fromUtf8(expected))) << expected << " in " << printed.toStdString();
}

// Sam served a dine-in order and drove a delivery on the demo's Monday: the
// dialog proposes the worksheet's cash tip, Add Tips replaces it through the
// amount keypad, and the row and the receipt carry what was entered.
TEST_P(MainScreenEntriesTest, ClockOutAsksForTipsThroughTheDialogAndTheKeypadAndPrintsThem)
{
    setServerTime(clock, db::naive(kMonday, QTime(9, 55)));
    createShown();
    typePin("5555");
    modal::click(form->sbIn);
    ASSERT_EQ(display(), QStringLiteral("Hello Sam"));

    setServerTime(clock, db::naive(kMonday, QTime(16, 0)));
    typePin("5555");
    ModalDriver driver;
    driver.then([](QWidget* dlg) {
        ASSERT_EQ(dlg->objectName(), QStringLiteral("formClockOutTips"));
        EXPECT_EQ(modal::child<QLabel>(dlg, QStringLiteral("labReportedTips"))->text(), QStringLiteral("11.00"));
        EXPECT_EQ(modal::child<QLabel>(dlg, QStringLiteral("labCashTips"))->text(), QStringLiteral("6.00"));
        EXPECT_EQ(modal::child<QLabel>(dlg, QStringLiteral("Label6"))->text(),
            QStringLiteral("Today's Totals for Sam Okafor"));
        auto* add = modal::child<QAbstractButton>(dlg, QStringLiteral("btnUpdate"));
        QTimer::singleShot(0, add, [add] { modal::click(add); });
    });
    driver.then([](QWidget* pad) {
        ASSERT_EQ(pad->objectName(), QStringLiteral("formNumberPadPay"));
        EXPECT_EQ(pad->windowTitle(), QStringLiteral("Enter additional tips"));
        for (const char* digit : { "8", "5", "0" })
            modal::click(modal::child<QAbstractButton>(pad, QStringLiteral("btnKey") + QLatin1String(digit)));
        modal::click(modal::child<QAbstractButton>(pad, QStringLiteral("btnOk")));
    });
    driver.then([](QWidget* dlg) {
        ASSERT_EQ(dlg->objectName(), QStringLiteral("formClockOutTips"));
        EXPECT_EQ(modal::child<QLabel>(dlg, QStringLiteral("labCashTips"))->text(), QStringLiteral("8.50"));
        modal::click(modal::child<QAbstractButton>(dlg, QStringLiteral("btnOK")));
    });
    modal::click(form->sbOut);
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(display(), QStringLiteral("Goodbye Sam"));
    EXPECT_EQ(readMoney(scalar(QStringLiteral("SELECT \"Cash Tips\" FROM \"Hours\" WHERE \"Staff Code\" = '104'"))),
        Money::fromCents(850));
    const QString printed = pdfText(receiptPath()).simplified();
    EXPECT_TRUE(printed.contains(QStringLiteral("Total cash tips $8.50"))) << printed.toStdString();
    EXPECT_TRUE(messages.shown.isEmpty());
}

// A manager at another workstation corrects Tom's clock-in while his
// clock-out's tips dialog is open: the minutes written are those of the row
// as it is then, or nothing is written when they cannot be.
TEST_P(MainScreenEntriesTest, AClockInCorrectedDuringTheTipsDialogIsWhatTheMinutesCount)
{
    struct Case {
        const char* correction;
        QTime timeIn;
        int position;
        // Empty when the clock-out is written.
        const char* refusal;
        // "Time In|Time Out|Minutes|Position" afterwards.
        const char* row;
    };
    const Case cases[] = {
        { "an earlier clock-in", QTime(17, 0), 1, "", "17:00|22:00|300|1" },
        { "a clock-in after the clock-out", QTime(23, 0), 1,
            "The clock OUT time cannot be before the clock IN time! See supervisor to make a time clock correction.",
            "23:00|-|0|1" },
        // The late test was made for the position the shift had.
        { "another position", QTime(16, 30), 2,
            "The clock in record of Tom Becker was changed at another workstation meanwhile. Please try again.",
            "16:30|-|0|2" },
    };
    const Database other = openDatabase(QStringLiteral("other workstation"));
    ClockCorrectionModel there(dm(), other);
    const auto tomsRow = [this] {
        DbQuery q(data(),
            QStringLiteral("SELECT \"Time In\", \"Time Out\", \"Minutes\", \"Position\" FROM \"Hours\" "
                           "WHERE \"Staff Code\" = '103'"));
        q.exec();
        if (!q.next())
            return QStringLiteral("(none)");
        return QStringLiteral("%1|%2|%3|%4")
            .arg(q.dateTime(0).toString(QStringLiteral("hh:mm")),
                q.isNull(1) ? QStringLiteral("-") : q.dateTime(1).toString(QStringLiteral("hh:mm")))
            .arg(q.integer(2))
            .arg(q.integer(3));
    };
    createShown();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.correction);
        exec(QStringLiteral("DELETE FROM \"Hours\""));
        setServerTime(clock, db::naive(kMonday, QTime(16, 0)));
        typePin("3333");
        modal::click(form->sbIn);
        ASSERT_EQ(display(), QStringLiteral("Hello Tom"));
        const qint64 number
            = scalar(QStringLiteral("SELECT \"Number\" FROM \"Hours\" WHERE \"Staff Code\" = '103'")).toLongLong();

        setServerTime(clock, db::naive(kMonday, QTime(22, 0)));
        typePin("3333");
        ModalDriver driver;
        driver.then([&](QWidget* dlg) {
            ASSERT_EQ(dlg->objectName(), QStringLiteral("formClockOutTips"));
            EXPECT_EQ(there.correctIn(*there.findRecord(number), db::naive(kMonday, c.timeIn), kMonday, c.position,
                          QStringLiteral("100")),
                CorrectionResult::Written);
            modal::click(modal::child<QAbstractButton>(dlg, QStringLiteral("btnOK")));
        });
        QString refusal;
        if (*c.refusal) {
            driver.then([&](QWidget* message) {
                ASSERT_EQ(message->objectName(), QStringLiteral("formBigMessage"));
                refusal = modal::child<QLabel>(message, QStringLiteral("labMessage"))->text();
                modal::click(modal::child<QAbstractButton>(message, QStringLiteral("sbOK")));
            });
        }
        modal::click(form->sbOut);
        EXPECT_TRUE(driver.done());
        EXPECT_EQ(refusal, QString::fromUtf8(c.refusal));
        EXPECT_EQ(display(), *c.refusal ? QString() : QStringLiteral("Goodbye Tom"));
        EXPECT_EQ(tomsRow(), QString::fromUtf8(c.row));
        EXPECT_TRUE(form->session().FPassword.isEmpty());
        if (*c.refusal) {
            // Told, the staff member clocks out again from the row as it stands.
            setServerTime(clock, db::naive(kMonday, QTime(23, 10)));
            typePin("3333");
            ModalDriver again;
            again.then([](QWidget* dlg) { modal::click(modal::child<QAbstractButton>(dlg, QStringLiteral("btnOK"))); });
            modal::click(form->sbOut);
            EXPECT_EQ(display(), QStringLiteral("Goodbye Tom"));
            EXPECT_EQ(openRows("103"), 0);
        }
    }
    EXPECT_TRUE(messages.shown.isEmpty());
}

// Edit Cash Tips: permission 64 edits everyone's, 9 one's own, neither asks a
// manager; staff who no longer work here are refused.
TEST_P(MainScreenEntriesTest, EditCashTipsOpensTheEditorByPermission)
{
    exec(QStringLiteral("INSERT INTO \"Permissions\" (\"Group Number\", \"Operation\") VALUES (3, 9)"));
    createShown();
    const auto audits = [this] {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM \"Audit\" WHERE \"Description\" LIKE ?"),
            { QStringLiteral("%Staff Member%") })
            .toInt();
    };
    for (const auto& [pin, allStaff] : { std::pair { "1234", true }, std::pair { "5555", false } }) {
        SCOPED_TRACE(pin);
        ModalDriver driver;
        driver.then([allStaff](QWidget* dlg) {
            ASSERT_EQ(dlg->objectName(), QStringLiteral("formCashTipEdit"));
            EXPECT_EQ(static_cast<TformCashTipEdit*>(dlg)->FboAllStaff, allStaff);
            modal::click(modal::child<QAbstractButton>(dlg, QStringLiteral("sbClose")));
        });
        typePin(pin);
        modal::click(form->sbEditCashTips);
        EXPECT_TRUE(driver.done());
        EXPECT_TRUE(form->session().FPassword.isEmpty());
    }
    EXPECT_EQ(audits(), 0);

    const auto expectMessage = [](ModalDriver& driver, const char* text) {
        driver.then([text](QWidget* dlg) {
            EXPECT_EQ(modal::child<QLabel>(dlg, QStringLiteral("labMessage"))->text(), QString::fromUtf8(text));
            modal::click(modal::child<QAbstractButton>(dlg, QStringLiteral("sbOK")));
        });
    };
    {
        // Neither permission: the manager is asked and does not approve.
        ModalDriver driver;
        driver.then([](QWidget* dlg) {
            ASSERT_EQ(dlg->objectName(), QStringLiteral("formManagerOverride"));
            modal::click(modal::child<QAbstractButton>(dlg, QStringLiteral("sbOK")));
        });
        expectMessage(driver, "Access Denied!");
        typePin("3333");
        modal::click(form->sbEditCashTips);
        EXPECT_TRUE(driver.done());
        EXPECT_EQ(form->session().FPassword, QStringLiteral("3333")) << "the PIN stays";
        EXPECT_EQ(audits(), 1);
        EXPECT_EQ(scalar(QStringLiteral("SELECT \"User Code\" FROM \"Audit\"")).toString(), QStringLiteral("103"));
        EXPECT_EQ(beeper.count, 0);
    }
    const struct {
        const char* pin;
        const char* message;
        int beeps;
        int auditRows;
    } refusals[] = {
        { "4444", "Staff member is a Former Employee", 1, 1 },
        { "6666", "Staff member is not active", 1, 0 },
        { "9999", "Invalid PIN", 0, 0 },
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.pin);
        form->SetPassword(QString());
        const int beeps = beeper.count;
        const int rows = audits();
        ModalDriver driver;
        expectMessage(driver, r.message);
        typePin(r.pin);
        modal::click(form->sbEditCashTips);
        EXPECT_TRUE(driver.done());
        EXPECT_TRUE(form->session().FPassword.isEmpty());
        EXPECT_EQ(beeper.count - beeps, r.beeps);
        EXPECT_EQ(audits() - rows, r.auditRows);
    }
    EXPECT_TRUE(messages.shown.isEmpty());
}

// A refusal that wipes the PIN wipes its mask and closes the entries with it;
// one that keeps the PIN keeps both.
TEST_P(MainScreenEntriesTest, RefusalsLeaveTheDisplayAndTheButtonsWithThePin)
{
    setServerTime(clock, db::naive(kMonday, QTime(16, 0)));
    createShown();
    DialogCatcher catcher;
    typePin("9999");
    modal::click(form->sbIn);
    EXPECT_EQ(catcher.texts, QStringList({ QStringLiteral("Invalid PIN") }));
    EXPECT_TRUE(form->session().FPassword.isEmpty());
    EXPECT_EQ(display(), QString());
    EXPECT_FALSE(form->sbIn->isEnabled());

    // No permission and no manager: "Access Denied!" and the PIN stays.
    exec(QStringLiteral("INSERT INTO \"Permissions\" (\"Group Number\", \"Operation\") VALUES (3, 74)"));
    catcher.texts.clear();
    typePin("3333");
    modal::click(form->sbIn);
    EXPECT_EQ(catcher.texts.last(), QStringLiteral("Access Denied!"));
    EXPECT_EQ(form->session().FPassword, QStringLiteral("3333"));
    EXPECT_EQ(display(), QStringLiteral("****"));
    EXPECT_TRUE(form->sbIn->isEnabled());
    EXPECT_EQ(openRows("103"), 0);
}

TEST_P(MainScreenEntriesTest, ManagerApprovesAClockInThroughTheDialogAndTheKeypad)
{
    // Staff may not clock in at all here; the manager Maria (1234) may approve.
    exec(QStringLiteral("INSERT INTO \"Permissions\" (\"Group Number\", \"Operation\") VALUES (3, 74)"));
    setServerTime(clock, db::naive(kMonday, QTime(16, 0)));
    createShown();
    typePin("3333");
    ModalDriver driver;
    driver.then([](QWidget* dlg) {
        EXPECT_EQ(dlg->objectName(), QStringLiteral("formManagerOverride"));
        modal::click(modal::child<QAbstractButton>(dlg, QStringLiteral("sbManager")));
    });
    driver.then([](QWidget* pad) {
        EXPECT_EQ(pad->objectName(), QStringLiteral("formNumberPad"));
        for (const QChar digit : QStringLiteral("1234"))
            modal::click(modal::child<QAbstractButton>(pad, QStringLiteral("btnKey") + digit));
        modal::click(modal::child<QAbstractButton>(pad, QStringLiteral("btnOk")));
    });
    modal::click(form->sbIn);
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(display(), QStringLiteral("Hello Tom"));
    EXPECT_EQ(openRows("103"), 1);
}

// An error inside an entry is shown by the program's error display and the
// PIN goes with it.
TEST_P(MainScreenEntriesTest, AnErrorInsideAnEntryIsShownAndThePinCleared)
{
    setServerTime(clock, db::naive(kMonday, QTime(16, 0)));
    createShown();
    setOption("Early Clock In Allowance", "ten");
    typePin("3333");
    modal::click(form->sbIn);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.first().second, QStringLiteral("'ten' is not a valid integer value"));
    EXPECT_TRUE(form->session().FPassword.isEmpty());
    EXPECT_EQ(display(), QString());
    EXPECT_FALSE(form->sbIn->isEnabled());
    EXPECT_EQ(openRows("103"), 0);
}

// The idle close comes while the manager types on the approval's keypad: the
// keypad closes, and with the screen gone the approval must not ask again,
// or the program would run on behind a lone dialog with no screen.
TEST_P(MainScreenEntriesTest, IdleCloseDuringAnApprovalAsksNothingMore)
{
    exec(QStringLiteral("INSERT INTO \"Permissions\" (\"Group Number\", \"Operation\") VALUES (3, 74)"));
    setOption("Time Clock Auto Close", "T");
    setOption("Time Clock Auto Close Time", "120");
    setServerTime(clock, db::naive(kMonday, QTime(16, 0)));
    createShown();
    typePin("3333");
    ModalDriver driver;
    driver.then([](QWidget* dlg) {
        ASSERT_EQ(dlg->objectName(), QStringLiteral("formManagerOverride"));
        modal::click(modal::child<QAbstractButton>(dlg, QStringLiteral("sbManager")));
    });
    driver.then([&](QWidget* pad) {
        ASSERT_EQ(pad->objectName(), QStringLiteral("formNumberPad"));
        modal::click(modal::child<QAbstractButton>(pad, QStringLiteral("btnKey1")));
        // The real timer closes the screen from inside the keypad.
        idle.seconds = 120;
    });
    WindowsShown shown;
    modal::click(form->sbIn);

    EXPECT_TRUE(driver.done());
    EXPECT_EQ(shown.names, QStringList({ QStringLiteral("formManagerOverride"), QStringLiteral("formNumberPad") }));
    EXPECT_TRUE(form->closingRequested());
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString();
    EXPECT_FALSE(QFile::exists(markerPath()));
    EXPECT_EQ(openRows("103"), 0);
    EXPECT_TRUE(messages.shown.isEmpty());
}

CVN_DB_TEST_SUITE(MainScreenEntriesTest);

// Employee-card login on the demo restaurant: the workstation reads cards
// through the card simulator, and a keyboard-style reader types the stripe.
class MainScreenCardTest : public MainScreenEntriesTest
{
protected:
    void SetUp() override
    {
        MainScreenEntriesTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(config().writeWorkstationKey(
            // The values every workstation has.
            "\"Station ID\"=\"1\"\r\n"
            "\"Name\"=\"Front Counter\"\r\n"
            "\"Receipt Printer\"=\"/tmp/time-receipt.pdf\"\r\n"
            "\"Card P Receipt Printer\"=\"None\"\r\n"
            "\"Card D Receipt Printer\"=\"None\"\r\n"
            "\"Prep Printer 1\"=\"None\"\r\n"
            "\"Prep Printer 2\"=\"None\"\r\n"
            "\"Prep Printer 3\"=\"None\"\r\n"
            "\"Prep Printer 4\"=\"None\"\r\n"
            "\"Prep Printer 5\"=\"None\"\r\n"
            "\"Prep Printer 6\"=\"None\"\r\n"
            "\"Expeditor Printer\"=\"None\"\r\n"
            "\"Dispatch Printer\"=\"None\"\r\n"
            "\"Drop Printer\"=\"None\"\r\n"
            "\"Box Printer 1\"=\"None\"\r\n"
            "\"Box Printer 2\"=\"None\"\r\n"
            "\"On Account P Receipt Printer\"=\"None\"\r\n"
            "\"On Account D Receipt Printer\"=\"None\"\r\n"
            "\"Login Each Time\"=dword:00000000\r\n"
            "\"Cash Drawer 1 Enabled\"=dword:00000000\r\n"
            "\"Cash Drawer 1 Open Codes\"=\"\"\r\n"
            "\"Cash Drawer 2 Enabled\"=dword:00000000\r\n"
            "\"Cash Drawer 2 Open Codes\"=\"\"\r\n"
            "\"Customer Display Enabled\"=dword:00000000\r\n"
            "\"Customer Display Port\"=\"\"\r\n"
            "\"Show Touch Keyboard\"=dword:00000001\r\n"
            "\"Cap Lock\"=dword:00000000\r\n"
            "\"Credit Card Device\"=\"Simulated Swipe Reader\"\r\n"
            "\"Credit Card Device Com Port\"=\"COM4\"\r\n\"Lane ID\"=\"2\"\r\n"
            "\"Use Card Reader For Employee Cards\"=dword:00000001\r\n"));
        CardService()->setControlFactory(std::make_unique<SimulatedCardControlFactory>(reader));
    }
    void TearDown() override
    {
        form.reset();
        delete CardService();
        MainScreenEntriesTest::TearDown();
    }
    // Once the card dialog waits for the card, the reader types it.
    void swipeWhenAsked(WhenReady& steps, const char* track)
    {
        steps.then([this] { return reader->isWaitingForCard(); },
            [track](QWidget* dlg) { modal::typeText(dlg, QString::fromLatin1(track)); });
    }
    // The error message that follows, read and closed.
    void readMessage(WhenReady& steps, QString& text)
    {
        steps.then([](QWidget* modal) { return modal->objectName() == u"formBigMessage"; },
            [&text](QWidget* dlg) {
                text = modal::child<QLabel>(dlg, QStringLiteral("labMessage"))->text();
                modal::click(modal::child<QAbstractButton>(dlg, QStringLiteral("sbOK")));
            });
    }

    std::shared_ptr<CardSimulator> reader = std::make_shared<CardSimulator>();
};

TEST_P(MainScreenCardTest, SwipedCardBecomesThePinAndInClocksItsHolderIn)
{
    setServerTime(clock, db::naive(kMonday, QTime(16, 0)));
    createShown();
    EXPECT_TRUE(form->btnEmployeeCard->isVisible());
    EXPECT_EQ(form->sbEditCashTips->geometry(), QRect(355, 352, 154, 58));
    EXPECT_EQ(CardService()->ComPort(), QStringLiteral("COM4"));
    EXPECT_EQ(CardService()->LaneID(), QStringLiteral("2"));

    // A fingerprint matched before the card does not speak for the card's holder.
    form->session().FUserCode = QStringLiteral("100");
    form->session().FDoFingerprintLogin = true;
    form->SetPassword(QStringLiteral("~"));
    WhenReady steps;
    swipeWhenAsked(steps, ";1234567890123456=2512101?");
    modal::click(form->btnEmployeeCard);
    EXPECT_TRUE(steps.done());
    EXPECT_FALSE(form->session().FDoFingerprintLogin);
    EXPECT_EQ(form->session().FPassword, QStringLiteral("1234567890123456"));
    EXPECT_EQ(display(), QString(15, u'*'));
    EXPECT_TRUE(form->sbIn->isEnabled());
    EXPECT_TRUE(reader->requests().last().contains(QStringLiteral("<ComPort>COM4</ComPort>")));

    modal::click(form->sbIn);
    EXPECT_EQ(display(), QStringLiteral("Hello Rosa"));
    EXPECT_EQ(openRows("107"), 1);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_P(MainScreenCardTest, ShortAndFailedReadsShowTheReadersMessageAndClearThePin)
{
    createShown();
    typePin("3333");
    struct Case {
        const char* name;
        std::function<void(WhenReady&)> card;
        QString message;
    };
    const Case cases[] = {
        { "short", [this](WhenReady& steps) { swipeWhenAsked(steps, ";AB-CD-EF-GH-12=2512?"); },
            QStringLiteral("Card stripe not read, please swipe the card again.") },
        { "cancelled",
            [this](WhenReady& steps) {
                steps.then([this] { return reader->isWaitingForCard(); },
                    [](QWidget* dlg) {
                        modal::click(modal::child<QAbstractButton>(dlg, QStringLiteral("btnCancel")));
                    });
            },
            QStringLiteral("Cancelled\r(Message Origin: Client) #003009") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WhenReady steps;
        QString shown;
        c.card(steps);
        readMessage(steps, shown);
        modal::click(form->btnEmployeeCard);
        EXPECT_TRUE(steps.done());
        EXPECT_EQ(shown, c.message);
        EXPECT_TRUE(form->session().FPassword.isEmpty());
        EXPECT_EQ(display(), QString());
        EXPECT_FALSE(form->sbIn->isEnabled());
        EXPECT_TRUE(form->isEnabled());
    }
}

// The manager's PIN keypad takes a manager's card: the keypad closes through
// its check with the card's number.
TEST_P(MainScreenCardTest, ManagersCardApprovesOnTheKeypad)
{
    exec(QStringLiteral("UPDATE \"Staff\" SET \"Password\" = ? WHERE \"Code\" = ?"),
        { QStringLiteral("5555666677778888"), QStringLiteral("100") });
    createShown();
    WhenReady steps;
    steps.then([](QWidget* modal) { return modal->objectName() == u"formNumberPad"; },
        [](QWidget* pad) { modal::click(modal::child<QAbstractButton>(pad, QStringLiteral("btnEmployeeCard"))); });
    swipeWhenAsked(steps, ";5555666677778888=2512?");
    int value = 0;
    EXPECT_TRUE(ShowNumberPad(form.get(), value, QString(), 2, true));
    EXPECT_TRUE(steps.done());
    EXPECT_EQ(ScanPINMode, 2);
    EXPECT_EQ(dm().ClearManagerOverride(), QStringLiteral("Maria Lopez (100)"));
}

CVN_DB_TEST_SUITE(MainScreenCardTest);

// Fingerprint login on the demo restaurant with the simulated reader.
class MainScreenFingerprintTest : public MainScreenEntriesTest
{
protected:
    void SetUp() override
    {
        MainScreenEntriesTest::SetUp();
        reader.attach();
        setAppFingerprintReader(&reader);
    }
    void enrol(const char* code, const QByteArray& fingerprint)
    {
        exec(QStringLiteral("UPDATE \"Staff\" SET \"Fingerprint Template\" = ? WHERE \"Code\" = ?"),
            { fingerprint, QString::fromLatin1(code) });
    }
    int failedLogins()
    {
        return scalar(QStringLiteral("SELECT Count(*) FROM \"Audit\" WHERE \"Description\" LIKE ?"),
            { QStringLiteral("%Fingerprint login attempt failed.") })
            .toInt();
    }
    QString fingerprintLine() const { return form->labFingerprintMessage->text(); }
    QColor fingerprintColor() const { return form->labFingerprintMessage->palette().color(QPalette::WindowText); }

    SimulatedFingerprintReader reader;
};

// Two staff enrolled with the same finger: the lower code is taken. Rows with
// an empty or unreadable template are passed over.
TEST_P(MainScreenFingerprintTest, MatchGreetsUntilADigitAndTheNextInClocksInByCode)
{
    setServerTime(clock, db::naive(kMonday, QTime(15, 50)));
    enrol("100", QByteArray());
    enrol("101", QByteArrayLiteral("\x01unreadable"));
    enrol("104", SimulatedFingerprintReader::enrol(QStringLiteral("shared")));
    enrol("103", SimulatedFingerprintReader::enrol(QStringLiteral("shared")));
    createShown();
    ASSERT_TRUE(form->FFingerprintRunning);

    ASSERT_TRUE(reader.touch(QStringLiteral("shared")));
    EXPECT_EQ(display(), QStringLiteral("Hello Tom"));
    EXPECT_EQ(fingerprintLine(), QStringLiteral("Verified fingerprint"));
    EXPECT_EQ(form->session().FPassword, QStringLiteral("~"));
    EXPECT_EQ(form->session().FUserCode, QStringLiteral("103"));
    EXPECT_TRUE(form->session().FDoFingerprintLogin);
    EXPECT_FALSE(form->FFingerprintRunning);
    EXPECT_TRUE(form->sbIn->isEnabled());

    press(QStringLiteral("5"));
    EXPECT_EQ(display(), QString());
    EXPECT_TRUE(form->session().FPassword.isEmpty());
    EXPECT_FALSE(form->session().FDoFingerprintLogin);
    EXPECT_EQ(fingerprintLine(), QStringLiteral("Fingerprint Login is Active"));
    EXPECT_FALSE(form->sbIn->isEnabled());

    ASSERT_TRUE(reader.touch(QStringLiteral("shared")));
    modal::click(form->sbIn);
    EXPECT_EQ(display(), QStringLiteral("Hello Tom"));
    EXPECT_EQ(openRows("103"), 1);
    EXPECT_EQ(openRows("104"), 0);
    EXPECT_FALSE(form->session().FDoFingerprintLogin);
    EXPECT_TRUE(form->FFingerprintRunning);
    EXPECT_EQ(failedLogins(), 0);
    EXPECT_EQ(beeper.count, 0);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_P(MainScreenFingerprintTest, NoMatchDeniesAndAuditsAPoorSampleOnlyTurnsTheLineRed)
{
    enrol("103", SimulatedFingerprintReader::enrol(QStringLiteral("tom")));
    createShown();

    ASSERT_TRUE(reader.touch(QStringLiteral("stranger")));
    EXPECT_EQ(beeper.count, 1);
    EXPECT_EQ(display(), QStringLiteral("Access Denied!"));
    EXPECT_EQ(failedLogins(), 1);
    EXPECT_TRUE(form->FFingerprintRunning);
    EXPECT_EQ(fingerprintLine(), QStringLiteral("Fingerprint Login is Active"));
    EXPECT_TRUE(form->session().FPassword.isEmpty());

    ASSERT_TRUE(reader.touchPoorly());
    EXPECT_EQ(fingerprintLine(), QStringLiteral("Quality of the fingerprint sample was poor. Try again."));
    EXPECT_EQ(fingerprintColor(), colorFromBgr(0x0000FF));
    EXPECT_EQ(beeper.count, 1);
    EXPECT_EQ(failedLogins(), 1);
    EXPECT_FALSE(form->FFingerprintRunning);

    // The next sample is matched as usual; the line keeps its red.
    ASSERT_TRUE(reader.touch(QStringLiteral("tom")));
    EXPECT_EQ(display(), QStringLiteral("Hello Tom"));
    EXPECT_EQ(fingerprintColor(), colorFromBgr(0x0000FF));

    // Only the reader's coming and going turn it black again.
    reader.detach();
    EXPECT_EQ(fingerprintLine(), QStringLiteral("Fingerprint scanning is NOT active!"));
    EXPECT_EQ(fingerprintColor(), QColor(Qt::black));
    reader.attach();
    EXPECT_EQ(fingerprintLine(), QStringLiteral("Fingerprint scanning is active"));
}

CVN_DB_TEST_SUITE(MainScreenFingerprintTest);

// The screen's data connection runs through a relay that cuts the link to
// the server at an entry's commit.
class MainScreenLinkTest : public MainScreenEntriesTest
{
protected:
    void SetUp() override
    {
        MainScreenEntriesTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        proxy = std::make_unique<LinkCuttingProxy>(server().host, quint16(server().port));
        ASSERT_NE(proxy->port(), 0);
        relink();
    }
    // The data connection opened again, as the data layer does once the server is back.
    void relink() { proxy->open(server(), remoteName(QStringLiteral("data")), DbConnection::Data); }

    std::unique_ptr<LinkCuttingProxy> proxy;
};

TEST_P(MainScreenLinkTest, TheServerAwayIsOnePlainMessageAndThePinIsCleared)
{
    setServerTime(clock, db::naive(kMonday, QTime(16, 0)));
    createShown();
    DialogCatcher catcher;
    typePin("3333");
    proxy->cutAtNextCommit(LinkCut::BeforeCommit);
    modal::click(form->sbIn);
    EXPECT_EQ(catcher.texts,
        QStringList({ QStringLiteral("The database server cannot be reached. Try again in a moment.") }));
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_TRUE(form->session().FPassword.isEmpty());
    EXPECT_EQ(display(), QString());
    EXPECT_FALSE(form->sbIn->isEnabled());

    // Once the server is back, the next entry says that the clock-in was
    // lost, and is made itself.
    relink();
    catcher.texts.clear();
    typePin("3333");
    modal::click(form->sbIn);
    EXPECT_EQ(
        catcher.texts, QStringList({ QStringLiteral("The clock in for Tom was not recorded. Please try again.") }));
    EXPECT_EQ(display(), QStringLiteral("Hello Tom"));
    EXPECT_EQ(openRows("103"), 1);
}

// Only a server has a link to lose.
INSTANTIATE_TEST_SUITE_P(Engines, MainScreenLinkTest, ::testing::Values(DbEngine::Postgres),
    [](const ::testing::TestParamInfo<DbEngine>& info) { return engineName(info.param).toStdString(); });

} // namespace
