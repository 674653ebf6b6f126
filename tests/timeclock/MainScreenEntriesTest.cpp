// The screen's In, Out and break buttons on the demo restaurant, through the
// real dialogs.

#include "support/FileModes.h"
#include "support/FullDiskVfs.h"
#include "timeclock/KeptEntryFiles.h"
#include "timeclock/MainScreenTest.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

namespace
{

TEST_P(MainScreenEntriesTest, ShiftFromInToOutPrintsTheReceipt)
{
    clockTomIn();
    EXPECT_TRUE(form->session().FPassword.isEmpty());
    EXPECT_EQ(openRows("103"), 1);

    // The demo asks for clock-out tips; Tom took none.
    clockTomOutWithoutTips();
    EXPECT_EQ(display(), QStringLiteral("Goodbye Tom"));
    EXPECT_EQ(openRows("103"), 0);
    const QString printed = pdfText(receiptPath()).simplified();
    for (const char* expected : { "Tom Becker", "Staff code 103", "Total hours 7.17" })
        EXPECT_TRUE(printed.contains(QString::fromUtf8(expected))) << expected << " in " << printed.toStdString();
    EXPECT_TRUE(messages.shown.isEmpty());
}

// The print service is away: the shift is still closed, the goodbye stays in
// the display and the message says why nothing printed.
TEST_P(MainScreenEntriesTest, ReceiptThatCannotPrintLeavesTheGoodbyeAndSaysThePrintServiceIsAway)
{
    QTcpServer gone;
    ASSERT_TRUE(gone.listen(QHostAddress::LocalHost));
    EnvironmentOverride cups("CUPS_SERVER", "127.0.0.1:" + QByteArray::number(gone.serverPort()));
    gone.close();
    WorkstationSettings.ReceiptPrinter = QStringLiteral("NoSuchQueue-cvn");

    clockTomIn();
    clockTomOutWithoutTips();
    EXPECT_EQ(openRows("103"), 0);
    EXPECT_EQ(display(), QStringLiteral("Goodbye Tom"));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].first, MessageType::Error);
    EXPECT_EQ(messages.shown[0].second,
        QStringLiteral("The print service (CUPS) cannot be reached, so nothing was printed on \"NoSuchQueue-cvn\""));
}

// An Arabic workstation in Egypt writes its dates with direction marks
// around the separators; the receipt's pay period reaches the report as
// values, and the receipt prints.
TEST_P(MainScreenEntriesTest, ClockOutPrintsTheReceiptOnAnArabicWorkstation)
{
    SetInternationalFormats(QLocale(QStringLiteral("ar_EG")));
    clockTomIn();
    clockTomOutWithoutTips();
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

// The server ends every connection while a dialog between an entry's read
// and its write is open, as a restart or an idle cut does: the entry
// reconnects and is written once, with the answers already given.
TEST_P(MainScreenEntriesTest, AnEntryWhoseConnectionsEndDuringItsDialogIsWrittenWithItsAnswers)
{
    struct Case {
        const char* dialog;
        const char* pin;
        QTime when;
        SmoothButton* TformTimeClockMain::*button;
        const char* answer;
        QString display;
        const char* code;
        int openAfter;
    };
    const Case cases[] = {
        { "formPositionClockIn", "2222", QTime(9, 55), &TformTimeClockMain::sbIn, "btnPosition2",
            QStringLiteral("Hello Aisha"), "102", 1 },
        { "formClockOutTips", "3333", QTime(23, 0), &TformTimeClockMain::sbOut, "btnOK", QStringLiteral("Goodbye Tom"),
            "103", 0 },
    };
    clockTomIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        setServerTime(clock, db::naive(kMonday, c.when));
        typePin(c.pin);
        ModalDriver driver;
        driver.then([&](QWidget* dlg) {
            ASSERT_EQ(dlg->objectName(), QString::fromUtf8(c.dialog));
            endProgramConnections();
            modal::click(modal::child<QAbstractButton>(dlg, QString::fromUtf8(c.answer)));
        });
        modal::click((*form).*c.button);
        EXPECT_TRUE(driver.done());
        EXPECT_EQ(display(), c.display);
        EXPECT_EQ(openRows(c.code), c.openAfter);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM \"Hours\" WHERE \"Staff Code\" = ?"),
                      { QString::fromUtf8(c.code) })
                      .toInt(),
            1);
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT \"Position\" FROM \"Hours\" WHERE \"Staff Code\" = '102'")).toInt(), 2);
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

