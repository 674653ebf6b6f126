/*
 * Tests the application services singleton, which exists only through ApplicationServices(): the
 * accessor creates it on demand and returns the same object until it is deleted. The object routes
 * calls to registered centres by case-insensitive name, and ignores its label, status bar and
 * action callback while they are unset or destroyed. It also keeps plain properties and works out
 * the current business day from program options and the server clock. Fixtures delete the
 * singleton first, so each case starts from a new object. The business-day cases run once per
 * database engine, with the server time set through a fake clock.
 */
#include "data/dcApplicationService.h"
#include "format/NumberText.h"
#include "support/DataModuleTest.h"
#include "support/Fakes.h"

#include <QAction>
#include <QLabel>
#include <QStatusBar>
#include <functional>
#include <memory>
#include <optional>

namespace
{

// Runs the action and expects a runtime_error with exactly this message. No throw records a
// failure; an exception of any other type propagates out of the test.
void expectRaises(const std::function<void()>& action, const char* message)
{
    try {
        action();
        ADD_FAILURE() << "no error raised";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), message);
    }
}

TEST(ApplicationServicesSingletonTest, ConstructedOnlyThroughItsAccessor)
{
    delete ApplicationServices(); // whatever an earlier test left
    // Direct construction while no instance exists raises the message that points to the accessor.
    expectRaises(
        [] { TdcApplicationServices direct; }, "Call the ApplicationServices function to reference this class.");

    TdcApplicationServices* services = ApplicationServices();
    ASSERT_NE(services, nullptr);
    EXPECT_EQ(ApplicationServices(), services);
    // The free accessor and the static member return the same pointer.
    EXPECT_EQ(TdcApplicationServices::ApplicationServices(), services);

    // A second object while one exists raises "already initialized", and the accessor still
    // returns the first one.
    expectRaises([] { TdcApplicationServices second; }, "TdcApplicationServices class already initialized.");
    EXPECT_EQ(ApplicationServices(), services);

    delete services;
    TdcApplicationServices* next = ApplicationServices();
    ASSERT_NE(next, nullptr);
    // The accessor made a new instance after the delete, so direct construction now fails with
    // "already initialized" rather than the accessor message.
    expectRaises([] { TdcApplicationServices direct; }, "TdcApplicationServices class already initialized.");
}

// A centre that writes each call it receives into a shared log.
class RecordingCenter final : public ICustomCenterPlugin
{
public:
    // The log is held by reference, so it must outlive every centre that writes to it.
    RecordingCenter(QString name, QStringList& log) : m_name(std::move(name)), m_log(log) { }
    QString GetCenterName() override { return m_name; }
    void SetCenterVisible(bool boValue) override
    {
        m_log << m_name + (boValue ? QStringLiteral(" shown") : QStringLiteral(" hidden"));
    }
    void ActivateCenter(TdcApplicationServices* aServices) override
    {
        // Writes " activated" only when handed the current singleton; any other pointer shows as "
        // ?".
        m_log << m_name + (aServices == ApplicationServices() ? QStringLiteral(" activated") : QStringLiteral(" ?"));
    }
    void FindInCenter(const QString& sFindValue, const QString& sFindField) override
    {
        m_log << m_name + QStringLiteral(" find ") + sFindValue + QStringLiteral(" in ") + sFindField;
    }

private:
    QString m_name;
    QStringList& m_log;
};

// Every case starts from a fresh services object with no centres.
class CenterListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Deleting first drops whatever an earlier test left, so each case gets a new, empty
        // centre list.
        delete ApplicationServices();
        services = ApplicationServices();
    }
    void TearDown() override { delete ApplicationServices(); }

    TdcApplicationServices* services = nullptr;
    QStringList log;
};

// GoToCenter skips the null entry, and "ORDERS" reaches "Orders" and stops, so "orders" is never
// called. The find comes before the activation. A name that is unknown, only a prefix, or empty
// reaches no centre.
TEST_F(CenterListTest, NamesMatchRegardlessOfCaseAndOnlyTheFirstMatchIsReached)
{
    RecordingCenter orders(QStringLiteral("Orders"), log);
    RecordingCenter ordersAgain(QStringLiteral("orders"), log);
    RecordingCenter menu(QStringLiteral("Menu"), log);
    // An empty entry is no centre and is passed over.
    services->AddAppCenter(nullptr);
    services->AddAppCenter(&orders);
    services->AddAppCenter(&ordersAgain);
    services->AddAppCenter(&menu);

    services->GoToCenter(QStringLiteral("ORDERS"), QStringLiteral("42"), QStringLiteral("Number"));
    EXPECT_EQ(log, (QStringList { QStringLiteral("Orders find 42 in Number"), QStringLiteral("Orders activated") }));

    log.clear();
    services->CenterVisible(QStringLiteral("menu"), false);
    services->CenterVisible(QStringLiteral("oRdErS"), true);
    EXPECT_EQ(log, (QStringList { QStringLiteral("Menu hidden"), QStringLiteral("Orders shown") }));

    log.clear();
    services->GoToCenter(QStringLiteral("Kitchen"), QStringLiteral("1"), QStringLiteral("Number"));
    // "Order" is a prefix of "Orders" and reaches nothing, so a name must match the whole name.
    services->CenterVisible(QStringLiteral("Order"), true);
    services->GoToCenter(QString(), QStringLiteral("1"), QStringLiteral("Number"));
    EXPECT_TRUE(log.isEmpty()) << log.join(u'|').toStdString();
}

