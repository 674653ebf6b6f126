#pragma once

// The main screen's fixtures, shared by the tests of its parts.

#include "cardcontrols/CardSimulator.h"
#include "cards/CardServices.h"
#include "cards/ECardReader.h"
#include "data/BigMessage.h"
#include "data/CVNCommon.h"
#include "data/CVNOrderCommon.h"
#include "data/InternationalFormats.h"
#include "db/ServerTimeReader.h"
#include "dbsetup/DemoData.h"
#include "dbsetup/Schema.h"
#include "format/DateTimeFormat.h"
#include "format/FormatSettings.h"
#include "format/Windows1252.h"
#include "os/SimulatedFingerprintReader.h"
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
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

inline QString markerPath()
{
    return GetAppDataFolder() + QStringLiteral("/TimeClockStartUp.txt");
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

class MainScreenTest : public WorkstationTest
{
protected:
    void SetUp() override
    {
        WorkstationTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        clock.set(db::naive(QDate(2025, 3, 3), QTime(9, 5, 7, 42)));
    }
    void TearDown() override
    {
        form.reset();
        WorkstationTest::TearDown();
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
    // The clock's tick, and the server's answer to it where the server keeps
    // a clock of its own (SQLite's is the workstation's).
    void tickAndAwaitTheServer()
    {
        form->timerTimeTimer();
        if (engine() == DbEngine::Sqlite)
            return;
        const auto* reader = form->findChild<ServerTimeReader*>();
        ASSERT_NE(reader, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([reader] { return !reader->isReading(); }, 30000)) << "no answer to the tick";
    }

    FakeClock clock;
    FakeBeeper beeper;
    FakeMessages messages;
    FakeIdle idle;
    std::unique_ptr<TformTimeClockMain> form;
};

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

    // Tom's demo shift on Monday: in at 15:50 through the shown screen ...
    void clockTomIn()
    {
        setServerTime(clock, db::naive(kMonday, QTime(15, 50)));
        createShown();
        typePin("3333");
        modal::click(form->sbIn);
        EXPECT_EQ(display(), QStringLiteral("Hello Tom"));
    }
    // ... and out at 23:00, leaving the tips dialog with Done.
    void clockTomOutWithoutTips()
    {
        setServerTime(clock, db::naive(kMonday, QTime(23, 0)));
        typePin("3333");
        ModalDriver driver;
        driver.then([](QWidget* dlg) {
            ASSERT_EQ(dlg->objectName(), QStringLiteral("formClockOutTips"));
            modal::click(modal::child<QAbstractButton>(dlg, QStringLiteral("btnOK")));
        });
        modal::click(form->sbOut);
        EXPECT_TRUE(driver.done());
    }

    static inline const QDate kMonday { 2025, 3, 3 };

private:
    QTemporaryDir m_out;
};
