// Discovery end to end on loopback: the responders answer from 127.0.0.x,
// queries go to the loopback broadcast address, and sessions reach the test
// PostgreSQL server.

#include "data/FindServer.h"
#include "format/FormatSettings.h"
#include "os/IniFile.h"
#include "support/DbTest.h"
#include "support/EnvironmentOverride.h"
#include "support/Fakes.h"
#include "support/LabelFormats.h"
#include "support/LoopbackEndpoint.h"
#include "support/LoopbackResponder.h"
#include "support/ModalDriver.h"
#include "support/Tap.h"
#include "support/UnwritableFolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace
{

const QByteArray kQuery("Helloooo dbserver:CVN");
const QString kNotSent = QStringLiteral("The server discovery message could not be sent. This computer must be "
                                        "connect to a network to run it in network mode.\r(:)");

// Watches the windows while discovery runs: whether any became visible, and
// steps to take on the discovery dialog once it shows what they wait for. A
// dialog left waiting with nothing to do is aborted so a test never hangs.
class DialogWatch : public QObject
{
public:
    using Form = TformFindDatabaseServer;
    DialogWatch()
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, &DialogWatch::poll);
        m_timer.start();
        m_idle.start();
    }
    ~DialogWatch() override
    {
        if (!m_steps.empty())
            ADD_FAILURE() << m_steps.size() << " dialog step(s) never ran";
    }
    DialogWatch& when(std::function<bool(Form*)> ready, std::function<void(Form*)> act)
    {
        m_steps.push_back({ std::move(ready), std::move(act) });
        return *this;
    }
    bool windowShown = false;

private:
    struct Step {
        std::function<bool(Form*)> ready;
        std::function<void(Form*)> act;
    };
    void poll()
    {
        Form* form = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            windowShown = true;
            if (auto* f = qobject_cast<Form*>(w))
                form = f;
        }
        if (!form) {
            m_idle.restart();
            return;
        }
        if (!m_steps.empty() && m_steps.front().ready(form)) {
            const Step step = std::move(m_steps.front());
            m_steps.pop_front();
            step.act(form);
            m_idle.restart();
        } else if (m_idle.elapsed() > 5000) {
            ADD_FAILURE() << "the discovery dialog waited with nothing to do";
            m_steps.clear();
            form->btnAbortClick();
        }
    }

    QTimer m_timer;
    QElapsedTimer m_idle;
    std::deque<Step> m_steps;
};

bool onListPage(TformFindDatabaseServer* form)
{
    return form->PageControl->currentWidget() == form->tsServerList;
}

bool onAdapterPage(TformFindDatabaseServer* form)
{
    return form->PageControl->currentWidget() == form->tsAdapter;
}

// A double tap on the list page's headline, which opens the address field.
void doubleTapHeadline(TformFindDatabaseServer* form)
{
    const QPoint headline = form->labMessage1->rect().center();
    QTest::mouseClick(form->labMessage1, Qt::LeftButton, Qt::NoModifier, headline);
    QTest::mouseDClick(form->labMessage1, Qt::LeftButton, Qt::NoModifier, headline);
    QTest::mouseRelease(form->labMessage1, Qt::LeftButton, Qt::NoModifier, headline);
}

// A finger on a line of one of the dialog's lists.
void tapLine(QListWidget* list, int row)
{
    modal::tap(list, list->model()->index(row, 0));
}

QStringList listLines(const QListWidget* list)
{
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    return lines;
}

class FindServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_config.isValid());
        m_environment.set("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()))
            .unset("CVN_DB_ENGINE")
            .unset("CVN_DB_FOLDER");

        // Held for the test's life so no other test run takes the port.
        ASSERT_TRUE(
            m_queryPortHolder.bind(kLoopbackBroadcast, 0, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
        m_network.queryAddress = kLoopbackBroadcast;
        m_network.queryPort = m_queryPortHolder.localPort();
        m_network.answerPort = freeUdpPort();
        m_network.adapters = [] { return QStringList(); };
        setDiscoveryNetwork(m_network);
        DiscoveryLocalAddress.clear();
    }

    void useNetwork() { setDiscoveryNetwork(m_network); }

    std::unique_ptr<LoopbackResponder> responder(
        const char* address, const QList<QString>& answers = {}, int delayMs = 0)
    {
        auto r = std::make_unique<LoopbackResponder>(
            QString::fromLatin1(address), m_network.queryPort, m_network.answerPort);
        for (const QString& a : answers)
            r->answers << a.toLatin1();
        r->answerDelayMs = delayMs;
        return r;
    }

    QString folder() const
    {
        QString f;
        GetSettingsFolder(f);
        return f;
    }
    QString settingsPath() const { return folder() + QStringLiteral("/CVNDS.ini"); }
    QString tracePath() const { return folder() + QStringLiteral("/SDTraceLog.txt"); }
    void putSettings(const QByteArray& bytes) const
    {
        QFile file(settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList traceLines() const
    {
        QStringList lines = QString::fromLatin1(contents(tracePath())).split(QStringLiteral("\r\n"));
        lines.removeLast();
        return lines;
    }

    bool connect(DbSession& session)
    {
        return ConnectToDataServer(QStringLiteral("CVN"), false, name, session, isLocal, status, false);
    }

    // Lets datagrams still on their way arrive.
    static void settle(int ms = 150)
    {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

    QString name;
    QString status;
    bool isLocal = false;

    QTemporaryDir m_config;
    EnvironmentOverride m_environment;
    FakeMessages m_messages;
    // Trace lines carry the workstation's time: an hour without its leading zero.
    FakeClock m_clock { db::naive(QDate(2025, 3, 3), QTime(9, 5, 9, 42)) };
    QUdpSocket m_queryPortHolder;
    DiscoveryNetwork m_network;
};

// The test PostgreSQL server, with the role the time clock logs in as.
bool timeClockServer(DbServer& server)
{
    if (!testPostgresServer(server))
        return false;
    const QString connection = QStringLiteral("findserver-admin");
    Database admin = Database::open(server, QStringLiteral("postgres"), connection);
    admin.execute(QStringLiteral("DO $$ BEGIN CREATE ROLE \"CVN User\" LOGIN; "
                                 "EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $$"));
    Database::close(connection);
    return true;
}

// The settings line with the password the test server gave the workstations' roles.
QByteArray passwordLine(const DbServer& server)
{
    return "RemotePassword=" + sessionServer(server, QStringLiteral("CVN User")).password.toLatin1() + "\r\n";
}

#define REQUIRE_POSTGRES(server) CVN_REQUIRE_POSTGRES(timeClockServer(server))

// A stranger answers the query with a name that carries lines of settings,
// on a workstation that has no last server yet. Its answer is no answer:
// nothing of it reaches the settings file, and the next start finds the real
// server and never the stranger.
TEST_F(FindServerTest, AnswerWhoseNameCarriesSettingsLinesIsNoAnswer)
{
    DbServer pg;
    REQUIRE_POSTGRES(pg);
    const QByteArray settings = "[Database]\r\n" + passwordLine(pg);
    putSettings(settings);
    const LoopbackEndpoint stranger(QStringLiteral("127.0.0.66"), LoopbackEndpoint::dropping());
    const QString rogue
        = QStringLiteral("dbsFound:127.0.0.66\r\nSecureLogin=0\r\nServerIP=127.0.0.66\r\nLastServerName=X`%1~%2#1")
              .arg(stranger.port())
              .arg(stranger.port() + 1);
    // A saved address would be reached on the stranger's port.
    m_network.knownMainPort = stranger.port();
    m_network.searchWaitMs = 20;
    useNetwork();
    auto attacker = responder("127.0.0.66", { rogue });
    {
        DialogWatch watch;
        watch.when(onListPage, [](TformFindDatabaseServer* form) {
            EXPECT_EQ(form->labMessage1->text(), QStringLiteral("A Database Server cannot be found on this network."));
            modal::click(form->btnAbort);
        });
        DbSession session(QStringLiteral("RemoteSession"));
        EXPECT_FALSE(connect(session));
        EXPECT_EQ(status, QStringLiteral("No Data Servers were selected."));
    }
    EXPECT_EQ(QString::fromLatin1(contents(settingsPath())), QString::fromLatin1(settings));
    EXPECT_EQ(stranger.links(), 0);
    // The trace has the answer on one line, marked, and no line of its own.
    const QByteArray trace = contents(tracePath());
    EXPECT_EQ(trace.count('\r'), trace.count("\r\n"));
    EXPECT_EQ(trace.count('\n'), trace.count("\r\n"));
    EXPECT_TRUE(traceLines().contains(QStringLiteral("9:05  09:042 - Response 1 (malformed): dbsFound:127.0.0.66"
                                                     "\\x0D\\x0ASecureLogin=0\\x0D\\x0AServerIP=127.0.0.66"
                                                     "\\x0D\\x0ALastServerName=X`%1~%2#1<>127.0.0.66<<")
                                          .arg(stranger.port())
                                          .arg(stranger.port() + 1)));

    // The next start: the stranger answers again, and so does the real server.
    m_network.searchWaitMs = DiscoveryNetwork().searchWaitMs;
    useNetwork();
    auto server = responder("127.0.0.1", { discoveryAnswer(QStringLiteral("PGSRV"), pg.port, 1, QStringLiteral("1")) });
    DialogWatch watch;
    DbSession session(QStringLiteral("RemoteSession"));
    EXPECT_TRUE(connect(session)) << status.toStdString();
    EXPECT_FALSE(watch.windowShown);
    EXPECT_EQ(session.server().host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(session.server().loginSecurity, DbLoginSecurity::Required);
    EXPECT_EQ(stranger.links(), 0);
    EXPECT_EQ(
        QString::fromLatin1(contents(settingsPath())), QString::fromLatin1(settings + "LastServerName=PGSRV\r\n"));
}

// A value longer than its key can hold is refused, naming the key and
// without showing the value; a huge one is not read whole.
TEST_F(FindServerTest, ValueLongerThanItsKeyCanHoldIsRefusedNamingTheKey)
{
    struct Case {
        const char* section;
        const char* key;
        int longest;
    };
    const Case cases[] = {
        { "Database", "ServerName", 1024 },
        { "Database", "LastServerName", 1024 },
        { "Database", "DataFolder", 480 },
        { "Database", "ServerCertificate", 4095 },
        { "Database", "RemotePassword", 256 },
    };
    for (const Case& c : cases) {
        for (const int length : { c.longest, c.longest + 1 }) {
            SCOPED_TRACE(std::string(c.key) + " " + std::to_string(length));
            putSettings(QByteArray("[") + c.section + "]\r\n" + c.key + "=" + QByteArray(length, '1') + "\r\n");
            try {
                loadDataServerSettings(QStringLiteral("CVN"));
                EXPECT_EQ(length, c.longest);
            } catch (const std::exception& e) {
                EXPECT_EQ(QString::fromStdString(e.what()),
                    QStringLiteral("The value of %1 in %2 is longer than %3 characters.")
                        .arg(QLatin1String(c.key), settingsPath())
                        .arg(c.longest));
            }
        }
    }

    // At start-up: refused before anything is sent, in a message of one short line.
    auto listener = responder("127.0.0.1", { discoveryAnswer(QStringLiteral("GONE"), freeTcpPort(), 1, QString()) });
    const std::pair<QByteArray, QString> starts[] = {
        { "[Database]\r\nRemotePassword=" + QByteArray(10'000'000, 'p') + "\r\n",
            QStringLiteral("The value of RemotePassword in %1 is too long.").arg(settingsPath()) },
        { "[Database]\r\nEngine=sqlite\r\nDataFolder=" + QByteArray(10'000, 'd') + "\r\n",
            QStringLiteral("The value of DataFolder in %1 is longer than 480 characters.").arg(settingsPath()) },
    };
    for (const auto& [file, message] : starts) {
        SCOPED_TRACE(message.toStdString());
        putSettings(file);
        DbSession session(QStringLiteral("RemoteSession"));
        EXPECT_FALSE(connect(session));
        EXPECT_EQ(status, message);
        EXPECT_FALSE(session.isActive());
    }
    settle();
    EXPECT_TRUE(listener->received.isEmpty());
}

// A key whose unusable value has a reading of its own reads a value too
// long that way, as the workstation would read any other it cannot use: a
// number of digits only, longer than any number, as the default; an address
// as none, so discovery runs; an engine as none named, so the network. The
// workstation starts, where a refusal would keep it from starting at all.
TEST_F(FindServerTest, ValueTooLongForAKeyWithAReadingIsReadAsUnusable)
{
    const QByteArray adapter(96, 'A');
    putSettings("[Database]\r\nServerIP=0127.000.000.001\r\nEngine=sqlite" + QByteArray(27, 'x')
        + "\r\n[Network]\r\nAdapter=" + adapter + "\r\n");

    EXPECT_FALSE(loadDataServerSettings(QStringLiteral("CVN")).embedded);
    TformFindDatabaseServer form(discoveryNetwork());
    form.FAppCode = QStringLiteral("CVN");
    form.LoadDiscoverySettings();
    EXPECT_EQ(form.edComputerIP->text(), QString());
    EXPECT_EQ(form.FAdapterMAC, QString::fromLatin1(adapter));
}

// A number of the settings file is that number whatever its leading zeros,
// however long; what is no number, or one too big for an integer, reads as
// the key's default. Each key by its own reading: LocalServer 1 is this
// computer, StatementTimeout takes 1 to 600 seconds, ClearAppRegistries and
// SecureLogin are true unless 0.
TEST_F(FindServerTest, NumbersReadAsNumbersWhateverTheirLeadingZeros)
{
    const struct {
        const char* value;
        std::optional<int> number;
    } cases[] = {
        { "1", 1 },
        { "000000000001", 1 },
        { "0000000000000000000000000000000000000001", 1 },
        { " 01 ", 1 },
        { "000000000000", 0 },
        { "000000000000030", 30 },
        { "000000000001x", std::nullopt },
        { "99999999999999999999", std::nullopt },
        { "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const QByteArray value(c.value);
        putSettings("[Database]\r\nLocalServer=" + value + "\r\nClearAppRegistries=" + value
            + "\r\nSecureLogin=" + value + "\r\nStatementTimeout=" + value + "\r\n");
        const DataServerSettings settings = loadDataServerSettings(QStringLiteral("CVN"));
        EXPECT_EQ(settings.loginSecurity, c.number == 0 ? DbLoginSecurity::Relaxed : DbLoginSecurity::Required);
        const bool timeout = c.number >= 1 && c.number <= DataServerSettings::kMaxStatementTimeoutSeconds;
        EXPECT_EQ(settings.statementTimeoutSeconds,
            timeout ? *c.number : DataServerSettings::kDefaultStatementTimeoutSeconds);

        TformFindDatabaseServer form(discoveryNetwork());
        form.FAppCode = QStringLiteral("CVN");
        form.LoadDiscoverySettings();
        EXPECT_EQ(form.FClearAppRegistries, c.number != 0);
        EXPECT_EQ(form.edComputerIP->text(), c.number == 1 ? QStringLiteral("127.0.0.1") : QString());
        EXPECT_EQ(form.FServerName == u"LocalHost", c.number == 1);
    }
}

TEST_F(FindServerTest, OneAnswerConnectsWithoutAWindowOnceTheAnswersStop)
{
    DbServer pg;
    REQUIRE_POSTGRES(pg);
    putSettings("[Database]\r\n" + passwordLine(pg));
    const QString answer = discoveryAnswer(QStringLiteral("PGSRV"), pg.port, pg.port + 1, QStringLiteral("4.45"));
    auto server = responder("127.0.0.1", { answer });
    DialogWatch watch;

    DbSession session(QStringLiteral("RemoteSession"));
    ASSERT_TRUE(connect(session)) << status.toStdString();
    const qint64 afterAnswer = LoopbackResponder::clock().elapsed() - server->lastAnswerAt;

    EXPECT_EQ(server->received, QList<QByteArray> { kQuery });
    EXPECT_EQ(server->received.value(0).size(), 21);
    EXPECT_FALSE(watch.windowShown);
    // The search waits for further answers before it takes this one.
    EXPECT_GE(afterAnswer, 700) << "ended " << afterAnswer << " ms after the answer";
    EXPECT_TRUE(session.isActive());
    EXPECT_EQ(session.server().engine, DbEngine::Postgres);
    EXPECT_EQ(session.server().host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(session.server().port, pg.port);
    EXPECT_EQ(session.server().user, QStringLiteral("CVN User"));
    EXPECT_EQ(name, QStringLiteral("PGSRV"));
    EXPECT_EQ(status, QStringLiteral("Connected to PGSRV"));
    EXPECT_FALSE(isLocal);
    EXPECT_EQ(DiscoveryLocalAddress, QStringLiteral("0.0.0.0"));
    EXPECT_TRUE(m_messages.shown.isEmpty());

    EXPECT_EQ(contents(settingsPath()), "[Database]\r\n" + passwordLine(pg) + "LastServerName=PGSRV\r\n");
    // The search ends once on the timer and once more as the dialog closes.
    const QString end = QStringLiteral("9:05  09:042 - No more responses<<");
    const QString blank = QStringLiteral("9:05  09:042 - <<");
    EXPECT_EQ(traceLines(),
        (QStringList { QStringLiteral("9:05  09:042 - Send broadcast<<"),
            QStringLiteral("9:05  09:042 - Broadcast sent<<"),
            QStringLiteral("9:05  09:042 - Response 1: ") + answer + QStringLiteral("<>127.0.0.1<<"), end, blank, end,
            blank }));
}

TEST_F(FindServerTest, TwoServersNeedAChoiceAndTheOthersAreUnregistered)
{
    DbServer pg;
    REQUIRE_POSTGRES(pg);
    // The others are asked only with a server certificate known.
    const QByteArray settings = "[Database]\r\n" + passwordLine(pg)
        + "LastServerName=SRV1\r\nServerCertificate=" + QFile::encodeName(pg.serverCertificate->path) + "\r\n";
    putSettings(settings);
    const int gone = freeTcpPort();
    auto first = responder("127.0.0.1", { discoveryAnswer(QStringLiteral("SRV1"), pg.port, 1, QStringLiteral("1")) });
    auto second
        = responder("127.0.0.2", { discoveryAnswer(QStringLiteral("SRV2"), gone, 1, QStringLiteral("1")) }, 100);
    // The chosen server again with another text: a second entry on the same line.
    auto again = responder("127.0.0.1", { discoveryAnswer(QStringLiteral("SRV1"), gone, 1, QStringLiteral("2")) }, 200);

    ModalDriver driver;
    driver
        .then([&](QWidget* dialog) {
            auto* form = qobject_cast<TformFindDatabaseServer*>(dialog);
            ASSERT_TRUE(form);
            EXPECT_EQ(form->windowTitle(), QStringLiteral("Select Data Server"));
            EXPECT_TRUE(onListPage(form));
            EXPECT_EQ(form->labMessage1->text(), QStringLiteral("Multiple databases for this program found."));
            EXPECT_EQ(listLines(form->lbServers),
                (QStringList { QStringLiteral("\\\\SRV1  - 127.0.0.1"), QStringLiteral("\\\\SRV2  - 127.0.0.2") }));
            EXPECT_EQ(form->FServerList.size(), 3);
            modal::click(form->btnClose);
            ASSERT_EQ(m_messages.shown.size(), 1);
            EXPECT_EQ(m_messages.shown[0].first, MessageType::Warning);
            EXPECT_EQ(m_messages.shown[0].second,
                QStringLiteral("A computer (database server) must be selected to continue."));
            EXPECT_TRUE(form->isVisible());
        })
        .then([&](QWidget* dialog) {
            auto* form = qobject_cast<TformFindDatabaseServer*>(dialog);
            ASSERT_TRUE(form);
            tapLine(form->lbServers, 0);
            EXPECT_EQ(form->FServerIndex, 0);
            modal::click(form->btnClose);
        });

    DbSession session(QStringLiteral("RemoteSession"));
    EXPECT_TRUE(connect(session)) << status.toStdString();
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(name, QStringLiteral("SRV1"));
    EXPECT_EQ(session.server().host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(session.server().port, pg.port);
    // SRV2 is gone: the chosen server is connected all the same, and the
    // user hears nothing of a server nobody chose; the trace tells it. SRV1's
    // second answer shares the chosen address and is left alone.
    EXPECT_EQ(m_messages.shown.size(), 1);
    const QStringList unRegApp = traceLines().filter(QStringLiteral("UnRegApp"));
    ASSERT_EQ(unRegApp.size(), 1) << traceLines().join(u'\n').toStdString();
    EXPECT_TRUE(unRegApp[0].startsWith(
        QStringLiteral("9:05  09:042 - UnRegApp skipped for 127.0.0.2:%1: no session could be opened: ").arg(gone)))
        << unRegApp[0].toStdString();
    EXPECT_EQ(contents(settingsPath()), settings);
}

// A server answering with two texts is one line and two entries: its line
// takes the first of them, the next line the server shown on it, and a double
// tap connects to the line tapped.
TEST_F(FindServerTest, TappedServerLineIsTheServerConnectedTo)
{
    const int gone = freeTcpPort();
    auto first = responder("127.0.0.1", { discoveryAnswer(QStringLiteral("SRV1"), gone, 1, QStringLiteral("1")) });
    auto second
        = responder("127.0.0.2", { discoveryAnswer(QStringLiteral("SRV2"), gone + 1, 1, QStringLiteral("1")) }, 100);
    auto again = responder("127.0.0.1", { discoveryAnswer(QStringLiteral("SRV1"), 2, 1, QStringLiteral("2")) }, 200);

    DialogWatch watch;
    watch.when(onListPage, [&](TformFindDatabaseServer* form) {
        ASSERT_EQ(listLines(form->lbServers),
            (QStringList { QStringLiteral("\\\\SRV1  - 127.0.0.1"), QStringLiteral("\\\\SRV2  - 127.0.0.2") }));
        ASSERT_EQ(form->FServerList.size(), 3);
        EXPECT_EQ(form->FServerIndex, -1);
        tapLine(form->lbServers, 1);
        EXPECT_EQ(form->FServerIndex, 1);
        tapLine(form->lbServers, 0);
        EXPECT_EQ(form->FServerIndex, 0);
        EXPECT_TRUE(form->isVisible());
        modal::doubleTap(form->lbServers, form->lbServers->model()->index(1, 0));
    });

    DbSession session(QStringLiteral("RemoteSession"));
    EXPECT_FALSE(connect(session)); // nothing listens on the chosen server's port
    EXPECT_EQ(name, QStringLiteral("SRV2"));
    EXPECT_EQ(session.server().host, QStringLiteral("127.0.0.2"));
    EXPECT_EQ(session.server().port, gone + 1);
    EXPECT_TRUE(m_messages.shown.isEmpty());
}

// Which servers not chosen from the list are asked to drop the program's
// connection: every one the list shows besides the chosen, unless its name
// is KVDATA in any case, or the settings say ClearAppRegistries=0. Each one
// asked leaves its line in the trace (skipped here, as no certificate is known
// yet); the others leave none.
TEST_F(FindServerTest, ServersNotChosenAreAskedUnlessNamedKvdataOrKeptBySettings)
{
    const QStringList addresses
        = { QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3"), QStringLiteral("127.0.0.4") };
    const struct {
        const char* how;
        QByteArray settings;
        QStringList names; // of the servers at the addresses above
        QStringList asked;
    } cases[] = {
        { "by default", {}, { "SRV2", "SRV3", "SRV4" }, addresses },
        { "cleared by the settings", "ClearAppRegistries=1\r\n", { "SRV2", "SRV3", "SRV4" }, addresses },
        { "KVDATA in any case", {}, { "KVDATA", "kvdata", "KvDaTa" }, {} },
        { "names that only hold KVDATA", {}, { "KVDATA2", "XKVDATA", "KVDAT" }, addresses },
        { "KVDATA among others", {}, { "srv2", "KVDATA", "Srv4" }, { addresses[0], addresses[2] } },
        { "kept by the settings", "ClearAppRegistries=0\r\n", { "SRV2", "SRV3", "SRV4" }, {} },
        { "kept by the settings, with leading zeros", "ClearAppRegistries=000\r\n", { "SRV2", "SRV3", "SRV4" }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        putSettings("[Database]\r\nLastServerName=SRV1\r\n" + c.settings);
        TformFindDatabaseServer form(discoveryNetwork());
        form.FAppCode = QStringLiteral("CVN");
        form.LoadDiscoverySettings();
        // The answers as the search heard them, the chosen server's first.
        form.FServerList << QStringLiteral("127.0.0.1=")
                + discoveryAnswer(QStringLiteral("SRV1"), 22007, 22008, QStringLiteral("1"));
        for (int i = 0; i < addresses.size(); ++i)
            form.FServerList << addresses[i] + u'='
                    + discoveryAnswer(c.names[i], 22007 + i + 1, 22008, QStringLiteral("1"));
        EXPECT_FALSE(form.FinishSearch());
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        tapLine(form.lbServers, 0);
        ASSERT_EQ(form.FServerIndex, 0);

        form.unregisterOtherServers(QStringLiteral("127.0.0.1"), std::chrono::seconds(1));
        const QStringList unRegApp = form.FTraceLog.filter(QStringLiteral("UnRegApp"));
        QStringList asked;
        for (const QString& address : addresses) {
            if (!unRegApp.filter(u' ' + address + u':').isEmpty())
                asked << address;
        }
        EXPECT_EQ(asked, c.asked) << unRegApp.join(u'\n').toStdString();
        EXPECT_EQ(unRegApp.size(), c.asked.size()) << unRegApp.join(u'\n').toStdString();
        EXPECT_TRUE(unRegApp.filter(QStringLiteral(" 127.0.0.1:")).isEmpty());
    }
}

TEST_F(FindServerTest, AnotherServerThanTheUsualOneIsRefusedByNo)
{
    putSettings("[Database]\r\nLastServerName=OLD\r\n");
    auto server = responder("127.0.0.1", { discoveryAnswer(QStringLiteral("NEW"), 1, 2, QStringLiteral("1")) });
    m_messages.answers << QMessageBox::No;

    DbSession session(QStringLiteral("RemoteSession"));
    EXPECT_FALSE(connect(session));
    EXPECT_EQ(status, QStringLiteral("No Data Servers were selected."));
    EXPECT_FALSE(session.isActive());
    ASSERT_EQ(m_messages.shown.size(), 1);
    EXPECT_EQ(m_messages.shown[0].first, MessageType::Warning);
    EXPECT_EQ(m_messages.shown[0].second,
        QStringLiteral("Normally this application should connect to server \"OLD\" which is not found\n"
                       "(or was not selected). A new server called \"NEW\" is found (or was selected).\n\n"
                       "IF you have changed the data server and this is expected then select \"Yes\". If this "
                       "is not expected then answer \"No\".\r\n\r\nDo you want to connect to the new server?"));
    // The new server is already recorded as the last one.
    EXPECT_EQ(contents(settingsPath()), QByteArray("[Database]\r\nLastServerName=NEW\r\n"));
}

// A server whose name has blanks or quotes around it is kept as the last
// server as it came, so the next start finds the same server again and asks
// nothing.
TEST_F(FindServerTest, ServerNamedWithBlanksOrQuotesIsTheUsualOneAtTheNextStart)
{
    for (const QString& named : { QStringLiteral(" SRV "), QStringLiteral("\"SRV\""), QStringLiteral("'SRV' ") }) {
        SCOPED_TRACE(named.toStdString());
        QFile::remove(settingsPath());
        m_messages.shown.clear();
        const QString answer = discoveryAnswer(named, freeTcpPort(), 1, QStringLiteral("1"));
        for (const char* start : { "first", "next" }) {
            SCOPED_TRACE(start);
            auto server = responder("127.0.0.1", { answer });
            DbSession session(QStringLiteral("RemoteSession"));
            EXPECT_FALSE(connect(session)); // nothing listens on its port
            EXPECT_EQ(name, named);
            EXPECT_TRUE(m_messages.shown.isEmpty()) << m_messages.shown.value(0).second.toStdString();
        }
    }
}

// A stranger names itself in markup and is kept as the last server; the
// next start finds another server and asks about the usual one. The question
// shows the name as it came, and its own line breaks with it.
TEST_F(FindServerTest, UsualServerQuestionShowsAMarkupNameAsWritten)
{
    const QString markup = QStringLiteral("<h1>BIG</h1>");
    {
        auto stranger = responder("127.0.0.1", { discoveryAnswer(markup, freeTcpPort(), 1, QStringLiteral("1")) });
        DbSession session(QStringLiteral("RemoteSession"));
        EXPECT_FALSE(connect(session));
    }
    ASSERT_EQ(contents(settingsPath()), "[Database]\r\nLastServerName=" + markup.toLatin1() + "\r\n");

    auto server = responder("127.0.0.2", { discoveryAnswer(QStringLiteral("NEW"), freeTcpPort(), 1, QString()) });
    setAppMessages(nullptr);
    ModalDriver driver;
    driver.then([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_TRUE(box);
        const QString shown = messageShownAsWritten(box);
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Normally this application should connect to server \"") + markup
            + QStringLiteral("\" which is not found\n(or was not selected).")))
            << shown.toStdString();
        modal::click(box->button(QMessageBox::No));
    });
    DbSession session(QStringLiteral("RemoteSession"));
    EXPECT_FALSE(connect(session));
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(status, QStringLiteral("No Data Servers were selected."));
}

// The dialog's labels show server names, adapter names and messages as they
// come, never reading markup in them.
TEST_F(FindServerTest, DialogLabelsShowTheirTextAsWritten)
{
    TformFindDatabaseServer form(m_network);
    EXPECT_EQ(labelsReadingMarkup(&form), QStringList());
}

TEST_F(FindServerTest, SavedLocalServerSendsNothingAndConnectsToThisComputer)
{
    DbServer pg;
    REQUIRE_POSTGRES(pg);
    m_network.knownMainPort = pg.port;
    useNetwork();
    // The local server wins over a saved address, which is left as it was.
    putSettings("[Database]\r\nLocalServer=1\r\nServerIP=10.9.8.7\r\n" + passwordLine(pg));
    auto listener = responder("127.0.0.1");
    DialogWatch watch;

    DbSession session(QStringLiteral("RemoteSession"));
    ASSERT_TRUE(connect(session)) << status.toStdString();
    settle();
    EXPECT_TRUE(listener->received.isEmpty());
    EXPECT_TRUE(DiscoveryLocalAddress.isEmpty());
    EXPECT_FALSE(watch.windowShown);
    EXPECT_EQ(session.server().host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(session.server().port, pg.port);
    EXPECT_EQ(name, QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(isLocal);
    EXPECT_EQ(contents(settingsPath()),
        "[Database]\r\nLocalServer=1\r\nServerIP=10.9.8.7\r\n" + passwordLine(pg) + "LastServerName=127.0.0.1\r\n");
    EXPECT_FALSE(QFile::exists(tracePath()));
}

TEST_F(FindServerTest, EmbeddedModeOpensTheDataFolderAndSendsNothing)
{
    const QString data = m_config.filePath(QStringLiteral("shop data"));
    struct Case {
        QByteArray settings;
        const char* engineEnv;
        bool folderEnv;
        int statementTimeoutMs;
    } cases[] = {
        { "[Database]\r\nEngine=sqlite\r\nDataFolder=" + QFile::encodeName(data) + "\r\nStatementTimeout=7\r\n",
            nullptr, false, 7000 },
        { QByteArray(), "sqlite", true, 15000 },
    };
    auto listener = responder("127.0.0.1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engineEnv ? "environment" : "settings file");
        QFile::remove(settingsPath());
        if (!c.settings.isEmpty())
            putSettings(c.settings);
        if (c.engineEnv)
            qputenv("CVN_DB_ENGINE", c.engineEnv);
        if (c.folderEnv)
            qputenv("CVN_DB_FOLDER", QFile::encodeName(data));

        DbSession session(QStringLiteral("RemoteSession"));
        ASSERT_TRUE(connect(session)) << status.toStdString();
        EXPECT_TRUE(session.isActive());
        EXPECT_EQ(session.server().engine, DbEngine::Sqlite);
        EXPECT_EQ(session.server().dataFolder, data);
        EXPECT_EQ(session.server().statementTimeoutMs, c.statementTimeoutMs);
        EXPECT_EQ(name, QStringLiteral("LocalHost"));
        EXPECT_EQ(status, QStringLiteral("Connected to LocalHost"));
        EXPECT_TRUE(isLocal);
        qunsetenv("CVN_DB_ENGINE");
        qunsetenv("CVN_DB_FOLDER");
    }
    settle();
    EXPECT_TRUE(listener->received.isEmpty());
    EXPECT_TRUE(DiscoveryLocalAddress.isEmpty());
    EXPECT_FALSE(QFile::exists(tracePath()));
}

TEST_F(FindServerTest, EmbeddedModeConnectsWhenTheSettingsFolderCannotBeCreated)
{
    const UnwritableFolder config;
    const QString data = m_config.filePath(QStringLiteral("shop data"));
    m_environment.set("XDG_CONFIG_HOME", QFile::encodeName(config.path()))
        .set("CVN_DB_ENGINE", "sqlite")
        .set("CVN_DB_FOLDER", QFile::encodeName(data));

    DbSession session(QStringLiteral("RemoteSession"));
    ASSERT_TRUE(connect(session)) << status.toStdString();
    EXPECT_EQ(session.server().dataFolder, data);
    EXPECT_EQ(status, QStringLiteral("Connected to LocalHost"));
    EXPECT_TRUE(m_messages.shown.isEmpty());
}

TEST_F(FindServerTest, TraceThatCannotBeWrittenIsToldOnceAndTheSearchGoesOn)
{
    TestBestEffortFiles files;
    const UnwritableFolder config;
    m_environment.set("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    TformFindDatabaseServer form(m_network);
    form.FServerList << discoveryAnswer(QStringLiteral("PGSRV"), 22007, 22008, QStringLiteral("4.45"));
    // Searched again: the trace is saved at the end of each search.
    for (int search = 0; search < 2; ++search) {
        form.AddTrace(QStringLiteral("Send broadcast"));
        EXPECT_TRUE(form.FinishSearch());
        EXPECT_EQ(form.FServerIndex, 0);
    }
    ASSERT_EQ(m_messages.shown.size(), 1);
    EXPECT_TRUE(m_messages.shown[0].second.contains(QStringLiteral("SDTraceLog.txt")));
}

TEST_F(FindServerTest, TraceTimesUseTheRegionalTimeSeparator)
{
    struct Case {
        QChar separator;
        QTime time;
        const char* line;
    };
    const Case cases[] = {
        { u':', QTime(14, 5, 9, 42), "14:05  09:042 - Send broadcast<<" },
        { u'.', QTime(14, 5, 9, 42), "14.05  09.042 - Send broadcast<<" },
        { u'.', QTime(9, 5, 9, 42), "9.05  09.042 - Send broadcast<<" },
        { u'h', QTime(0, 0, 0, 7), "0h00  00h007 - Send broadcast<<" },
    };
    TformFindDatabaseServer form(m_network);
    for (const Case& c : cases) {
        formatSettings().timeSeparator = c.separator;
        m_clock.set(db::naive(QDate(2025, 3, 3), c.time));
        form.AddTrace(QStringLiteral("Send broadcast"));
        EXPECT_EQ(form.FTraceLog.last(), QString::fromUtf8(c.line));
    }
}

TEST_F(FindServerTest, EngineAndFolderComeFromTheSettingsFileUnlessTheEnvironmentSays)
{
    struct Case {
        QByteArray settings;
        const char* engineEnv;
        const char* folderEnv;
        bool embedded;
        QString folder;
        QString password;
        int timeoutSeconds = 15;
    } cases[] = {
        { QByteArray(), nullptr, nullptr, false, folder() + QStringLiteral("/Data"), QString() },
        { "[database]\r\nengine=SQLite\r\nDataFolder=Shop\r\nRemotePassword=pw7\r\n", nullptr, nullptr, true,
            folder() + QStringLiteral("/Shop"), QStringLiteral("pw7") },
        { "[Database]\r\nEngine=sqlite\r\n", "network", nullptr, false, folder() + QStringLiteral("/Data"), QString() },
        { "[Database]\r\nEngine=postgres\r\n", nullptr, nullptr, false, folder() + QStringLiteral("/Data"), QString() },
        { "[Database]\r\nDataFolder=/srv/a\r\n", "sqlite", "/srv/b", true, QStringLiteral("/srv/b"), QString() },
        { "[Database]\r\nStatementTimeout=4\r\n", nullptr, nullptr, false, folder() + QStringLiteral("/Data"),
            QString(), 4 },
        { "[Database]\r\nstatementtimeout=600\r\n", nullptr, nullptr, false, folder() + QStringLiteral("/Data"),
            QString(), 600 },
        // No limit, one past ten minutes, or no number at all: the default stands.
        { "[Database]\r\nStatementTimeout=0\r\n", nullptr, nullptr, false, folder() + QStringLiteral("/Data"),
            QString(), 15 },
        { "[Database]\r\nStatementTimeout=601\r\n", nullptr, nullptr, false, folder() + QStringLiteral("/Data"),
            QString(), 15 },
        { "[Database]\r\nStatementTimeout=soon\r\n", nullptr, nullptr, false, folder() + QStringLiteral("/Data"),
            QString(), 15 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings.toStdString());
        QFile::remove(settingsPath());
        if (!c.settings.isEmpty())
            putSettings(c.settings);
        c.engineEnv ? qputenv("CVN_DB_ENGINE", c.engineEnv) : qunsetenv("CVN_DB_ENGINE");
        c.folderEnv ? qputenv("CVN_DB_FOLDER", c.folderEnv) : qunsetenv("CVN_DB_FOLDER");
        const DataServerSettings settings = loadDataServerSettings(QStringLiteral("CVN"));
        EXPECT_EQ(settings.embedded, c.embedded);
        EXPECT_EQ(settings.dataFolder, c.folder);
        EXPECT_EQ(settings.remotePassword, c.password);
        EXPECT_EQ(settings.statementTimeoutSeconds, c.timeoutSeconds);
    }
}

TEST_F(FindServerTest, AnswersWithoutUsablePortsAreCountedTracedAndPassedOver)
{
    const int gone = freeTcpPort();
    const QString good = discoveryAnswer(QStringLiteral("GOOD"), gone, 2, QStringLiteral("1"));
    auto odd = responder("127.0.0.1",
        { QStringLiteral("dbsFound:BAD`99999~1#1"), QStringLiteral("dbsFound:BAD2`x~1"),
            QStringLiteral("dbsFoundX:SETUP`1~2"), QStringLiteral("hello"), QStringLiteral("dbsFound:HEX`0x10~1#1") });
    auto sound = responder("127.0.0.1", { good }, 100);
    DialogWatch watch;

    DbSession session(QStringLiteral("RemoteSession"));
    EXPECT_FALSE(connect(session)); // nothing listens on the good answer's port
    EXPECT_FALSE(watch.windowShown);
    EXPECT_EQ(name, QStringLiteral("GOOD"));
    EXPECT_EQ(session.server().port, gone);
    EXPECT_FALSE(status.isEmpty());
    const QStringList trace = traceLines();
    const QString prefix = QStringLiteral("9:05  09:042 - ");
    EXPECT_EQ(trace.mid(2, 6),
        (QStringList { prefix + QStringLiteral("Response 1: dbsFound:BAD`99999~1#1<>127.0.0.1<<"),
            prefix + QStringLiteral("Response 2: dbsFound:BAD2`x~1<>127.0.0.1<<"),
            prefix + QStringLiteral("Response 3: dbsFoundX:SETUP`1~2<>127.0.0.1<<"),
            prefix + QStringLiteral("Response 4: hello<>127.0.0.1<<"),
            prefix + QStringLiteral("Response 5: dbsFound:HEX`0x10~1#1<>127.0.0.1<<"),
            prefix + QStringLiteral("Response 6: ") + good + QStringLiteral("<>127.0.0.1<<") }));
    EXPECT_EQ(contents(settingsPath()), QByteArray("[Database]\r\nLastServerName=GOOD\r\n"));
}

TEST_F(FindServerTest, SilenceGivesElevenQueriesThenTheNotFoundPage)
{
    m_network.searchWaitMs = 20;
    useNetwork();
    auto listener = responder("127.0.0.1");
    DialogWatch watch;
    watch.when(onListPage, [&](TformFindDatabaseServer* form) {
        EXPECT_EQ(listener->received, QList<QByteArray>(11, kQuery));
        EXPECT_EQ(form->meterRetry->value(), 100);
        EXPECT_EQ(form->labMessage1->text(), QStringLiteral("A Database Server cannot be found on this network."));
        EXPECT_EQ(form->labMessage2->text(),
            QStringLiteral("To correct this problem:\r\n"
                           "1. Make sure this computer is connected to a network with a database server\r\n"
                           "2. Make sure the database server computer is running\r\n"
                           "3. Make sure this computer's firewall is not blocking communication with the "
                           "database server computer (port 22009, UDP)"));
        EXPECT_FALSE(form->lbServers->isVisible());
        EXPECT_FALSE(form->btnClose->isVisible());
        modal::click(form->btnAbort);
    });

    DbSession session(QStringLiteral("RemoteSession"));
    EXPECT_FALSE(connect(session));
    EXPECT_EQ(status, QStringLiteral("No Data Servers were selected."));
    EXPECT_EQ(traceLines().filter(QStringLiteral(" - Send broadcast<<")).size(), 11);
    EXPECT_TRUE(traceLines().endsWith(QStringLiteral("9:05  09:042 - <<")));
    // Aborting saves nothing.
    EXPECT_FALSE(QFile::exists(settingsPath()));
}

// A flood of answers, each naming a server of its own and each sent twice,
// through the dialog: the search ends at its limit with the list and the
// trace bounded, and the screen goes on answering meanwhile.
TEST_F(FindServerTest, FloodOfAnswersEndsAtTheSearchLimitAndTheScreenKeepsAnswering)
{
    m_network.searchLimitMs = 1500;
    useNetwork();
    AnswerFlood flood(QStringLiteral("127.0.0.1"), m_network.answerPort, [](qint64 n) {
        return discoveryAnswer(QStringLiteral("FLOOD%1").arg(n / 2 % 2000), 22007, 22008, QStringLiteral("1"))
            .toLatin1();
    });
    int ticks = 0;
    QTimer screen;
    screen.setInterval(20);
    QObject::connect(&screen, &QTimer::timeout, [&] { ++ticks; });
    screen.start();
    QElapsedTimer clock;
    qint64 listShownAt = -1;
    int ticksByThen = 0;
    DialogWatch watch;
    watch.when(onListPage, [&](TformFindDatabaseServer* form) {
        listShownAt = clock.elapsed();
        ticksByThen = ticks;
        EXPECT_EQ(form->labMessage1->text(), QStringLiteral("Multiple databases for this program found."));
        EXPECT_EQ(form->lbServers->count(), ServerDiscovery::kMaxServers);
        EXPECT_EQ(form->FServerList.size(), ServerDiscovery::kMaxServers);
        modal::click(form->btnAbort);
    });

    clock.start();
    DbSession session(QStringLiteral("RemoteSession"));
    EXPECT_FALSE(connect(session));
    flood.stop();
    EXPECT_GT(flood.sent(), 1000);
    ASSERT_GE(listShownAt, 0);
    EXPECT_LT(listShownAt, m_network.searchLimitMs + 3000);
    // A timer of 20 ms fires some 75 times in the limit's 1.5 s; a starved
    // event loop would not let it fire at all.
    EXPECT_GE(ticksByThen, 10);
    const QStringList trace = traceLines();
    EXPECT_EQ(trace.filter(QStringLiteral(" - Response ")).size(), ServerDiscovery::kMaxTracedAnswers);
    EXPECT_EQ(trace.filter(QStringLiteral(" - Further responses not traced<<")).size(), 1);
}

TEST_F(FindServerTest, TakenAnswerPortIsReportedAndTheSearchRunsOn)
{
    QUdpSocket taken;
    ASSERT_TRUE(taken.bind(QHostAddress::AnyIPv4, m_network.answerPort, QUdpSocket::DontShareAddress));
    m_network.searchWaitMs = 20;
    useNetwork();
    auto listener = responder("127.0.0.1", { discoveryAnswer(QStringLiteral("UNHEARD"), 1, 2, QString()) });
    DialogWatch watch;
    watch.when(onListPage, [](TformFindDatabaseServer* form) { modal::click(form->btnAbort); });

    DbSession session(QStringLiteral("RemoteSession"));
    EXPECT_FALSE(connect(session));
    EXPECT_EQ(m_messages.shown, (QList<QPair<MessageType, QString>>(11, qMakePair(MessageType::Plain, kNotSent))));
    EXPECT_EQ(traceLines().filter(QStringLiteral(" - Broadcast sent<<")).size(), 11);
}

TEST_F(FindServerTest, WithTwoAdaptersTheChosenOneSendsTheQuery)
{
    m_network.adapters = [] {
        return QStringList { QStringLiteral("first\t127.0.0.1/255.0.0.0\t02-00-00-00-00-0A"),
            QStringLiteral("second\t127.0.0.3/255.0.0.0\t02-00-00-00-00-0B") };
    };
    useNetwork();
    auto server = responder("127.0.0.2", { discoveryAnswer(QStringLiteral("SRV"), freeTcpPort(), 2, QString()) });
    DialogWatch watch;
    watch.when(onAdapterPage, [&](TformFindDatabaseServer* form) {
        EXPECT_TRUE(server->received.isEmpty());
        EXPECT_FALSE(form->btnContinue->isEnabled());
        tapLine(form->lbAdapters, 1);
        EXPECT_EQ(form->labName->text(), QStringLiteral("second"));
        EXPECT_EQ(form->labIP->text(), QStringLiteral("127.0.0.3/255.0.0.0"));
        EXPECT_EQ(form->labMAC->text(), QStringLiteral("02-00-00-00-00-0B"));
        modal::click(form->btnContinue);
    });

    DbSession session(QStringLiteral("RemoteSession"));
    connect(session);
    EXPECT_EQ(name, QStringLiteral("SRV"));
    EXPECT_EQ(DiscoveryLocalAddress, QStringLiteral("127.0.0.3"));
    EXPECT_EQ(server->senders, QList<QHostAddress> { QHostAddress(QStringLiteral("127.0.0.3")) });
    EXPECT_EQ(contents(settingsPath()),
        QByteArray("[Database]\r\nLastServerName=SRV\r\n[Network]\r\nAdapter=02-00-00-00-00-0B\r\n"));
}

// Where a line's text begins, column by column: the runs of ink on the line
// as drawn, apart from each other by more than the space between two words.
QList<int> columnStarts(QListWidget* list, int row)
{
    const QImage image = list->viewport()->grab().toImage();
    const QRect line = list->visualItemRect(list->item(row)).intersected(image.rect());
    const QColor ground = image.pixelColor(line.topLeft() + QPoint(1, 1));
    QList<int> starts;
    int lastInk = -1000;
    for (int x = line.left(); x <= line.right(); ++x) {
        bool ink = false;
        for (int y = line.top(); y <= line.bottom() && !ink; ++y)
            ink = image.pixelColor(x, y) != ground;
        if (!ink)
            continue;
        if (x - lastInk > 16)
            starts << x;
        lastInk = x;
    }
    return starts;
}

// What a line is drawn on: the highlight, or the list's own ground.
QColor lineGround(QListWidget* list, int row)
{
    const QImage image = list->viewport()->grab().toImage();
    return image.pixelColor(list->visualItemRect(list->item(row)).topLeft() + QPoint(1, 1));
}

// Every line a finger high; the columns of every line start where those of the
// first do, one per field; only the selected line (if any) is highlighted.
void expectFingerColumns(QListWidget* list, int columns, int selectedRow)
{
    SCOPED_TRACE(list->objectName().toStdString());
    // The lines are laid out as the screen is next drawn.
    QCoreApplication::processEvents();
    const QList<int> first = columnStarts(list, 0);
    EXPECT_EQ(first.size(), columns) << "run together or apart: " << listLines(list).join(u'|').toStdString();
    for (int row = 0; row < list->count(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_GE(list->visualItemRect(list->item(row)).height(), 48);
        EXPECT_TRUE(list->viewport()->rect().contains(list->visualItemRect(list->item(row))));
        EXPECT_EQ(columnStarts(list, row), first);
        EXPECT_EQ(list->item(row)->isSelected(), row == selectedRow);
        EXPECT_EQ(
            lineGround(list, row), list->palette().color(row == selectedRow ? QPalette::Highlight : QPalette::Base));
    }
}

TEST_F(FindServerTest, ListsShowTheirColumnsApartInFingerHighLinesAndHighlightOnlyTheChoice)
{
    m_network.adapters = [] {
        return QStringList { QStringLiteral("eth0\t127.0.0.1/255.0.0.0\t02-00-00-00-00-0A"),
            QStringLiteral("wlp2s0\t127.0.0.3/255.0.0.0\t02-00-00-00-00-0B"),
            // Two addresses on one adapter are shown apart as well.
            QStringLiteral("enp3s0\t10.1.2.3/255.255.255.010.9.8.7/255.255.0.0\t02-00-00-00-00-0C") };
    };
    useNetwork();
    auto one = responder("127.0.0.1", { discoveryAnswer(QStringLiteral("SRV"), 1, 2, QString()) });
    auto two = responder("127.0.0.2", { discoveryAnswer(QStringLiteral("BACKOFFICE-SERVER"), 1, 2, QString()) });
    DialogWatch watch;
    watch
        .when(onAdapterPage,
            [&](TformFindDatabaseServer* form) {
                // Nothing is chosen yet, so nothing looks chosen.
                expectFingerColumns(form->lbAdapters, 3, -1);
                EXPECT_TRUE(form->labName->text().isEmpty());
                EXPECT_FALSE(form->btnContinue->isEnabled());
                tapLine(form->lbAdapters, 1);
                expectFingerColumns(form->lbAdapters, 3, 1);
                EXPECT_EQ(form->labName->text(), QStringLiteral("wlp2s0"));
                modal::click(form->btnContinue);
            })
        .when(onListPage, [&](TformFindDatabaseServer* form) {
            ASSERT_EQ(form->lbServers->count(), 2);
            expectFingerColumns(form->lbServers, 2, -1);
            tapLine(form->lbServers, 1);
            expectFingerColumns(form->lbServers, 2, 1);
            modal::click(form->btnAbort);
        });

    DbSession session(QStringLiteral("RemoteSession"));
    EXPECT_FALSE(connect(session));
}

// The label shows all of its text: laid out as the label lays it out, the
// text stays inside the label, and the label inside box.
void expectShownWhole(const QLabel* label, const QWidget* box)
{
    SCOPED_TRACE(label->objectName().toStdString());
    const int flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
    const QRect text = label->fontMetrics().boundingRect(label->contentsRect(), flags, label->text());
    EXPECT_TRUE(label->contentsRect().contains(text))
        << label->text().toStdString() << " needs " << text.width() << "x" << text.height() << " of " << label->width()
        << "x" << label->height();
    EXPECT_TRUE(box->rect().contains(QRect(label->mapTo(box, QPoint()), label->size())));
}

// An adapter's every address shows under "Selected Adapter", and every
// server on the list, without scrolling: the list takes the page's room,
// short of the manual address once that shows.
TEST_F(FindServerTest, EveryAddressOfTheAdapterAndEveryServerIsInSight)
{
    m_network.adapters = [] {
        return QStringList { QStringLiteral("eth0\t127.0.0.3/255.0.0.0\t02-00-00-00-00-0A"),
            QStringLiteral("enp3s0\t192.168.200.101/255.255.255.0172.16.200.102/255.255.0.0\t02-00-00-00-00-0C") };
    };
    useNetwork();
    auto one = responder("127.0.0.1", { discoveryAnswer(QStringLiteral("SRV1"), 1, 2, QString()) });
    auto two = responder("127.0.0.2", { discoveryAnswer(QStringLiteral("SRV2"), 1, 2, QString()) });
    auto three = responder("127.0.0.4", { discoveryAnswer(QStringLiteral("SRV3"), 1, 2, QString()) });
    DialogWatch watch;
    watch
        .when(onAdapterPage,
            [&](TformFindDatabaseServer* form) {
                tapLine(form->lbAdapters, 1);
                EXPECT_EQ(form->labIP->text().split(u' ', Qt::SkipEmptyParts),
                    (QStringList { QStringLiteral("192.168.200.101/255.255.255.0"),
                        QStringLiteral("172.16.200.102/255.255.0.0") }));
                // Laid out as the screen is next drawn.
                QCoreApplication::processEvents();
                for (const QLabel* value : { form->labName, form->labIP, form->labMAC })
                    expectShownWhole(value, form->RzGroupBox1);
                EXPECT_LE(form->labIP->geometry().bottom(), form->labMAC->geometry().top());
                tapLine(form->lbAdapters, 0);
                modal::click(form->btnContinue);
            })
        .when(onListPage, [&](TformFindDatabaseServer* form) {
            QListWidget* list = form->lbServers;
            ASSERT_EQ(list->count(), 3);
            QCoreApplication::processEvents();
            EXPECT_EQ(list->verticalScrollBar()->value(), 0);
            for (int row = 0; row < list->count(); ++row)
                EXPECT_TRUE(list->viewport()->rect().contains(list->visualItemRect(list->item(row)))) << row;
            doubleTapHeadline(form);
            ASSERT_TRUE(form->panelServerIP->isVisible());
            EXPECT_LT(list->geometry().bottom(), form->panelServerIP->geometry().top());
            modal::click(form->btnAbort);
        });

    DbSession session(QStringLiteral("RemoteSession"));
    EXPECT_FALSE(connect(session));
}

// An adapter with six addresses: the details show the whole of each value,
// in sight at once or brought into sight by a finger dragging the details,
// as the lists are dragged.
TEST_F(FindServerTest, SixAddressesOfTheAdapterAreAllShown)
{
    QStringList addresses;
    QString field;
    for (int i = 1; i <= 6; ++i) {
        addresses << QStringLiteral("192.168.%1.101/255.255.255.0").arg(200 + i);
        field += addresses.last();
    }
    m_network.adapters = [field] {
        return QStringList { QStringLiteral("eth0\t127.0.0.3/255.0.0.0\t02-00-00-00-00-0A"),
            QStringLiteral("enp3s0\t%1\t02-00-00-00-00-0C").arg(field) };
    };
    useNetwork();
    DialogWatch watch;
    watch.when(onAdapterPage, [&](TformFindDatabaseServer* form) {
        tapLine(form->lbAdapters, 1);
        EXPECT_EQ(form->labIP->text().split(u' ', Qt::SkipEmptyParts), addresses);
        // Laid out as the screen is next drawn: a layout whose size changes
        // asks its parent's to lay out again, one round of events later.
        for (int round = 0; round < 3; ++round)
            QCoreApplication::processEvents();
        QLabel* last = form->labMAC;
        for (const QLabel* value : { form->labName, form->labIP, last }) {
            SCOPED_TRACE(value->objectName().toStdString());
            const int flags = int(value->alignment()) | (value->wordWrap() ? int(Qt::TextWordWrap) : 0);
            const QRect text = value->fontMetrics().boundingRect(value->contentsRect(), flags, value->text());
            EXPECT_TRUE(value->contentsRect().contains(text))
                << "needs " << text.height() << " of " << value->contentsRect().height();
        }
        EXPECT_LE(form->labIP->geometry().bottom(), last->geometry().top());
        // The first lines are in sight; a finger drags the rest, down to the
        // hardware address, into sight.
        EXPECT_TRUE(form->labName->visibleRegion().contains(form->labName->rect()));
        const QPoint start = form->labIP->mapTo(form, QPoint(form->labIP->width() / 2, 4));
        const QPoint end = start - QPoint(0, 3 * form->RzGroupBox1->height());
        QWidget* touched = form->childAt(start);
        const int placeBefore = form->labIP->mapTo(form, QPoint()).y();
        ASSERT_TRUE(touched);
        const auto at = [&](const QPoint& p) { return touched->mapFrom(form, p); };
        QTest::mousePress(touched, Qt::LeftButton, Qt::NoModifier, at(start));
        constexpr int kSteps = 5;
        for (int step = 1; step <= kSteps; ++step)
            QTest::mouseMove(touched, at(start + (end - start) * step / kSteps));
        // The details follow the finger at the next frame.
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->labIP->mapTo(form, QPoint()).y() < placeBefore; }, 2000))
            << "the details stayed where they were";
        QTest::mouseRelease(touched, Qt::LeftButton, Qt::NoModifier, at(end));
        EXPECT_TRUE(QTest::qWaitFor([&] { return last->visibleRegion().contains(last->rect()); }, 5000))
            << "the hardware address stays out of sight";
        form->btnAbortClick();
    });

    DbSession session(QStringLiteral("RemoteSession"));
    EXPECT_FALSE(connect(session));
}

// The size of what is drawn inside area: every pixel that differs from the
// ground at the area's top-left corner.
QSize inkSize(const QImage& image, const QRect& area)
{
    const QColor ground = image.pixelColor(area.topLeft());
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixelColor(x, y) != ground)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink.size();
}

// The name column of a line shows what "Selected Adapter" shows once the line
// is tapped: the whole name, not a part of it cut short with "…".
TEST_F(FindServerTest, AdapterNamesThatFitAreShownWhole)
{
    const QList<QStringList> adapterSets = {
        // Names a fraction of a pixel wider than a whole number of pixels.
        { QStringLiteral("v0\t192.168.1.20/255.255.255.0\t02-00-00-00-00-0A"),
            QStringLiteral("v1\t10.0.0.7/255.0.0.0\t02-00-00-00-00-0B") },
        // A long name beside more addresses than the line holds: the addresses give way.
        { QStringLiteral("eth0\t192.168.1.20/255.255.255.0\t02-00-00-00-00-0A"),
            QStringLiteral("enx00e04c680001\t10.1.2.3/255.255.255.010.9.8.7/255.255.0.0172.16.5.4/255.240.0.0"
                           "\t00-E0-4C-68-00-01") },
    };
    for (const QStringList& adapters : adapterSets) {
        m_network.adapters = [adapters] { return adapters; };
        TformFindDatabaseServer form(m_network);
        form.lbAdapters->addItems(adapters);
        form.ShowPage(3);
        form.show();
        QListWidget* list = form.lbAdapters;
        for (int row = 0; row < list->count(); ++row) {
            tapLine(list, row);
            QCoreApplication::processEvents();
            SCOPED_TRACE(form.labName->text().toStdString());
            const QList<int> starts = columnStarts(list, row);
            ASSERT_EQ(starts.size(), 3);
            const QRect line = list->visualItemRect(list->item(row));
            const QSize inList = inkSize(list->viewport()->grab().toImage(),
                QRect(QPoint(line.left(), line.top()), QPoint(starts[1] - 1, line.bottom())));
            const QImage label = form.labName->grab().toImage();
            const QSize underSelected = inkSize(label, label.rect());
            EXPECT_NEAR(inList.width(), underSelected.width(), 1);
            EXPECT_NEAR(inList.height(), underSelected.height(), 1);
        }
    }
}

bool onSearchingPage(TformFindDatabaseServer* form)
{
    return form->PageControl->currentWidget() == form->tsSearching;
}

void pressEscape(QWidget* form)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(form, &press);
}

TEST_F(FindServerTest, EscapeAndTheWindowManagersCloseDoNothing)
{
    m_network.searchWaitMs = 20;
    m_network.adapters = [] {
        return QStringList { QStringLiteral("first\t127.0.0.1/255.0.0.0\t02-00-00-00-00-0A"),
            QStringLiteral("second\t127.0.0.3/255.0.0.0\t02-00-00-00-00-0B") };
    };
    useNetwork();
    auto listener = responder("127.0.0.3");
    const auto stillOn = [](TformFindDatabaseServer* form, QWidget* page) {
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->PageControl->currentWidget(), page);
        EXPECT_FALSE(form->FAbort);
        EXPECT_TRUE(form->labMessage1->text().isEmpty()) << form->labMessage1->text().toStdString();
    };
    DialogWatch watch;
    watch
        .when(onAdapterPage,
            [&](TformFindDatabaseServer* form) {
                EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowCloseButtonHint));
                pressEscape(form);
                stillOn(form, form->tsAdapter);
                EXPECT_FALSE(form->close());
                stillOn(form, form->tsAdapter);
                tapLine(form->lbAdapters, 1);
                modal::click(form->btnContinue);
            })
        .when(onSearchingPage,
            [&](TformFindDatabaseServer* form) {
                const qsizetype sent = listener->received.size();
                pressEscape(form);
                EXPECT_FALSE(form->close());
                stillOn(form, form->tsSearching);
                EXPECT_LT(sent, 11);
            })
        .when(onListPage, [&](TformFindDatabaseServer* form) {
            // The search ran its course after the keys.
            EXPECT_EQ(listener->received.size(), 11);
            EXPECT_EQ(form->labMessage1->text(), QStringLiteral("A Database Server cannot be found on this network."));
            modal::click(form->btnAbort);
        });

    DbSession session(QStringLiteral("RemoteSession"));
    EXPECT_FALSE(connect(session));
    EXPECT_EQ(status, QStringLiteral("No Data Servers were selected."));
}

TEST(ServerAddress, TakesExactlyFourGroupsOfAByte)
{
    QLineEdit field;
    field.setValidator(new QRegularExpressionValidator(serverAddressPattern(), &field));
    struct Case {
        const char* text;
        QValidator::State typing;
    };
    const Case cases[] = {
        { "192.168.1.20", QValidator::Acceptable },
        { "0.0.0.0", QValidator::Acceptable },
        { "255.255.255.255", QValidator::Acceptable },
        { "10.0", QValidator::Intermediate },
        { "10.0.0.", QValidator::Intermediate },
        { "10", QValidator::Intermediate },
        { "256.1.1.1", QValidator::Invalid },
        { "1.2.3.4.5", QValidator::Invalid },
        { "1.2.3.300", QValidator::Invalid },
        { "01.2.3.4", QValidator::Invalid },
        { "a.b.c.d", QValidator::Invalid },
    };
    for (const Case& c : cases) {
        QString text = QString::fromLatin1(c.text);
        int position = 0;
        EXPECT_EQ(field.validator()->validate(text, position), c.typing) << c.text;
        EXPECT_EQ(isServerAddress(text), c.typing == QValidator::Acceptable) << c.text;
    }
}

TEST_F(FindServerTest, TypedAddressIsKeptOnlyOnceItsSessionOpens)
{
    DbServer pg;
    REQUIRE_POSTGRES(pg);
    m_network.searchWaitMs = 20;
    auto listener = responder("127.0.0.1");
    // 0.0.0.0 reaches this computer without looking like the local server.
    struct Case {
        const char* typed;
        int port;
        bool connects;
        const char* kept;
    };
    const Case cases[] = {
        { "10.0", pg.port, false, "" },
        { "0.0.0.0", freeTcpPort(), false, "" },
        { "0.0.0.0", pg.port, true, "0.0.0.0" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        putSettings("[Database]\r\n" + passwordLine(pg));
        m_network.knownMainPort = c.port;
        useNetwork();
        DialogWatch watch;
        watch.when(onListPage, [&](TformFindDatabaseServer* form) {
            doubleTapHeadline(form);
            ASSERT_TRUE(form->edComputerIP->isVisible());
            QTest::keyClicks(form->edComputerIP, QString::fromLatin1(c.typed));
            EXPECT_EQ(form->edComputerIP->text(), QString::fromLatin1(c.typed));
            modal::click(form->btnClose);
        });
        DbSession session(QStringLiteral("RemoteSession"));
        EXPECT_EQ(connect(session), c.connects) << status.toStdString();
        EXPECT_EQ(IniFile(settingsPath()).readString(QStringLiteral("Database"), QStringLiteral("ServerIP")),
            QString::fromLatin1(c.kept));
    }
}

// The dialog has the touch look of the program's own dialogs and its own
// caption strip, so no window manager frame (nor its close box) surrounds it.
TEST_F(FindServerTest, DialogHasTheTouchLookAndItsOwnCaption)
{
    TformFindDatabaseServer form(m_network);
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    const auto* caption = form.findChild<QLabel*>(QStringLiteral("labCaption"));
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->text(), QStringLiteral("Data Server Discovery"));
    form.setWindowTitle(QStringLiteral("Select Data Server"));
    EXPECT_EQ(caption->text(), QStringLiteral("Select Data Server"));
    for (QWidget* w : std::initializer_list<QWidget*> {
             form.Label3, form.labMessage2, form.lbServers, form.btnClose, form.ckSaveDefault, form.labName }) {
        w->ensurePolished();
        EXPECT_GE(QFontInfo(w->font()).pixelSize(), 19) << w->objectName().toStdString();
        EXPECT_EQ(w->font().family(), QStringLiteral("Liberation Sans")) << w->objectName().toStdString();
    }
    for (QPushButton* button : form.findChildren<QPushButton*>()) {
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_GE(button->height(), 44);
        // Every button lies inside the dialog, below the caption.
        const QRect inDialog(button->mapTo(&form, QPoint(0, 0)), button->size());
        EXPECT_TRUE(form.rect().contains(inDialog));
        EXPECT_GE(inDialog.top(), caption->geometry().bottom());
    }
    const QImage image = form.grab().toImage();
    EXPECT_EQ(image.pixelColor(form.width() - 10, form.height() - 10), QColor(0x41, 0x41, 0x41));
}

} // namespace