// A centre destroyed after it was added gets no more calls. "Menu" was added first and would have
// matched "MENU", yet only "menu" answers once "Menu" leaves its scope.
TEST_F(CenterListTest, DestroyedCenterLeavesTheList)
{
    RecordingCenter lasting(QStringLiteral("menu"), log);
    {
        RecordingCenter gone(QStringLiteral("Menu"), log);
        services->AddAppCenter(&gone);
        services->AddAppCenter(&lasting);
    }
    services->GoToCenter(QStringLiteral("MENU"), QStringLiteral("7"), QStringLiteral("Code"));
    services->CenterVisible(QStringLiteral("Menu"), false);
    EXPECT_EQ(log,
        (QStringList {
            QStringLiteral("menu find 7 in Code"), QStringLiteral("menu activated"), QStringLiteral("menu hidden") }));
}

// Before a label or status bar is set, the caption reads empty and writes go nowhere. Once set,
// the caption is read live from the label. The callback receives each action list as given, the
// empty list included. Destroyed widgets count as unset again.
TEST_F(CenterListTest, LabelStatusBarAndCallbackDoNothingUntilSetAndAfterTheyAreGone)
{
    services->setCenterCaption(QStringLiteral("Orders"));
    EXPECT_EQ(services->CenterCaption(), QString());
    services->setStatusBarText(QStringLiteral("Ready"));
    services->SetCenterActions({});

    auto label = std::make_unique<QLabel>(QStringLiteral("Start"));
    auto bar = std::make_unique<QStatusBar>();
    services->SetCenterLabel(label.get());
    services->SetStatusBar(bar.get());
    EXPECT_EQ(services->CenterCaption(), QStringLiteral("Start"));
    services->setCenterCaption(QStringLiteral("Orders"));
    EXPECT_EQ(label->text(), QStringLiteral("Orders"));
    label->setText(QStringLiteral("Menu"));
    // The caption is read from the label on each call, so text set on the label directly shows
    // through.
    EXPECT_EQ(services->CenterCaption(), QStringLiteral("Menu"));
    services->setStatusBarText(QStringLiteral("2 orders open"));
    EXPECT_EQ(bar->currentMessage(), QStringLiteral("2 orders open"));

    QAction print(QStringLiteral("Print"));
    QAction find(QStringLiteral("Find"));
    QList<QList<QAction*>> received;
    services->SetActionListProc([&](const QList<QAction*>& actions) { received << actions; });
    services->SetCenterActions({ &print, &find });
    services->SetCenterActions({});
    EXPECT_EQ(received, (QList<QList<QAction*>> { { &print, &find }, {} }));

    // Gone: counted as not set, never reached.
    label.reset();
    bar.reset();
    EXPECT_EQ(services->CenterCaption(), QString());
    services->setCenterCaption(QStringLiteral("Orders"));
    services->setStatusBarText(QStringLiteral("Ready"));
    // An empty callback replaces the old one, so the next SetCenterActions adds nothing to
    // received.
    services->SetActionListProc({});
    services->SetCenterActions({ &print });
    EXPECT_EQ(received.size(), 2);
}

// Properties start as false, empty or null. Each value written is read back unchanged, and the
// connections are compared by pointer.
TEST_F(CenterListTest, PropertiesKeepWhatIsWritten)
{
    EXPECT_FALSE(services->CVNInstalled());
    EXPECT_EQ(services->DataPath(), QString());
    EXPECT_EQ(services->UserRegistryPath(), QString());
    EXPECT_EQ(services->DataConnection(), nullptr);
    EXPECT_EQ(services->SystemDataConnection(), nullptr);

    Database data(QStringLiteral("services-data"));
    Database system(QStringLiteral("services-system"));
    services->setCVNInstalled(true);
    // Kept, where the suite's writer dropped the value and always read empty.
    services->setDataPath(QStringLiteral("/srv/cvn/data"));
    services->setUserRegistryPath(QStringLiteral("\\software\\Corvane\\CVN"));
    services->setDataConnection(&data);
    services->setSystemDataConnection(&system);

    EXPECT_TRUE(services->CVNInstalled());
    EXPECT_EQ(services->DataPath(), QStringLiteral("/srv/cvn/data"));
    EXPECT_EQ(services->UserRegistryPath(), QStringLiteral("\\software\\Corvane\\CVN"));
    EXPECT_EQ(services->DataConnection(), &data);
    EXPECT_EQ(services->SystemDataConnection(), &system);
}

