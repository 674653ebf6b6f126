// The time clock on a real X server under openbox (run-under-openbox.sh starts
// both). Taps go through the X server to whatever window is on top where they
// land, as a finger's would on the touch screen: a dialog left behind the
// full-screen main window never sees them.

#include "cardcontrols/CardSimulator.h"
#include "cards/CardServices.h"
#include "data/CVNCommon.h"
#include "data/CVNOrderCommon.h"
#include "dbsetup/DemoData.h"
#include "support/DataModuleTest.h"
#include "support/EnvironmentOverride.h"
#include "support/Fakes.h"
#include "support/ModalDriver.h"
#include "support/WhenReady.h"
#include "support/WorkstationKeys.h"
#include "timeclock/mainTimeClock.h"
#include "widgets/AppMessage.h"
#include "widgets/MessageSink.h"
#include "widgets/SmoothButton.h"
#include "widgets/TimeClockApplication.h"
#include "widgets/TouchDialog.h"
#include "widgets/dcTouchButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QTcpServer>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <optional>

namespace
{

constexpr int kWaitMs = 5000;

// Runs the event loop until ready() holds; false when it never did.
bool waitFor(const std::function<bool()>& ready, int ms = kWaitMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!ready()) {
        if (waited.elapsed() > ms)
            return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Whether a tool's failure fails the test, or merely gives no answer.
enum class OnFailure { Fail, Empty };

QString run(const QString& program, const QStringList& args, OnFailure onFailure = OnFailure::Fail)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(kWaitMs) || process.exitCode() != 0) {
        if (onFailure == OnFailure::Fail)
            ADD_FAILURE() << program.toStdString() << " " << args.join(u' ').toStdString()
                          << " failed: " << process.readAllStandardError().toStdString();
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString xdotool(const QStringList& args)
{
    return run(QStringLiteral("xdotool"), args);
}

// The window the window manager has given the input to; 0 while none has it
// (between one window and the next).
WId activeWindow()
{
    return run(QStringLiteral("xdotool"), { QStringLiteral("getactivewindow") }, OnFailure::Empty).toULongLong();
}

// The caption as the window manager shows it.
QString captionOf(const QWidget* window)
{
    return xdotool({ QStringLiteral("getwindowname"), QString::number(window->winId()) });
}

// Whether the window manager drew a title bar, where its close box would be.
bool hasTitleBar(const QWidget* window)
{
    // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
    const QString extents = run(QStringLiteral("xprop"),
        { QStringLiteral("-id"), QString::number(window->winId()), QStringLiteral("_NET_FRAME_EXTENTS") });
    const QStringList sides = extents.section(u'=', 1).split(u',');
    EXPECT_EQ(sides.size(), 4) << extents.toStdString();
    return sides.value(2).trimmed().toInt() > 0;
}

// The window the X server shows under the pointer once it is at `at`.
WId windowUnder(const QPoint& at)
{
    // "X=..\nY=..\nSCREEN=..\nWINDOW=.."
    const QString shell = xdotool({ QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
        QStringLiteral("getmouselocation"), QStringLiteral("--shell") });
    for (const QString& line : shell.split(u'\n')) {
        if (line.startsWith(QStringLiteral("WINDOW=")))
            return line.mid(7).toULongLong();
    }
    return 0;
}

// The window the window manager framed window in: the window the X server
// reports under the pointer when window is what shows there.
WId frameOf(WId window)
{
    WId child = window;
    for (int depth = 0; depth < 8; ++depth) {
        // "  Root window id: 0x25d (the root window) (has no name)\n  Parent window id: 0x200007 (has no name)"
        const QString tree = run(QStringLiteral("xwininfo"),
            { QStringLiteral("-tree"), QStringLiteral("-id"), QString::number(child) }, OnFailure::Empty);
        const auto idAfter = [&tree](const QString& label) {
            const qsizetype at = tree.indexOf(label);
            return at < 0 ? WId(0) : tree.mid(at + label.size()).section(u' ', 0, 0).toULongLong(nullptr, 16);
        };
        const WId root = idAfter(QStringLiteral("Root window id: "));
        const WId parent = idAfter(QStringLiteral("Parent window id: "));
        if (parent == 0 || parent == root)
            return child;
        child = parent;
    }
    return child;
}

// A finger on the screen at the middle of widget. The finger goes where the
// screen shows the widget's window: a window the window manager has not yet
// put where Qt placed it is waited for, and one left under another window
// fails the test.
void tap(QWidget* widget)
{
    ASSERT_NE(widget, nullptr);
    const WId window = frameOf(widget->window()->winId());
    QPoint at;
    WId under = 0;
    const bool shown = waitFor([&] {
        at = widget->mapToGlobal(widget->rect().center());
        under = windowUnder(at);
        return under == window;
    });
    EXPECT_TRUE(shown) << widget->objectName().toStdString() << "'s window " << window << " is not under the finger at "
                       << at.x() << "," << at.y() << "; window " << under << " is";
    xdotool({ QStringLiteral("click"), QStringLiteral("1") });
}

// Whether the window manager stacks window above below.
bool stackedAbove(const QWidget* window, const QWidget* below)
{
    // "_NET_CLIENT_LIST_STACKING(WINDOW): window id # 0x400006, 0x400028", bottom first.
    const QString list
        = run(QStringLiteral("xprop"), { QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING") });
    QList<WId> ids;
    for (const QString& id : list.section(u'#', 1).split(u','))
        ids << id.trimmed().toULongLong(nullptr, 16);
    const qsizetype at = ids.indexOf(window->winId());
    return at >= 0 && at > ids.indexOf(below->winId());
}

// The window is mapped, placed and has the input.
bool inFront(QWidget* window)
{
    return waitFor([window] {
        return window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed()
            && activeWindow() == window->winId();
    });
}

void expectInFront(QWidget* dialog, const QString& caption)
{
    ASSERT_TRUE(inFront(dialog)) << dialog->objectName().toStdString() << " never took the input";
    EXPECT_EQ(captionOf(dialog), caption);
    EXPECT_FALSE(hasTitleBar(dialog)) << dialog->objectName().toStdString() << " shows a close box";
    // Without the window manager's title bar the dialog shows its caption itself.
    auto* touch = qobject_cast<TouchDialog*>(dialog);
    ASSERT_NE(touch, nullptr);
    ASSERT_NE(touch->captionStrip(), nullptr);
    EXPECT_TRUE(touch->captionStrip()->isVisible());
    EXPECT_EQ(touch->captionStrip()->text(), caption);
}

class DesktopTest : public WorkstationTest
{
protected:
    void SetUp() override
    {
        WorkstationTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run through run-under-openbox.sh";
        TimeClockApplication::setProgramNames();
        loadDemoData(data(), system(), kMonday);
        setServerTime(clock, db::naive(kMonday, QTime(16, 0)));
        prepareWorkstation();
        if (HasFatalFailure())
            return;

        // Shown as the program shows it.
        form = std::make_unique<TformTimeClockMain>(dm());
        form->setGeometry(form->screen()->availableGeometry());
        form->showMaximized();
        setAppMainForm(form.get());
        ASSERT_TRUE(inFront(form.get())) << "the main screen never took the input";
        EXPECT_EQ(captionOf(form.get()), QStringLiteral("Employee Time Clock"));
    }
    void TearDown() override
    {
        setAppMainForm(nullptr);
        form.reset();
        QApplication::setApplicationName(m_name);
        TimeClockApplication::setTitle(QString());
        for (const auto& shown : messages.shown)
            ADD_FAILURE() << "message shown: " << shown.second.toStdString();
        WorkstationTest::TearDown();
    }

    // What the workstation holds before the main screen starts.
    virtual void prepareWorkstation() { }

    TdcTouchButton* key(const QString& caption)
    {
        for (TdcTouchButton* k : form->findChildren<TdcTouchButton*>()) {
            if (k->Caption() == caption)
                return k;
        }
        ADD_FAILURE() << "no key " << caption.toStdString();
        return nullptr;
    }
    void tapPin(const QString& pin)
    {
        for (const QChar digit : pin)
            tap(key(digit));
        ASSERT_TRUE(waitFor([&] { return form->labDisplay->text() == QString(pin.size(), u'*'); }));
    }
    QString display() const { return form->labDisplay->text(); }

    static inline const QDate kMonday { 2025, 3, 3 };

    FakeClock clock;
    FakeBeeper beeper;
    FakeMessages messages;
    FakeIdle idle;
    std::unique_ptr<TformTimeClockMain> form;

private:
    const QString m_name = QApplication::applicationName();
};

// Tom may not clock in; Maria approves on the keypad. The keypad comes from
// a dialog that has hidden itself: it must still stand over the main screen.
TEST_P(DesktopTest, ManagerApprovesByTapsOnTheKeypadAboveTheMainScreen)
{
    exec(QStringLiteral("INSERT INTO \"Permissions\" (\"Group Number\", \"Operation\") VALUES (3, 74)"));
    tapPin(QStringLiteral("3333"));
    ModalDriver driver(3 * kWaitMs);
    driver.then([&](QWidget* dlg) {
        ASSERT_EQ(dlg->objectName(), QStringLiteral("formManagerOverride"));
        expectInFront(dlg, QStringLiteral("Access Denied"));
        tap(modal::child<QAbstractButton>(dlg, QStringLiteral("sbManager")));
        EXPECT_TRUE(waitFor([dlg] { return !dlg->isVisible(); })) << "Override never got the tap";
    });
    driver.then([&](QWidget* pad) {
        ASSERT_EQ(pad->objectName(), QStringLiteral("formNumberPad"));
        expectInFront(pad, QStringLiteral("Enter PIN"));
        auto* shown = modal::child<QLabel>(pad, QStringLiteral("labDisplay"));
        for (const QChar digit : QStringLiteral("1234")) {
            const QString before = shown->text();
            tap(modal::child<QAbstractButton>(pad, QStringLiteral("btnKey") + digit));
            EXPECT_TRUE(waitFor([&] { return shown->text() != before; }))
                << "the keypad never got " << digit.toLatin1();
        }
        tap(modal::child<QAbstractButton>(pad, QStringLiteral("btnOk")));
        EXPECT_TRUE(waitFor([pad] { return !pad->isVisible(); })) << "OK never got the tap";
    });
    tap(form->sbIn);
    EXPECT_TRUE(waitFor([&] { return display() == QStringLiteral("Hello Tom"); }, 4 * kWaitMs))
        << display().toStdString();
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(openRows("103"), 1);
}

// James is a cook and a host. Escape chooses nothing; the tap on Host does.
TEST_P(DesktopTest, PositionIsChosenByATapAndNeverByEscapeOrTheCloseKey)
{
    tapPin(QStringLiteral("1111"));
    ModalDriver driver(3 * kWaitMs);
    driver.then([&](QWidget* dlg) {
        ASSERT_EQ(dlg->objectName(), QStringLiteral("formPositionClockIn"));
        expectInFront(dlg, QStringLiteral("Choose Clock In Position"));
        // Escape, and the window manager's close key, which openbox offers
        // on any window.
        for (const char* keys : { "Escape", "alt+F4" }) {
            xdotool({ QStringLiteral("key"), QString::fromLatin1(keys) });
            waitFor([] { return false; }, 300);
            EXPECT_TRUE(dlg->isVisible()) << keys << " chose a position";
        }
        QAbstractButton* host = nullptr;
        for (auto* button : dlg->findChildren<SmoothButton*>()) {
            if (button->isVisible() && button->text() == QStringLiteral("Host"))
                host = button;
        }
        tap(host);
        EXPECT_TRUE(waitFor([dlg] { return !dlg->isVisible(); })) << "Host never got the tap";
    });
    tap(form->sbIn);
    EXPECT_TRUE(waitFor([&] { return display() == QStringLiteral("Hello James"); }, 4 * kWaitMs))
        << display().toStdString();
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT \"Position\" FROM \"Hours\" WHERE \"Staff Code\" = ?"), { "101" }).toInt(), 3);
}

// Sam clocks out and enters no tips; the receipt cannot print, the print
// service being away. Its message comes after the tips dialog has closed,
// while no window has the input: it must still come above the main screen and
// take the tap that closes it.
TEST_P(DesktopTest, PrintFailureAfterTheTipsDialogIsShownAboveTheMainScreenAndTakesTheTap)
{
    // A print service that is not there, on this machine alone.
    QTcpServer gone;
    ASSERT_TRUE(gone.listen(QHostAddress::LocalHost));
    EnvironmentOverride cups("CUPS_SERVER", "127.0.0.1:" + QByteArray::number(gone.serverPort()));
    gone.close();
    const QString printer = WorkstationSettings.ReceiptPrinter;
    WorkstationSettings.ReceiptPrinter = QStringLiteral("NoSuchQueue-cvn");
    // The real message box, as the program shows it.
    setAppMessages(nullptr);
    const auto restore = qScopeGuard([&] {
        setAppMessages(&messages);
        WorkstationSettings.ReceiptPrinter = printer;
    });
    setServerTime(clock, db::naive(kMonday, QTime(9, 55)));
    tapPin(QStringLiteral("5555"));
    tap(form->sbIn);
    ASSERT_TRUE(waitFor([&] { return display() == QStringLiteral("Hello Sam"); })) << display().toStdString();
    setServerTime(clock, db::naive(kMonday, QTime(16, 0)));

    tapPin(QStringLiteral("5555"));
    // Each step waits for its own dialog: the tips dialog is still the modal
    // one for a moment after the tap that closes it.
    WhenReady steps;
    steps.then([](QWidget* dlg) { return dlg->objectName() == QStringLiteral("formClockOutTips"); },
        [&](QWidget* dlg) {
            expectInFront(dlg, QStringLiteral("Report Tips"));
            // Back to the dialog's own loop at once: the clock-out, the
            // receipt and its message follow the tap before any window has
            // the input.
            tap(modal::child<QAbstractButton>(dlg, QStringLiteral("btnOK")));
        });
    steps.then([](QWidget* dlg) { return qobject_cast<QMessageBox*>(dlg) != nullptr; },
        [&](QWidget* dlg) {
            auto* box = static_cast<QMessageBox*>(dlg);
            EXPECT_EQ(box->text(),
                QStringLiteral(
                    "The print service (CUPS) cannot be reached, so nothing was printed on \"NoSuchQueue-cvn\""));
            ASSERT_TRUE(inFront(box)) << "the message never took the input";
            EXPECT_TRUE(stackedAbove(box, form.get())) << "the message is under the main screen";
            tap(box->button(QMessageBox::Ok));
        });
    // A message nobody could close would hold the test for ever.
    QTimer::singleShot(6 * kWaitMs, form.get(), [] {
        if (auto* stuck = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ADD_FAILURE() << "still open: " << stuck->metaObject()->className();
            stuck->reject();
        }
    });
    tap(form->sbOut);
    EXPECT_TRUE(waitFor([&] { return steps.done() && !QApplication::activeModalWidget(); }, 4 * kWaitMs))
        << "the message never got the tap";
    EXPECT_EQ(display(), QStringLiteral("Goodbye Sam"));
    EXPECT_EQ(openRows("104"), 0);
}

CVN_DB_TEST_SUITE(DesktopTest);

// What the X server shows in an area of the screen.
QImage shownIn(const QRect& area)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

QColor shownAt(const QPoint& at)
{
    return shownIn(QRect(at, QSize(1, 1))).pixelColor(0, 0);
}

// Employees log in by card, read through the card simulator.
class DesktopCardTest : public DesktopTest
{
protected:
    void prepareWorkstation() override
    {
        ASSERT_TRUE(config().writeWorkstationKey(kCardReaderWorkstationKey));
        CardService()->setControlFactory(std::make_unique<SimulatedCardControlFactory>(reader));
    }
    void TearDown() override
    {
        form.reset();
        delete CardService();
        DesktopTest::TearDown();
    }

