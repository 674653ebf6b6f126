// The time clock on a real X server under openbox (run-under-openbox.sh starts
// both). Taps go through the X server to whatever window is on top where they
// land, as a finger's would on the touch screen: a dialog left behind the
// full-screen main window never sees them.

#include "cardcontrols/CardSimulator.h"
#include "cards/CardServices.h"
#include "data/BigMessage.h"
#include "data/CVNCommon.h"
#include "data/CVNOrderCommon.h"
#include "dbsetup/DemoData.h"
#include "reports/ReportCore.h"
#include "reports/ReportPassword.h"
#include "support/DataModuleTest.h"
#include "support/EnvironmentOverride.h"
#include "support/Fakes.h"
#include "support/LinkCuttingProxy.h"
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
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QTcpServer>
#include <QTimer>
#include <QWindow>
#include <algorithm>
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

// Whether the window manager shows window: neither iconified nor hidden, and
// mapped where Qt sees it.
bool shownByWindowManager(const QWidget* window)
{
    // "WM_STATE(WM_STATE):\n\t\twindow state: Normal\n..." and
    // "_NET_WM_STATE(ATOM) = _NET_WM_STATE_HIDDEN, ..."
    const QString state = run(QStringLiteral("xprop"),
        { QStringLiteral("-id"), QString::number(window->winId()), QStringLiteral("WM_STATE"),
            QStringLiteral("_NET_WM_STATE") });
    return state.contains(QStringLiteral("window state: Normal"))
        && !state.contains(QStringLiteral("_NET_WM_STATE_HIDDEN")) && !window->isMinimized() && window->windowHandle()
        && window->windowHandle()->isExposed();
}

