// The guard every test case runs in: whatever process-wide setting a case
// changes is back as it was when the case ends.

#include "support/ProcessStateGuard.h"
#include "cards/ECardReader.h"
#include "data/CVNColors.h"
#include "data/CVNOrderCommon.h"
#include "data/FindServer.h"
#include "data/InternationalFormats.h"
#include "db/Clock.h"
#include "db/Sleeper.h"
#include "db/WorkstationClock.h"
#include "format/FormatSettings.h"
#include "os/FingerprintCapture.h"
#include "os/SimulatedFingerprintReader.h"
#include "widgets/Beeper.h"
#include "widgets/ErrorHook.h"
#include "widgets/IdleSource.h"
#include "widgets/MessageSink.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <time.h>

namespace
{

// One process-wide setting: how to read it as text and how a test would change it.
struct Setting {
    const char* name;
    std::function<QString()> read;
    std::function<void()> change;
};

QString address(const void* p)
{
    return QString::number(quintptr(p), 16);
}

// A reader with a device attached: a capture on it starts.
SimulatedFingerprintReader& attachedReader()
{
    static SimulatedFingerprintReader reader;
    if (!reader.isAttached())
        reader.attach();
    return reader;
}

QTemporaryDir& elsewhere()
{
    static QTemporaryDir dir;
    return dir;
}

// Stand-ins that, unlike the fakes, do not install themselves, so the test
// decides when each goes in.
class StoppedClock final : public Clock
{
public:
    QDateTime now() const override { return {}; }
    void setTo(const QDateTime&) override { }
};
class SilentBeeper final : public Beeper
{
public:
    void beep() override { }
};
class Awake final : public Sleeper
{
public:
    void sleep(std::chrono::milliseconds) override { }
};
class BusyUser final : public IdleSource
{
public:
    int idleSeconds() override { return 0; }
};
class AnsweringOk final : public MessageSink
{
public:
    QMessageBox::StandardButton show(MessageType, const QString&, QMessageBox::StandardButtons) override
    {
        return QMessageBox::Ok;
    }
};

// Each change leaves its stand-in installed, as a case that fails before its
// own clean-up would.
std::vector<Setting> settings()
{
    static StoppedClock clock;
    static SilentBeeper beeper;
    static Awake sleeper;
    static BusyUser idle;
    static AnsweringOk messages;
    return {
        { "format settings", [] { return formatSettings().shortDateFormat + formatSettings().currencyString; },
            [] {
                initFormatSettings(QLocale(QStringLiteral("de_DE")));
                formatSettings().shortDateFormat = QStringLiteral("yy.m.d");
            } },
        { "display formats", [] { return ClockDateFormat + u'|' + QString::number(RegionIndex); },
            [] {
                ClockDateFormat = QStringLiteral("changed");
                RegionIndex = 77;
            } },
        { "status colours", [] { return QString::number(PastDueColor); }, [] { PastDueColor = 0x123456; } },
        { "workstation settings", [] { return WorkstationSettings.ReceiptPrinter; },
            [] { WorkstationSettings.ReceiptPrinter = QStringLiteral("/tmp/elsewhere.pdf"); } },
        { "card reader", [] { return EmployeeCardNumber + QString::number(UseEmployeeCardReader); },
            [] {
                EmployeeCardNumber = QStringLiteral("4242");
                UseEmployeeCardReader = !UseEmployeeCardReader;
            } },
        { "discovery network",
            [] { return QString::number(discoveryNetwork().queryPort) + u'|' + DiscoveryLocalAddress; },
            [] {
                DiscoveryNetwork network;
                network.queryPort = 1;
                setDiscoveryNetwork(network);
                DiscoveryLocalAddress = QStringLiteral("127.0.0.9");
            } },
        { "environment",
            [] {
                return qEnvironmentVariable("XDG_CONFIG_HOME") + u'|' + qEnvironmentVariable("CVN_DB_ENGINE", "unset")
                    + u'|' + qEnvironmentVariable("CVN_GUARD_PRESENT", "unset");
            },
            [] {
                qputenv("XDG_CONFIG_HOME", QFile::encodeName(elsewhere().path()));
                qputenv("CVN_DB_ENGINE", "sqlite");
                qunsetenv("CVN_GUARD_PRESENT");
            } },
        { "local time zone",
            [] {
                const QDateTime midsummer(QDate(2025, 7, 1), QTime(12, 0), Qt::UTC);
                return QString::number(midsummer.toLocalTime().offsetFromUtc());
            },
            [] {
                qputenv("TZ", "Pacific/Chatham");
                tzset();
            } },
        { "current folder", [] { return QDir::currentPath(); }, [] { QDir::setCurrent(elsewhere().path()); } },
        { "clock", [] { return address(&appClock()); }, [] { setAppClock(&clock); } },
        { "beeper", [] { return address(&appBeeper()); }, [] { setAppBeeper(&beeper); } },
        { "sleeper", [] { return address(&appSleeper()); }, [] { setAppSleeper(&sleeper); } },
        { "idle source", [] { return address(&appIdleSource()); }, [] { setAppIdleSource(&idle); } },
        { "message sink", [] { return address(&appMessages()); }, [] { setAppMessages(&messages); } },
        { "error handler", [] { return QString::number(bool(unhandledErrorHandler())); },
            [] { setUnhandledErrorHandler([](const std::exception&) {}); } },
        { "fingerprint reader", [] { return QString::number(FingerprintCapture({}).StartCapture()); },
            [] { setAppFingerprintReader(&attachedReader()); } },
    };
}

QStringList readAll(const std::vector<Setting>& all)
{
    QStringList values;
    for (const Setting& s : all)
        values << s.read();
    return values;
}

TEST(ProcessStateGuardTest, EverySettingChangedUnderTheGuardIsBackAfterIt)
{
    ASSERT_TRUE(elsewhere().isValid());
    qputenv("CVN_GUARD_PRESENT", "yes");
    const std::vector<Setting> all = settings();
    const QStringList before = readAll(all);
    {
        ProcessStateGuard guard;
        for (const Setting& s : all)
            s.change();
        const QStringList changed = readAll(all);
        for (std::size_t i = 0; i < all.size(); ++i)
            EXPECT_NE(changed[i], before[i]) << all[i].name << " did not change";
    }
    const QStringList after = readAll(all);
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(after[i], before[i]) << all[i].name;
    // The workstation clock is back as no setting at all, not as a fake.
    EXPECT_EQ(&appClock(), &workstationClock());
}

TEST(ProcessStateGuardTest, ListenerRestoresWhatTheCaseChanged)
{
    const std::vector<Setting> all = settings();
    const QStringList before = readAll(all);
    ProcessStateListener listener;
    const ::testing::TestInfo& info = *::testing::UnitTest::GetInstance()->current_test_info();
    listener.OnTestStart(info);
    for (const Setting& s : all)
        s.change();
    listener.OnTestEnd(info);
    const QStringList after = readAll(all);
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(after[i], before[i]) << all[i].name;
}

TEST(ProcessStateGuardTest, EveryCaseRunsInsideAGuard)
{
    EXPECT_GE(ProcessStateGuard::liveCount(), 1);
}

} // namespace