// Option texts as the suite stores them.
const char* const kYesterday = "45718"; // 2 March 2025
const char* const kToday = "45719"; // 3 March 2025
const char* const kTomorrow = "45720";
const char* const kWeeksAgo = "45698"; // 10 February 2025
// The cases treat this text as 4:00: a time of 3:59:59.999 counts as before closing and 4:00
// counts as at it.
const char* const kFourAm = "0.166666666666667";
// The same day as kToday, as a date for comparing results.
const QDate kTodayDate(2025, 3, 3);

// The fake clock starts at 9:00 on kTodayDate, and setServerTime moves it. put leaves out null
// values so a case can have no row for an option. storedDay reads the stored business-day row.
class BusinessDayTest : public DataModuleTest
{
protected:
    FakeClock clock { db::naive(kTodayDate, QTime(9, 0)) };

    void setServerTime(const QDateTime& t) { DataModuleTest::setServerTime(clock, t); }
    void put(const char* key, const char* value)
    {
        if (value)
            putOption(QString::fromUtf8(key), QString::fromUtf8(value));
    }
    std::optional<QString> storedDay()
    {
        const QVariant v = scalar(QStringLiteral("SELECT \"Value\" FROM \"ProgramOptions\" WHERE \"Property\" = ?"),
            { QStringLiteral("Current Business Day") });
        // An invalid variant means the row is missing, which differs from a row holding empty
        // text.
        return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
    }
};