// The disk under the SQLite files fills up as a clock-in commits: the screen
// greets no one, says what failed, and clears the PIN; with room again the
// next press is made.
class MainScreenFullDiskTest : public MainScreenEntriesTest
{
protected:
    // Made before the case opens its connections, so they all go through it.
    FullDiskVfs disk;
};

TEST_P(MainScreenFullDiskTest, AClockInWhoseCommitFailsIsShownAsTheFailureItIs)
{
    setServerTime(clock, db::naive(kMonday, QTime(16, 0)));
    createShown();
    typePin("3333");
    disk.fill();
    modal::click(form->sbIn);
    disk.makeRoom();
    EXPECT_GT(disk.refusedWrites(), 0);
    EXPECT_EQ(display(), QString());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.first().second, QStringLiteral("database or disk is full"));
    EXPECT_TRUE(form->session().FPassword.isEmpty());
    EXPECT_FALSE(form->sbIn->isEnabled());
    EXPECT_EQ(openRows("103"), 0);

    typePin("3333");
    modal::click(form->sbIn);
    EXPECT_EQ(display(), QStringLiteral("Hello Tom"));
    EXPECT_EQ(openRows("103"), 1);
    EXPECT_EQ(messages.shown.size(), 1);
}

// Only SQLite commits on this workstation's disk.
INSTANTIATE_TEST_SUITE_P(Engines, MainScreenFullDiskTest, ::testing::Values(DbEngine::Sqlite),
    [](const ::testing::TestParamInfo<DbEngine>& info) { return engineName(info.param).toStdString(); });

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
    // The same with short limits, so that a stopped server costs the case
    // seconds, not the program's half a minute.
    void relinkImpatient()
    {
        const DbServer impatient = withShortLimits(server());
        proxy->open(impatient, remoteName(QStringLiteral("data")), DbConnection::Data);
    }
    // The same with limits far longer than the waits a case allows, so that
    // only the program's own doing can end a wait on a stopped server in time.
    void relinkPatient()
    {
        DbServer patient = server();
        patient.statementTimeoutMs = 30000;
        patient.connectTimeoutSeconds = 30;
        proxy->open(patient, remoteName(QStringLiteral("data")), DbConnection::Data);
    }
    // Lets the clock's timer tick now, as it does at the minute's turn, and
    // waits until the tick is done.
    void tickClock()
    {
        QSignalSpy ticked(form->timerTime, &QTimer::timeout);
        form->timerTime->start(0);
        EXPECT_TRUE(ticked.wait(10000)) << "the clock did not tick";
    }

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
        QStringList({ QStringLiteral("The database server did not confirm the clock in for Tom. It may have been "
                                     "recorded, and will be checked at the next entry.") }));
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_TRUE(form->session().FPassword.isEmpty());
    EXPECT_EQ(display(), QString());
    EXPECT_FALSE(form->sbIn->isEnabled());

    // Once the server is back, Tom's clock-in again finds the lost one not
    // recorded and makes it: one press, one outcome on the screen.
    relink();
    catcher.texts.clear();
    typePin("3333");
    modal::click(form->sbIn);
    EXPECT_EQ(catcher.texts, QStringList());
    EXPECT_EQ(display(), QStringLiteral("Hello Tom"));
    EXPECT_EQ(openRows("103"), 1);
}

// The program is killed while Tom's clock-in waits to be checked: the
// screen started again checks it at the first press and tells it was
// recorded, so Tom's clock-in again is answered with it, not refused as
// clocked in.
TEST_P(MainScreenLinkTest, AnEntryLeftToBeCheckedIsCheckedByTheScreenStartedAgain)
{
    setServerTime(clock, db::naive(kMonday, QTime(16, 0)));
    createShown();
    DialogCatcher catcher;
    typePin("3333");
    proxy->cutAtNextCommit(LinkCut::AfterCommit);
    modal::click(form->sbIn);
    ASSERT_EQ(catcher.texts,
        QStringList({ QStringLiteral("The database server did not confirm the clock in for Tom. It may have been "
                                     "recorded, and will be checked at the next entry.") }));
    const QStringList kept = keptEntryFiles(GetAppDataFolder());
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(modeOf(kept.first()), 0600);
    form.reset();

    relink();
    catcher.texts.clear();
    setServerTime(clock, db::naive(kMonday, QTime(16, 2)));
    createShown();
    typePin("3333");
    modal::click(form->sbIn);
    EXPECT_EQ(catcher.texts,
        QStringList({ QStringLiteral("Corvane Time Clock was improperly shut down. Press OK to continue."),
            QStringLiteral("The clock in for Tom was recorded.") }));
    EXPECT_EQ(display(), QStringLiteral("Hello Tom"));
    EXPECT_EQ(openRows("103"), 1);
    EXPECT_TRUE(keptEntryFiles(GetAppDataFolder()).isEmpty());
}

