#include "widgets/ModalDialog.h"
#include "support/ModalDriver.h"
#include "widgets/AppMessage.h"
#include "widgets/MessageSink.h"
#include "widgets/TimeClockApplication.h"
#include "widgets/TouchDialog.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace
{

// Code that answers a rejected dialog with another (a dialog that asks
// again) must fail the test, not hang it: each dialog left open after the
// driver's last action is rejected in turn.
TEST(ModalDriver, RejectsEachDialogLeftOpenAfterTheLastAction)
{
    testing::TestPartResultArray failures;
    QStringList hung;
    {
        testing::ScopedFakeTestPartResultReporter intercept(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        ModalDriver driver(50);
        driver.then([](QWidget*) {});
        for (const QString& name : { QStringLiteral("first"), QStringLiteral("asksAgain") }) {
            QDialog dialog;
            dialog.setObjectName(name);
            // Stands in for the hang: closes what the driver left open.
            QTimer::singleShot(5000, &dialog, [&] {
                hung << name;
                dialog.reject();
            });
            dialog.exec();
        }
    }
    EXPECT_TRUE(hung.isEmpty()) << hung.join(u' ').toStdString();
    ASSERT_EQ(failures.size(), 2);
    EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find("'first' still open"), std::string::npos);
    EXPECT_NE(std::string(failures.GetTestPartResult(1).message()).find("'asksAgain' still open"), std::string::npos);
}

TEST(ModalDialog, RunsReadsAndFreesTheDialogOnEveryWayOut)
{
    QWidget owner;
    owner.show();
    QPointer<QDialog> seen;
    {
        ModalDialog<QDialog> form(&owner);
        seen = form.get();
        ModalDriver driver;
        driver.then([&](QWidget* dlg) {
            EXPECT_EQ(dlg, seen.data());
            EXPECT_EQ(dlg->parentWidget(), &owner);
            static_cast<QDialog*>(dlg)->accept();
        });
        EXPECT_TRUE(form.exec());
        EXPECT_TRUE(driver.done());
        EXPECT_TRUE(form);
        EXPECT_EQ(form->result(), QDialog::Accepted);
    }
    EXPECT_TRUE(seen.isNull());

    // A show function that leaves before running the dialog frees it too.
    {
        ModalDialog<QDialog> form(&owner);
        seen = form.get();
    }
    EXPECT_TRUE(seen.isNull());
    EXPECT_EQ(owner.findChild<QDialog*>(), nullptr);
}

TEST(ModalDialog, OwnerFreedWhileTheDialogRunsEndsItsLife)
{
    QPointer<QWidget> owner = new QWidget;
    owner->show();
    ModalDialog<QDialog> form(owner.data());
    ModalDriver driver;
    driver.then([](QWidget* dlg) { delete dlg->parentWidget(); });
    EXPECT_FALSE(form.exec());
    EXPECT_TRUE(driver.done());
    EXPECT_TRUE(owner.isNull());
    EXPECT_FALSE(form);
    EXPECT_EQ(form.get(), nullptr);
    // Asking again runs nothing.
    EXPECT_FALSE(form.exec());
}

// The main screen fills the display and stays on top; what it opens must
// stand over it and take the input, even where the dialog's owner is a
// dialog that hid itself to let another one ask.
TEST(ModalDialog, StandsOverTheNearestShownWindowAboveTheScreenAndTakesTheInput)
{
    QWidget screen(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    screen.show();
    QWidget plain;
    plain.show();
    QDialog hiddenOnScreen(&screen);
    hiddenOnScreen.show();
    hiddenOnScreen.hide();

    const struct {
        const char* name;
        QWidget* owner;
        QWidget* over;
        bool onTop;
    } cases[] = {
        { "screen", &screen, &screen, true },
        { "dialog hidden over the screen", &hiddenOnScreen, &screen, true },
        { "plain window", &plain, &plain, false },
        { "no owner, nothing in front and no main form", nullptr, nullptr, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.owner)
            QApplication::setActiveWindow(nullptr);
        ModalDialog<QDialog> form(c.owner);
        EXPECT_EQ(windowShownOver(form.get()), c.over);
        ModalDriver driver;
        driver.then([&](QWidget* dlg) {
            ASSERT_NE(dlg->windowHandle(), nullptr);
            EXPECT_EQ(dlg->windowHandle()->transientParent(), c.over ? c.over->windowHandle() : nullptr);
            EXPECT_EQ(dlg->windowFlags().testFlag(Qt::WindowStaysOnTopHint), c.onTop);
            EXPECT_EQ(QApplication::activeWindow(), dlg);
            static_cast<QDialog*>(dlg)->accept();
        });
        EXPECT_TRUE(form.exec());
        EXPECT_TRUE(driver.done());
    }
}

// The standard messages run the same way, captioned with the program's title.
TEST(ModalDialog, StandardMessagesStandOverTheScreenUnderTheProgramsTitle)
{
    const auto restore = qScopeGuard([] { TimeClockApplication::setTitle(QString()); });
    TimeClockApplication::setTitle(QStringLiteral("Employee Time Clock"));
    QWidget screen(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    screen.show();
    QApplication::setActiveWindow(&screen);
    ModalDriver driver;
    driver.then([&](QWidget* box) {
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Employee Time Clock"));
        EXPECT_EQ(box->windowHandle()->transientParent(), screen.windowHandle());
        EXPECT_TRUE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        static_cast<QDialog*>(box)->done(QMessageBox::No);
    });
    EXPECT_EQ(DialogMessageSink().show(
                  MessageType::Confirmation, QStringLiteral("Go on?"), QMessageBox::Yes | QMessageBox::No),
        QMessageBox::No);
    EXPECT_TRUE(driver.done());
}

// Openbox puts minimise and maximise buttons on any title bar it draws,
// whatever a window asks, and minimising a dialog takes the main screen with
// it: every dialog runs without a title bar of the window manager's, whatever
// it asked for, and shows its caption and a border itself.
TEST(ModalDialog, EveryDialogRunsWithoutATitleBarAndShowsItsCaptionItself)
{
    const auto restore = qScopeGuard([] { TimeClockApplication::setTitle(QString()); });
    TimeClockApplication::setTitle(QStringLiteral("Employee Time Clock"));
    const struct {
        const char* caption;
        std::function<void()> run;
    } cases[] = {
        { "Employee Time Clock",
            [] {
                DialogMessageSink().show(MessageType::Warning, QStringLiteral("No server answered."), QMessageBox::Ok);
            } },
        { "Asks For Every Button",
            [] {
                ModalDialog<QDialog> dialog(nullptr,
                    Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                        | Qt::WindowCloseButtonHint);
                dialog->setWindowTitle(QStringLiteral("Asks For Every Button"));
                dialog->resize(300, 200);
                dialog.exec();
            } },
        { "Enter PIN",
            [] {
                ModalDialog<TouchDialog> dialog(nullptr);
                dialog->setWindowTitle(QStringLiteral("Enter PIN"));
                dialog->resize(300, 200);
                dialog.exec();
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        ModalDriver driver;
        driver.then([&](QWidget* dlg) {
            const auto close = qScopeGuard([dlg] { static_cast<QDialog*>(dlg)->reject(); });
            const Qt::WindowFlags flags = dlg->windowFlags();
            EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
            for (const Qt::WindowType hint : { Qt::WindowTitleHint, Qt::WindowSystemMenuHint,
                     Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint })
                EXPECT_FALSE(flags.testFlag(hint)) << std::hex << int(hint);
            auto* strip = dlg->findChild<QLabel*>(QStringLiteral("labCaptionStrip"));
            ASSERT_NE(strip, nullptr);
            EXPECT_TRUE(strip->isVisible());
            EXPECT_EQ(strip->text(), QString::fromUtf8(c.caption));
            EXPECT_EQ(dlg->childAt(strip->geometry().center()), strip) << "covered";
            const QImage image = dlg->grab().toImage();
            for (const QPoint at : { QPoint(0, dlg->height() / 2), QPoint(dlg->width() - 1, dlg->height() / 2),
                     QPoint(dlg->width() / 2, dlg->height() - 1) })
                EXPECT_EQ(image.pixelColor(at), QColor(0xc0, 0xc0, 0xc0)) << at.x() << "," << at.y();
        });
        c.run();
        EXPECT_TRUE(driver.done());
    }
}

// Between one window and the next (a dialog has just closed, the window
// manager has not yet given the input back) no window is active: a message
// or a dialog without an owner then stands over the main form, never under it.
TEST(ModalDialog, WithoutAnOwnerOrAnActiveWindowStandsOverTheMainForm)
{
    QWidget screen(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    screen.show();
    setAppMainForm(&screen);
    const auto forget = qScopeGuard([] { setAppMainForm(nullptr); });

    const auto expectOverScreen = [&](QWidget* dlg) {
        EXPECT_EQ(dlg->parentWidget(), &screen);
        ASSERT_NE(dlg->windowHandle(), nullptr);
        EXPECT_EQ(dlg->windowHandle()->transientParent(), screen.windowHandle());
        EXPECT_TRUE(dlg->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    };
    ModalDriver driver;
    driver.then([&](QWidget* box) {
        expectOverScreen(box);
        static_cast<QDialog*>(box)->done(QMessageBox::Ok);
    });
    driver.then([&](QWidget* dlg) {
        expectOverScreen(dlg);
        static_cast<QDialog*>(dlg)->accept();
    });

    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    DialogMessageSink().show(MessageType::Error, QStringLiteral("Nothing was printed"), QMessageBox::Ok);
    QApplication::setActiveWindow(nullptr);
    ModalDialog<TouchDialog> form(nullptr);
    EXPECT_TRUE(form.exec());
    EXPECT_TRUE(driver.done());
}

} // namespace