    std::shared_ptr<CardSimulator> reader = std::make_shared<CardSimulator>();
};

// While the card is awaited, the main screen lies dimmed to three quarters
// of its brightness under the card dialog, with no compositor to blend
// windows: the backdrop stands above the main screen and below the dialog,
// and stays below it when a finger lands on the dimmed screen. The clock
// goes on under it.
TEST_P(DesktopCardTest, CardDialogStandsOverTheDimmedScreen)
{
    ASSERT_TRUE(form->btnEmployeeCard->isVisible());
    // A spot of the main screen's own ground, far from the dialog.
    const QPoint spot = form->mapToGlobal(QPoint(20, 20));
    const QColor before = shownAt(spot);
    ASSERT_GT(qGray(before.rgb()), 100) << "a spot too dark to show the dimming";
    const auto dimmed = [&before](const QColor& shown) {
        // 60 of 255 black over the screen.
        for (const auto& [was, is] : { std::pair { before.red(), shown.red() }, { before.green(), shown.green() },
                 { before.blue(), shown.blue() } }) {
            if (std::abs(was * (255 - 60) / 255 - is) > 3)
                return false;
        }
        return true;
    };

    WhenReady steps;
    steps.then([this] { return reader->isWaitingForCard(); },
        [&](QWidget* dlg) {
            ASSERT_EQ(dlg->objectName(), QStringLiteral("formProcessCard"));
            ASSERT_TRUE(inFront(dlg)) << "the card dialog never took the input";
            QWidget* backdrop = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() == u"formProcessCardBackdrop" && w->isVisible())
                    backdrop = w;
            }
            ASSERT_NE(backdrop, nullptr);
            ASSERT_FALSE(dlg->frameGeometry().contains(spot));
            EXPECT_TRUE(stackedAbove(backdrop, form.get())) << "the backdrop is under the main screen";
            EXPECT_TRUE(stackedAbove(dlg, backdrop)) << "the dialog is under the backdrop";
            QColor shown;
            EXPECT_TRUE(waitFor([&] { return dimmed(shown = shownAt(spot)); }))
                << "shown " << shown.name().toStdString() << " where the screen had " << before.name().toStdString();

            xdotool({ QStringLiteral("mousemove"), QString::number(spot.x()), QString::number(spot.y()),
                QStringLiteral("click"), QStringLiteral("1") });
            waitFor([] { return false; }, 300);
            EXPECT_TRUE(stackedAbove(dlg, backdrop)) << "a tap on the dimmed screen hid the dialog";
            EXPECT_EQ(windowUnder(dlg->mapToGlobal(dlg->rect().center())), frameOf(dlg->winId()));

            const QRect clockArea(form->labTime->mapToGlobal(QPoint(0, 0)), form->labTime->size());
            const QImage dimmedClock = shownIn(clockArea);
            const QString time = form->labTime->text();
            setServerTime(clock, db::naive(kMonday, QTime(16, 1)));
            form->timerTimeTimer();
            // A server answers the tick from a thread of its own.
            ASSERT_TRUE(waitFor([&] { return form->labTime->text() != time; })) << "the tick showed no new time";
            EXPECT_TRUE(waitFor([&] { return shownIn(clockArea) != dimmedClock; })) << "the clock stands still";
            reader->swipeCard(QStringLiteral(";1234567890123456=2512101?"));
        });
    tap(form->btnEmployeeCard);
    EXPECT_TRUE(waitFor([&] { return steps.done() && !QApplication::activeModalWidget(); }, 4 * kWaitMs));
    EXPECT_EQ(form->session().FPassword, QStringLiteral("1234567890123456"));
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->objectName() == u"formProcessCardBackdrop" && w->isVisible()) << "the backdrop stays";
    EXPECT_TRUE(waitFor([&] { return shownAt(spot) == before; })) << "the screen stays dimmed";
}

CVN_DB_TEST_SUITE(DesktopCardTest);

} // namespace