// The server stops answering a press: the press says so once, and the
// clock's tick under that message neither reconnects nor adds a message of
// its own; it keeps time from the workstation's clock.
TEST_P(MainScreenLinkTest, AFrozenServerIsOneMessagePerTapWithTheClockRunningUnderIt)
{
    setServerTime(clock, db::naive(kMonday, QTime(16, 0)));
    createShown();
    relinkImpatient();
    typePin("3333");
    proxy->freeze();
    const QDateTime later = db::naive(kMonday, QTime(16, 1));
    QStringList shown;
    QString clockUnderMessage;
    ModalDriver driver;
    driver.then([&](QWidget* dlg) {
        shown << modal::child<QLabel>(dlg, QStringLiteral("labMessage"))->text();
        clock.set(later);
        tickClock();
        clockUnderMessage = form->labTime->text();
        modal::click(modal::child<QAbstractButton>(dlg, QStringLiteral("sbOK")));
    });
    modal::click(form->sbIn);
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(shown, QStringList({ QStringLiteral("The database server cannot be reached. Try again in a moment.") }));
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.first().second.toStdString();
    EXPECT_EQ(clockUnderMessage, formatDateTime(QStringLiteral("t"), later));
    EXPECT_EQ(proxy->loginsWhileFrozen(), 0);
    proxy->thaw();
}

// Nobody at the screen: a tick that finds the server stopped tells the error
// once, and the clock keeps the workstation's time for as long as the server
// is away. A tick that has the server's time again ends that loss, and the
// next loss is told again.
TEST_P(MainScreenLinkTest, TheClockTellsEachLossOnceAndKeepsTimeWhileTheServerIsAway)
{
    setServerTime(clock, db::naive(kMonday, QTime(16, 0)));
    createShown();
    relinkImpatient();
    // What the server says once it is back.
    stubServerClock(data(), db::naive(kMonday, QTime(16, 30)));
    const auto tickShows = [this](const QTime& minute, const QTime& shown) {
        SCOPED_TRACE(minute.toString().toStdString());
        clock.set(db::naive(kMonday, minute));
        tickAndAwaitTheServer();
        // The error is told once the answer's handler has returned.
        QCoreApplication::processEvents();
        EXPECT_EQ(form->labTime->text(), formatDateTime(QStringLiteral("t"), db::naive(kMonday, shown)));
        EXPECT_TRUE(form->timerTime->isActive());
    };
    proxy->freeze();
    tickShows(QTime(16, 1), QTime(16, 1));
    tickShows(QTime(16, 2), QTime(16, 2));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].first, MessageType::Error);
    // The words a press uses for the same loss, not the driver's.
    EXPECT_EQ(
        messages.shown[0].second, QStringLiteral("The database server cannot be reached. Try again in a moment."));

    proxy->thaw();
    tickShows(QTime(16, 3), QTime(16, 30));
    EXPECT_EQ(messages.shown.size(), 1);

    proxy->freeze();
    tickShows(QTime(16, 4), QTime(16, 4));
    EXPECT_EQ(messages.shown.size(), 2);
    proxy->thaw();
}

