// The main time-clock screen: PIN entry, button states, the display, the
// start-up marker, the server clock's refresh and the idle auto-close.

#include "timeclock/MainScreenTest.h"

#include <QDir>

namespace
{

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

QColor faceOf(SmoothButton* button)
{
    return button->faceColor();
}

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

// Holds each message open for a while, as a user who has not read it yet,
// and notes what the screen's clock read as it was answered.
class SlowMessages final : public MessageSink
{
public:
    explicit SlowMessages(TformTimeClockMain& form) : m_form(form) { setAppMessages(this); }
    ~SlowMessages() override { setAppMessages(nullptr); }
    QMessageBox::StandardButton show(MessageType, const QString&, QMessageBox::StandardButtons) override
    {
        ++shown;
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        spin(150);
        clockUnderMessage = m_form.labTime->text();
        --depth;
        return QMessageBox::Ok;
    }
    int shown = 0;
    int depth = 0;
    int maxDepth = 0;
    QString clockUnderMessage;

private:
    TformTimeClockMain& m_form;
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
    // Just before the minute's turn, so the clock keeps ticking at once.
    const QDateTime workstationTime = db::naive(QDate(2025, 3, 3), QTime(3, 33, 59, 990));
    clock.set(workstationTime);

    SlowMessages slow(*form);
    form->timerTime->setInterval(10);
    form->timerTime->start();
    spin(500);
    form->timerTime->stop();
    setAppClock(&clock);

    // Ticks went on while a message was up, adding none over it: beneath it
    // the clock kept the workstation's time (on SQLite the server's clock is
    // the workstation's, and both fail here).
    EXPECT_GE(slow.shown, 2);
    EXPECT_EQ(slow.maxDepth, 1);
    EXPECT_EQ(slow.clockUnderMessage,
        engine() == DbEngine::Sqlite ? before : formatDateTime(QStringLiteral("t"), workstationTime));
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
    tickAndAwaitTheServer();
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
            tickAndAwaitTheServer();
        }
        EXPECT_EQ(form->timerTime->interval(), c.interval);
        EXPECT_TRUE(form->timerTime->isActive());
        EXPECT_EQ(form->labTime->text(), formatDateTime(QStringLiteral("t"), t));
    }
}

// The threads of this process whose name starts with prefix (the system
// keeps the first 15 characters of a name).
int threadsNamed(const QByteArray& prefix)
{
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (readFile(tasks.filePath(task + QStringLiteral("/comm"))).startsWith(prefix.left(15)))
            ++count;
    }
    return count;
}

// Only a server that keeps a clock of its own is asked for its time: on
// SQLite the workstation's clock is the server's, so the screen starts no
// reader and no thread for it, and its tick shows the minute all the same.
TEST_P(MainScreenTest, TheClockAsksForTheTimeOnlyAServerThatKeepsItsOwnClock)
{
    createShown();
    const int readers = engine() == DbEngine::Postgres ? 1 : 0;
    EXPECT_EQ(form->findChildren<ServerTimeReader*>().size(), readers);
    EXPECT_EQ(threadsNamed("ServerTimeReader"), readers);

    const QDateTime minute = db::naive(QDate(2025, 3, 3), QTime(9, 6, 0, 500));
    setServerTime(clock, minute);
    tickAndAwaitTheServer();
    EXPECT_EQ(form->labTime->text(), formatDateTime(QStringLiteral("t"), minute));
    EXPECT_EQ(form->timerTime->interval(), 59500);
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