// The buttons openbox shows on window's title bar, left to right: the square
// windows it has mapped in the window's frame above the window.
QList<QRect> titleBarButtons(const QWidget* window)
{
    // "     0x2002cd (has no name): ()  12x12+411+3  +684+286"
    static const QRegularExpression line(
        QStringLiteral(R"(^\s+(0x[0-9a-f]+) .*\s(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+(-?\d+)\+(-?\d+)\s*$)"));
    const int top = window->mapToGlobal(QPoint(0, 0)).y();
    QList<QRect> buttons;
    const QString tree = run(QStringLiteral("xwininfo"),
        { QStringLiteral("-tree"), QStringLiteral("-id"), QString::number(frameOf(window->winId())) });
    for (const QString& text : tree.split(u'\n')) {
        const QRegularExpressionMatch m = line.match(text);
        if (!m.hasMatch())
            continue;
        const QRect at(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (at.width() != at.height() || at.width() < 8 || at.bottom() >= top)
            continue;
        const QString info
            = run(QStringLiteral("xwininfo"), { QStringLiteral("-id"), m.captured(1) }, OnFailure::Empty);
        if (info.contains(QStringLiteral("Map State: IsViewable")))
            buttons << at;
    }
    std::sort(buttons.begin(), buttons.end(), [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
    return buttons;
}

// Where openbox draws the minimise button on a dialog's title bar, from the
// top right corner of the dialog's own area: measured on a dialog of the
// test's own with the title bar a standard message box asks for, and proved
// there by a tap that minimises it. Null when openbox draws none there.
std::optional<QPoint> measureMinimiseButton()
{
    QDialog probe(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    probe.setWindowTitle(QStringLiteral("Probe"));
    probe.setGeometry(200, 200, 400, 120);
    probe.show();
    if (!inFront(&probe) || !hasTitleBar(&probe)) {
        ADD_FAILURE() << "openbox put no title bar on a titled dialog";
        return std::nullopt;
    }
    // Openbox's default layout puts the window's icon at the left end of the
    // title bar, the caption beside it, then the buttons to minimise,
    // maximise and close at the right end: minimise is the third from the
    // right.
    const QList<QRect> buttons = titleBarButtons(&probe);
    if (buttons.size() < 4) {
        ADD_FAILURE() << "openbox drew " << buttons.size() << " buttons on a titled dialog";
        return std::nullopt;
    }
    const QPoint button = buttons[buttons.size() - 3].center();
    const QPoint corner = probe.mapToGlobal(probe.rect().topRight());
    xdotool({ QStringLiteral("mousemove"), QString::number(button.x()), QString::number(button.y()),
        QStringLiteral("click"), QStringLiteral("1") });
    if (!waitFor([&] { return !shownByWindowManager(&probe); })) {
        ADD_FAILURE() << "a tap at " << button.x() << "," << button.y() << " did not minimise a titled dialog";
        return std::nullopt;
    }
    return button - corner;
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

// The dialogs over the main screen meet taps where openbox would draw its
// minimise button. Where that is is measured before the main screen shows,
// which would cover the dialog measured on.
class DesktopTapTest : public DesktopTest
{
protected:
    void SetUp() override
    {
        static const std::optional<QPoint> measured = measureMinimiseButton();
        ASSERT_TRUE(measured.has_value());
        minimise = *measured;
        DesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The real message box, as the program shows it.
        setAppMessages(nullptr);
    }
    void TearDown() override
    {
        setAppMessages(&messages);
        DesktopTest::TearDown();
    }

    // No minimise button on dialog: openbox draws no title bar on it (where
    // it would put one, whatever the dialog asks), the dialog shows its
    // caption itself, and a tap where the button would be hides nothing.
    void expectNoMinimise(QWidget* dialog, const QString& caption)
    {
        ASSERT_TRUE(inFront(dialog)) << caption.toStdString() << " never took the input";
        EXPECT_EQ(captionOf(dialog), caption);
        EXPECT_FALSE(hasTitleBar(dialog)) << caption.toStdString() << " has a title bar";
        EXPECT_EQ(titleBarButtons(dialog).size(), 0);

        // Where the screen shows it: the window manager may place it after it took the input.
        EXPECT_TRUE(waitFor(
            [&] { return windowUnder(dialog->mapToGlobal(dialog->rect().center())) == frameOf(dialog->winId()); }));
        const QPoint at = dialog->mapToGlobal(dialog->rect().topRight()) + minimise;
        xdotool({ QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
            QStringLiteral("click"), QStringLiteral("1") });
        QWidget* main = form.get();
        EXPECT_FALSE(waitFor([&] { return !shownByWindowManager(main) || !shownByWindowManager(dialog); }, 1000))
            << "a tap at " << at.x() << "," << at.y() << " on " << caption.toStdString() << " hid "
            << (shownByWindowManager(main) ? "the dialog" : "the main screen");
        // Back for the next, as a keyboard would bring it.
        if (!shownByWindowManager(main))
            xdotool({ QStringLiteral("windowactivate"), QString::number(main->winId()) });

        auto* strip = dialog->findChild<QLabel*>(QStringLiteral("labCaptionStrip"));
        ASSERT_NE(strip, nullptr) << caption.toStdString() << " shows no caption";
        EXPECT_TRUE(strip->isVisible());
        EXPECT_EQ(strip->text(), caption);
    }

    QPoint minimise;
};

// A message box and a dialog of each kind the program shows (the suite's
// report library among them), each over the main screen.
TEST_P(DesktopTapTest, NoDialogOffersToMinimise)
{
    const std::unique_ptr<TformReportCore> reports(CreateReportCore({ system(), data() }, form.get()));
    DbQuery first(system(), QStringLiteral("SELECT MIN(\"Number\") FROM \"ReportItem\""));
    first.exec();
    ASSERT_TRUE(first.next());
    const int report = int(first.integer(0));
    first.finish();
    ASSERT_GT(report, 0);
    const struct {
        const char* caption;
        std::function<void()> show;
    } cases[] = {
        { "Employee Time Clock",
            [] {
                appMessages().show(MessageType::Confirmation, QStringLiteral("Connect to the usual server?"),
                    QMessageBox::Yes | QMessageBox::No);
            } },
        { "Error!", [] { ShowBigMessage(nullptr, QStringLiteral("Saved"), 0); } },
        { "Enter Report Password", [] { AskReportPassword(nullptr, QStringLiteral("X")); } },
        { "Export Template Report to File", [&] { reports->ExportReports(report, {}); } },
        { "Report Designer", [&] { reports->designReport(report); } },
    };
    for (const auto& c : cases) {
        const QString caption = QString::fromUtf8(c.caption);
        SCOPED_TRACE(c.caption);
        ModalDriver driver(3 * kWaitMs);
        driver.then([&](QWidget* dlg) {
            const auto close = qScopeGuard([dlg] { static_cast<QDialog*>(dlg)->reject(); });
            expectNoMinimise(dlg, caption);
        });
        c.show();
        EXPECT_TRUE(driver.done());
        EXPECT_TRUE(inFront(form.get())) << "the main screen never took the input back";
    }
}

CVN_DB_TEST_SUITE(DesktopTapTest);

// The screen's data connection runs through a relay that stops the server,
// with limits short enough for a test.
class DesktopLinkTest : public DesktopTapTest
{
protected:
    void SetUp() override
    {
        DesktopTapTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        proxy = std::make_unique<LinkCuttingProxy>(server().host, quint16(server().port));
        ASSERT_NE(proxy->port(), 0);
        const DbServer impatient = withShortLimits(server());
        proxy->open(impatient, remoteName(QStringLiteral("data")), DbConnection::Data);
    }

    std::unique_ptr<LinkCuttingProxy> proxy;
};

// The clock's tick finds the server stopped while nobody is at the screen:
// its message cannot be minimised, so the screen is there for the tap that
// closes it.
TEST_P(DesktopLinkTest, TheTicksLostServerMessageCannotBeMinimised)
{
    WhenReady steps;
    steps.then([](QWidget* dlg) { return qobject_cast<QMessageBox*>(dlg) != nullptr; },
        [&](QWidget* dlg) {
            auto* box = static_cast<QMessageBox*>(dlg);
            EXPECT_EQ(box->text(), QStringLiteral("The database server cannot be reached. Try again in a moment."));
            expectNoMinimise(box, QStringLiteral("Employee Time Clock"));
            tap(box->button(QMessageBox::Ok));
        });
    QTimer::singleShot(8 * kWaitMs, form.get(), [] {
        if (auto* stuck = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ADD_FAILURE() << "still open: " << stuck->metaObject()->className();
            stuck->reject();
        }
    });
    proxy->freeze();
    form->timerTimeTimer();
    EXPECT_TRUE(waitFor([&] { return steps.done() && !QApplication::activeModalWidget(); }, 6 * kWaitMs))
        << "the message never came or never got the tap";
    EXPECT_TRUE(inFront(form.get())) << "the main screen never took the input back";
    proxy->thaw();
}

INSTANTIATE_TEST_SUITE_P(Engines, DesktopLinkTest, ::testing::Values(DbEngine::Postgres),
    [](const ::testing::TestParamInfo<DbEngine>& info) { return engineName(info.param).toStdString(); });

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