// The tick's question is out when a press meets the stopped server: the
// press's message is the one shown, and the tick's failure, coming back while
// it is up, adds none, nor do the ticks after it while the server is away.
TEST_P(MainScreenLinkTest, ATickFailingUnderAPresssMessageAddsNone)
{
    setServerTime(clock, db::naive(kMonday, QTime(16, 0)));
    createShown();
    relinkImpatient();
    typePin("3333");
    proxy->freeze();
    form->timerTimeTimer();
    const auto* reader = form->findChild<ServerTimeReader*>();
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(reader->isReading());
    QStringList shown;
    ModalDriver driver;
    driver.then([&](QWidget* dlg) {
        shown << modal::child<QLabel>(dlg, QStringLiteral("labMessage"))->text();
        EXPECT_TRUE(QTest::qWaitFor([reader] { return !reader->isReading(); }, 10000));
        QCoreApplication::processEvents();
        modal::click(modal::child<QAbstractButton>(dlg, QStringLiteral("sbOK")));
    });
    modal::click(form->sbIn);
    EXPECT_TRUE(driver.done());
    tickAndAwaitTheServer();
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, QStringList({ QStringLiteral("The database server cannot be reached. Try again in a moment.") }));
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.first().second.toStdString();
    proxy->thaw();
}

// The server ended the tick's link while it lay idle (a restart, an idle
// cut): the tick asks again on a new link, and shows the server's time with
// nothing to tell.
TEST_P(MainScreenLinkTest, ATickWhoseIdleLinkTheServerEndedAsksAgain)
{
    setServerTime(clock, db::naive(kMonday, QTime(16, 0)));
    createShown();
    tickAndAwaitTheServer();
    const QDateTime serverTime = db::naive(kMonday, QTime(16, 5));
    stubServerClock(data(), serverTime);
    clock.set(db::naive(kMonday, QTime(16, 2)));
    proxy->cutAtNextStatementHolding("GetDateTime", LinkCut::Ended);
    tickAndAwaitTheServer();
    QCoreApplication::processEvents();
    EXPECT_EQ(proxy->cuts(), 1);
    EXPECT_EQ(form->labTime->text(), formatDateTime(QStringLiteral("t"), serverTime));
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.first().second.toStdString();
}

// The tick asks the server off the screen's thread: while a stopped server
// holds the question, a tap is taken at once, and the answer is shown when
// the server comes back (ending the held link, as a restart does).
TEST_P(MainScreenLinkTest, TheScreenTakesATapWhileTheTickWaitsOnTheServer)
{
    setServerTime(clock, db::naive(kMonday, QTime(16, 0)));
    createShown();
    // The tick's own link is open before the server stops, as it is after
    // the first minute: a link opened while it was stopped would rightly
    // fail when the server comes back.
    tickAndAwaitTheServer();
    const QDateTime serverTime = db::naive(kMonday, QTime(16, 7));
    stubServerClock(data(), serverTime);
    clock.set(db::naive(kMonday, QTime(16, 1)));
    proxy->freeze();
    form->timerTimeTimer();
    press(QStringLiteral("5"));
    EXPECT_EQ(display(), QStringLiteral("*"));
    EXPECT_EQ(form->labTime->text(), formatDateTime(QStringLiteral("t"), db::naive(kMonday, QTime(16, 1))));
    proxy->thaw();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return form->labTime->text() == formatDateTime(QStringLiteral("t"), serverTime); }, 20000))
        << form->labTime->text().toStdString();
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.first().second.toStdString();
}

// The minute comes while the server is stopped: the screen shows the
// workstation's minute as the tick comes, before any answer, and the
// server's time once it answers (when it comes back, ending the held link as
// a restart does). Each sets the next tick on the turn of the minute shown.
TEST_P(MainScreenLinkTest, TheClockShowsTheMinuteWhenItComesAndTheServersTimeWhenItAnswers)
{
    setServerTime(clock, db::naive(kMonday, QTime(16, 0)));
    createShown();
    tickAndAwaitTheServer();
    const QDateTime serverTime = db::naive(kMonday, QTime(16, 7, 20, 500));
    stubServerClock(data(), serverTime);
    const QDateTime minute = db::naive(kMonday, QTime(16, 1, 0, 250));
    clock.set(minute);
    proxy->freeze();
    tickClock();
    const auto* reader = form->findChild<ServerTimeReader*>();
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(reader->isReading());
    EXPECT_EQ(form->labTime->text(), formatDateTime(QStringLiteral("t"), minute));
    EXPECT_EQ(form->timerTime->interval(), 59750);
    EXPECT_TRUE(form->timerTime->isActive());

    proxy->thaw();
    EXPECT_TRUE(QTest::qWaitFor([reader] { return !reader->isReading(); }, 20000));
    EXPECT_EQ(form->labTime->text(), formatDateTime(QStringLiteral("t"), serverTime));
    EXPECT_EQ(form->timerTime->interval(), 39500);
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.first().second.toStdString();
}