// With auto close on, "T" or "t", a stored earlier day holds until closing time; at or after it,
// or when the stored day is missing or "0", today is returned and stored. A stored day ahead holds
// before closing and is replaced after. With no closing time the day turns at midnight. Without
// auto close, "Use Business Day" 1 keeps a stored day or stores today, while 0 and 2 return today
// and leave the stored row alone. With nothing set, today comes back and no row is written.
TEST_P(BusinessDayTest, FollowsAutoCloseAndUseBusinessDay)
{
    // nullptr: no row for the option.
    struct Case {
        const char* name;
        const char* useBusinessDay;
        const char* autoClose;
        const char* stored;
        const char* closing;
        QTime now;
        QDate expected;
        const char* storedAfter;
    };
    const QDate yesterday = kTodayDate.addDays(-1);
    const Case cases[] = {
        { "auto close, before closing time", nullptr, "T", kYesterday, kFourAm, QTime(2, 30), yesterday, kYesterday },
        { "auto close, 1 ms before closing time", nullptr, "T", kYesterday, kFourAm, QTime(3, 59, 59, 999), yesterday,
            kYesterday },
        { "auto close, at closing time, use business day 0", "0", "T", kYesterday, kFourAm, QTime(4, 0), kTodayDate,
            kToday },
        { "auto close, after closing time, use business day 2", "2", "T", kYesterday, kFourAm, QTime(11, 0), kTodayDate,
            kToday },
        { "auto close, no closing time, just after midnight", nullptr, "t", kYesterday, nullptr, QTime(0, 0, 1),
            kTodayDate, kToday },
        { "auto close, no stored day", "1", "T", nullptr, kFourAm, QTime(2, 30), kTodayDate, kToday },
        { "auto close, stored day 0", nullptr, "T", "0", kFourAm, QTime(2, 30), kTodayDate, kToday },
        { "auto close, stored day ahead, before closing time", nullptr, "T", kTomorrow, kFourAm, QTime(3, 0),
            kTodayDate.addDays(1), kTomorrow },
        { "auto close, stored day ahead, after closing time", nullptr, "T", kTomorrow, kFourAm, QTime(5, 0), kTodayDate,
            kToday },
        { "use business day 1 keeps an old day", "1", nullptr, kWeeksAgo, kFourAm, QTime(11, 0), QDate(2025, 2, 10),
            kWeeksAgo },
        { "use business day 1, no stored day", "1", "F", nullptr, nullptr, QTime(11, 0), kTodayDate, kToday },
        { "use business day 0", "0", "F", kWeeksAgo, nullptr, QTime(11, 0), kTodayDate, kWeeksAgo },
        { "use business day 2", "2", nullptr, kWeeksAgo, nullptr, QTime(11, 0), kTodayDate, kWeeksAgo },
        { "nothing set", nullptr, nullptr, nullptr, nullptr, QTime(11, 0), kTodayDate, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The options table is emptied for each row so that no option carries over from the row
        // before.
        exec(QStringLiteral("DELETE FROM \"ProgramOptions\""));
        put("Use Business Day", c.useBusinessDay);
        put("Auto Close by Time", c.autoClose);
        put("Current Business Day", c.stored);
        put("Schedule Time to Close", c.closing);
        // Only the time of day changes between rows; the date is always kTodayDate.
        setServerTime(db::naive(kTodayDate, c.now));

        EXPECT_EQ(ApplicationServices()->GetCurrentBusinessDay(), c.expected);
        EXPECT_EQ(storedDay(), c.storedAfter ? std::optional<QString>(QString::fromUtf8(c.storedAfter)) : std::nullopt);
    }
}

// A "Use Business Day" that is not a number raises ConvertError, and no business day is stored
// before the error.
TEST_P(BusinessDayTest, UseBusinessDayThatIsNotANumberRaises)
{
    put("Use Business Day", "yes");
    put("Auto Close by Time", "T");
    try {
        ApplicationServices()->GetCurrentBusinessDay();
        ADD_FAILURE() << "no error raised";
    } catch (const ConvertError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'yes' is not a valid integer value"));
    }
    EXPECT_EQ(storedDay(), std::nullopt);
}

// A server clock one millisecond later at every reading, from a minute's
// last millisecond before midnight.
class SteppingClock final : public Clock
{
public:
    explicit SteppingClock(Clock* restore) : m_restore(restore) { setAppClock(this); }
    ~SteppingClock() override { setAppClock(m_restore); }
    QDateTime now() const override { return kStart.addMSecs(reads++); }
    void setTo(const QDateTime&) override { ADD_FAILURE() << "nothing here sets the clock"; }
    static inline const QDateTime kStart = db::naive(QDate(2025, 3, 3), QTime(23, 59, 59, 999));
    mutable int reads = 0;

private:
    Clock* m_restore;
};

TEST_P(BusinessDayTest, TodayAndNowComeFromOneServerReading)
{
    put("Auto Close by Time", "T");
    SteppingClock stepping(&clock);
    // On SQLite the readings are counted by SteppingClock. On Postgres they are counted in the
    // table that the replacement function updates.
    const auto reads = [&] {
        return engine() == DbEngine::Sqlite ? stepping.reads
                                            : scalar(QStringLiteral("SELECT \"Reads\" FROM \"ClockReads\"")).toInt();
    };
    // On Postgres the time comes from the GetDateTime function, replaced here by one that bumps a
    // counter and returns kStart plus (reads - 1) milliseconds, matching SteppingClock.
    if (engine() == DbEngine::Postgres) {
        exec(QStringLiteral("CREATE TABLE \"ClockReads\" (\"Reads\" INTEGER)"));
        exec(QStringLiteral("INSERT INTO \"ClockReads\" VALUES (0)"));
        exec(QStringLiteral("CREATE OR REPLACE FUNCTION \"GetDateTime\"() RETURNS TIMESTAMP(3) WITHOUT TIME ZONE "
                            "LANGUAGE sql VOLATILE AS $$ UPDATE \"ClockReads\" SET \"Reads\" = \"Reads\" + 1; "
                            "SELECT TIMESTAMP '%1' + (\"Reads\" - 1) * INTERVAL '1 millisecond' FROM \"ClockReads\" $$")
                 .arg(db::dateTimeText(SteppingClock::kStart)));
    }

    // With no stored day the day is set, and then compared with today: both
    // must be the date of the same reading.
    EXPECT_EQ(ApplicationServices()->GetCurrentBusinessDay(), kTodayDate);
    EXPECT_EQ(storedDay(), QString::fromUtf8(kToday));
    // A count of one shows that the stored day and today's comparison used the same reading; a
    // second reading would have given 4 March.
    EXPECT_EQ(reads(), 1);
}

// A boolean option with no row reads false, while "T" reads true.
TEST_P(BusinessDayTest, MissingBooleanOptionReadsFalse)
{
    put("Allow Tips", "T");
    EXPECT_TRUE(ApplicationServices()->GetProgramOptionBoolean(QStringLiteral("Allow Tips")));
    EXPECT_FALSE(ApplicationServices()->GetProgramOptionBoolean(QStringLiteral("Allow AVS")));
}

// Instantiates the TEST_P business-day cases so that gtest runs them.
CVN_DB_TEST_SUITE(BusinessDayTest);

} // namespace
