// The time clock on a real X server under openbox (run-under-openbox.sh starts
// both). Taps go through the X server to whatever window is on top where they
// land, as a finger's would on the touch screen: a dialog left behind the
// full-screen main window never sees them.

#include "data/CVNCommon.h"
#include "dbsetup/DemoData.h"
#include "support/ConfigFolder.h"
#include "support/DataModuleTest.h"
#include "support/Fakes.h"
#include "support/ModalDriver.h"
#include "timeclock/mainTimeClock.h"
#include "widgets/SmoothButton.h"
#include "widgets/TimeClockApplication.h"
#include "widgets/dcTouchButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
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

// A finger on the screen at the middle of widget, wherever Qt believes it is.
void tap(QWidget* widget)
{
    ASSERT_NE(widget, nullptr);
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    xdotool({ QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
        QStringLiteral("1") });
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
}

class DesktopTest : public DataModuleTest
{
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run through run-under-openbox.sh";
        m_config.emplace();
        TimeClockApplication::setProgramNames();
        loadDemoData(data(), system(), kMonday);
        setServerTime(clock, db::naive(kMonday, QTime(16, 0)));

        // Shown as the program shows it.
        form = std::make_unique<TformTimeClockMain>(dm());
        form->setGeometry(form->screen()->availableGeometry());
        form->showMaximized();
        ASSERT_TRUE(inFront(form.get())) << "the main screen never took the input";
        EXPECT_EQ(captionOf(form.get()), QStringLiteral("Employee Time Clock"));
    }
    void TearDown() override
    {
        form.reset();
        m_config.reset();
        QApplication::setApplicationName(m_name);
        TimeClockApplication::setTitle(QString());
        for (const auto& shown : messages.shown)
            ADD_FAILURE() << "message shown: " << shown.second.toStdString();
        DataModuleTest::TearDown();
    }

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
    std::optional<ConfigFolder> m_config;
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

CVN_DB_TEST_SUITE(DesktopTest);

} // namespace