// The program closes (Exit here; the idle close and the end of the desktop
// session end it the same way) while the clock's question waits on a
// stopped server, for its answer or for its link to open: the close ends
// the question, and the screen is gone within two seconds, however long the
// question's own limits would have held it.
TEST_P(MainScreenLinkTest, ClosingWhileTheClockWaitsOnAStoppedServerEndsAtOnce)
{
    struct Case {
        const char* waitingFor;
        bool linkOpen;
    };
    const Case cases[] = { { "its answer", true }, { "its link to open", false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.waitingFor);
        relinkPatient();
        setServerTime(clock, db::naive(kMonday, QTime(16, 0)));
        createShown();
        if (c.linkOpen) {
            tickAndAwaitTheServer();
            proxy->forgetSent();
            proxy->cutAtNextStatementHolding("GetDateTime", LinkCut::Freeze);
            form->timerTimeTimer();
            ASSERT_TRUE(QTest::qWaitFor([this] { return proxy->sentHolding("GetDateTime") == 1; }, 5000));
        } else {
            const int logins = proxy->loginsWhileFrozen();
            proxy->freeze();
            form->timerTimeTimer();
            ASSERT_TRUE(QTest::qWaitFor([&] { return proxy->loginsWhileFrozen() == logins + 1; }, 5000));
        }
        QElapsedTimer closing;
        closing.start();
        modal::click(form->sbExit);
        EXPECT_FALSE(form->isVisible());
        form.reset();
        EXPECT_LT(closing.elapsed(), 2000);
        proxy->thaw();
    }
}

// What a sign showed each time it was painted.
class PaintsSeen : public QObject
{
public:
    explicit PaintsSeen(QWidget* watched) { watched->installEventFilter(this); }
    struct Paint {
        bool underDialog;
        bool busyCursor;
    };
    QList<Paint> paints;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            const QCursor* cursor = QApplication::overrideCursor();
            paints.append(
                { QApplication::activeModalWidget() != nullptr, cursor && cursor->shape() == Qt::WaitCursor });
        }
        return false;
    }
};

// A press held by a stopped server shows that it is working for as long as
// it waits: the sign and the busy cursor are painted before the wait holds
// the screen (nothing is painted during it), and go when the message that
// ends it waits for a person. A press on a server that answers leaves
// neither behind.
TEST_P(MainScreenLinkTest, APressWaitingOnTheServerShowsThatItIsWorking)
{
    setServerTime(clock, db::naive(kMonday, QTime(16, 0)));
    createShown();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    relinkImpatient();
    auto* sign = form->findChild<QWidget*>(QStringLiteral("workingSign"));
    ASSERT_NE(sign, nullptr);
    EXPECT_FALSE(sign->isVisible());
    const PaintsSeen seen(sign);
    typePin("3333");
    proxy->freeze();
    std::optional<bool> signUnderMessage;
    const QCursor* cursorUnderMessage = nullptr;
    ModalDriver driver;
    driver.then([&](QWidget* dlg) {
        signUnderMessage = sign->isVisible();
        cursorUnderMessage = QApplication::overrideCursor();
        modal::click(modal::child<QAbstractButton>(dlg, QStringLiteral("sbOK")));
    });
    modal::click(form->sbIn);
    EXPECT_TRUE(driver.done());
    ASSERT_FALSE(seen.paints.isEmpty());
    EXPECT_FALSE(seen.paints.first().underDialog);
    EXPECT_TRUE(seen.paints.first().busyCursor);
    EXPECT_EQ(signUnderMessage, std::optional(false));
    EXPECT_EQ(cursorUnderMessage, nullptr);

    proxy->thaw();
    relink();
    typePin("3333");
    modal::click(form->sbIn);
    EXPECT_EQ(display(), QStringLiteral("Hello Tom"));
    // The event loop runs on after the press.
    QCoreApplication::processEvents();
    EXPECT_FALSE(sign->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Only a server has a link to lose.
INSTANTIATE_TEST_SUITE_P(Engines, MainScreenLinkTest, ::testing::Values(DbEngine::Postgres),
    [](const ::testing::TestParamInfo<DbEngine>& info) { return engineName(info.param).toStdString(); });

} // namespace
