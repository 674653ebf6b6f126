// Station messages between workstations, on loopback with the broadcast
// address and ports injected, and the inactive-login notice.

#include "data/FindServer.h"
#include "dbsetup/Schema.h"
#include "format/Windows1252.h"
#include "support/DataModuleTest.h"
#include "support/EnvironmentOverride.h"
#include "support/Fakes.h"
#include "support/LoopbackResponder.h"
#include "widgets/AppMessage.h"
#include "widgets/ErrorHook.h"

#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <gtest/gtest.h>

namespace
{

// One application message as a form saw it; the defaulted equality lets EXPECT_EQ compare whole
// lists of postings, order included.
struct Posted {
    int message = 0;
    qintptr wParam = 0;
    bool operator==(const Posted&) const = default;
};

// gtest finds this overload through argument-dependent lookup and uses it to print a Posted as
// "message(wParam)" in failure output.
void PrintTo(const Posted& p, std::ostream* os)
{
    *os << p.message << '(' << p.wParam << ')';
}

// A form that keeps the application messages it is sent.
class RecordingForm : public QWidget
{
public:
    using QWidget::QWidget;
    // Holds the postings in arrival order; the tests clear or filter it between checks so each
    // check sees only its own postings.
    QList<Posted> posted;

protected:
    // Every custom event this form gets must be an AppMessage with a zero lParam. The ASSERT only
    // leaves this handler, but the failure is still recorded against the running test.
    void customEvent(QEvent* event) override
    {
        const auto* message = dynamic_cast<AppMessage*>(event);
        ASSERT_NE(message, nullptr) << "event " << event->type() << " is not an application message";
        EXPECT_EQ(message->lParam(), 0);
        posted << Posted { message->message(), message->wParam() };
    }
};

// The sentinel that deliver sends after each datagram. An ION reaches both forms (see the "ION"
// case), so both forms show when the listener has caught up.
const Posted kMarker { AppMessage::kIonCommand, 7777 };

// A loopback socket that hears the broadcasts to a port beside the listener.
class Probe
{
public:
    // ShareAddress with ReuseAddressHint lets the probe bind the same loopback broadcast port as
    // the module's listener, so both hear the broadcasts. A failed bind is only an EXPECT here,
    // because a constructor cannot return early on ASSERT.
    explicit Probe(quint16 port)
    {
        EXPECT_TRUE(m_socket.bind(kLoopbackBroadcast, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint))
            << m_socket.errorString().toStdString();
    }
    // Drains only the datagrams already queued and never waits, so callers must first wait,
    // through deliver's sentinel or qWaitFor.
    QList<QNetworkDatagram> take()
    {
        QList<QNetworkDatagram> result;
        while (m_socket.hasPendingDatagrams())
            result << m_socket.receiveDatagram();
        return result;
    }

private:
    QUdpSocket m_socket;
};

class StationMessagesTest : public ::testing::Test
{
protected:
    // Both listen and broadcast addresses are loopback broadcast. The loop keeps drawing until the
    // server port differs from the client port, so the two listeners' traffic can be told apart.
    // The name "timeclock.exe" makes the default listener bind the client port.
    void SetUp() override
    {
        network.broadcastAddress = kLoopbackBroadcast;
        network.listenAddress = kLoopbackBroadcast;
        network.clientPort = freeUdpPort();
        do
            network.serverPort = freeUdpPort();
        while (network.serverPort == network.clientPort);
        network.programName = QStringLiteral("timeclock.exe");
        module.setStationNetwork(network);
        setAppMainForm(&mainForm);
        DiscoveryLocalAddress = QStringLiteral("127.0.0.1");
        // Unhandled errors are collected instead of ending the run; a test then checks that the
        // list is still empty.
        setUnhandledErrorHandler([this](const std::exception& e) { errors << QString::fromUtf8(e.what()); });
    }

    void send(const QByteArray& datagram, quint16 port)
    {
        // A short or failed write returns a count other than the datagram's size and stops the
        // test.
        ASSERT_EQ(m_sender.writeDatagram(datagram, kLoopbackBroadcast, port), datagram.size());
    }
    // Sends the datagram, then one that every form hears, and waits for that:
    // what the forms got before it is what the datagram posted.
    void deliver(const QByteArray& datagram, quint16 port)
    {
        // The sentinel goes out after the datagram on the same port, so once both forms hold it,
        // whatever the datagram posted has already arrived. This is also the only way to confirm
        // that a datagram posted nothing. The sentinel is then removed, leaving only the
        // datagram's postings.
        send(datagram, port);
        send("TILL-9<ION:7777\r\n", port);
        ASSERT_TRUE(QTest::qWaitFor([this] {
            return mainForm.posted.contains(kMarker) && otherForm.posted.contains(kMarker);
        })) << "the listener did not hear "
            << datagram.toStdString();
        mainForm.posted.removeAll(kMarker);
        otherForm.posted.removeAll(kMarker);
    }
    // Applies the changed program name and restarts listening. The program name decides the port:
    // the order monitor's name gets the server port.
    void listenAs(const QString& programName)
    {
        network.programName = programName;
        module.setStationNetwork(network);
        module.NetworkListen(true);
        ASSERT_EQ(module.ListenSocket.state(), QAbstractSocket::BoundState);
    }

    StationNetwork network;
    // Records the message boxes shown, as (type, text) pairs.
    FakeMessages messages;
    TDataModuleMain module;
    RecordingForm mainForm;
    // A second top-level form, used to check which messages go to every form and which go only to
    // the main form.
    RecordingForm otherForm;
    QStringList errors;

private:
    // Unbound and used only to write test datagrams.
    QUdpSocket m_sender;
};

TEST_F(StationMessagesTest, EachDatagramPostsToTheFormsItsCommandNames)
{
    // The sender prefix this workstation puts on its own messages, encoded in Windows-1252 as the
    // module writes it.
    const QByteArray self = toWindows1252(GetComputerID());
    const QList<Posted> none;
    const QList<Posted> dis3 { { AppMessage::kDisCommand, 3 } };
    const QList<Posted> table { { AppMessage::kTableUpdate, -1 } };
    struct Case {
        const char* what;
        QByteArray datagram;
        QList<Posted> toMain;
        QList<Posted> toOther;
    };
    // Each case gives a datagram and the postings each form should get. DIS goes only to the main
    // form with its integer. A TAB not from this workstation, or with no sender, posts
    // kTableUpdate with -1 to both forms. A TAB from this workstation is ignored whatever its
    // case. For the limit: "TILL-9<DIS:" is 11 characters, so with 88 zeros and a "3" the line is
    // 100 characters and is heard; with 89 zeros it is 101 and is dropped. With "\r\n\r\n", only
    // one pair is stripped, and "3\r\n" is not an integer.
    const Case cases[] = {
        { "DIS from this workstation", self + "<DIS:3\r\n", dis3, none },
        { "DIS from another", "TILL-9<DIS:-12\r\n", { { AppMessage::kDisCommand, -12 } }, none },
        { "TAB from this workstation", self + "<TAB:Orders;12\r\n", none, none },
        { "TAB from this workstation, other case", self.toUpper() + "<TAB:Orders;12\r\n", none, none },
        { "TAB from another", "TILL-9<TAB:Orders;12\r\n", table, table },
        { "without <: no sender", "TAB:Orders;12\r\n", table, table },
        { "< first: no sender", "<TAB:Orders\r\n", table, table },
        { "ION", "TILL-9<ION:2\r\n", { { AppMessage::kIonCommand, 2 } }, { { AppMessage::kIonCommand, 2 } } },
        { "DIS not an integer", "TILL-9<DIS:3x\r\n", none, none },
        { "ION without argument", "TILL-9<ION:\r\n", none, none },
        { "command not first: its argument is not the number", "TILL-9< DIS:3\r\n", none, none },
        { "no line end: nothing of the message is cut", "TILL-9<DIS:3", dis3, none },
        { "only one line end goes", "TILL-9<DIS:3\r\n\r\n", none, none },
        { "QON to a program that is not the order monitor", "TILL-9<QON:PREPBOARD.EXE\r\n", none, none },
        { "line end alone", "\r\n", none, none },
        { "longest line heard", "TILL-9<DIS:" + QByteArray(88, '0') + "3\r\n", dis3, none },
        { "line past the limit", "TILL-9<DIS:" + QByteArray(89, '0') + "3\r\n", none, none },
    };
    // The name "timeclock.exe" from SetUp puts the listener on the client port.
    module.NetworkListen(true);
    ASSERT_EQ(module.ListenSocket.localPort(), network.clientPort);
    // Catches any reply on the client port, so the end of the test can confirm that no case drew
    // the order monitor's ION:1 answer.
    Probe client(network.clientPort);
    for (const Case& c : cases) {
        deliver(c.datagram, network.clientPort);
        EXPECT_EQ(mainForm.posted, c.toMain) << c.what;
        EXPECT_EQ(otherForm.posted, c.toOther) << c.what;
        // Cleared after every case so that each case is compared alone.
        mainForm.posted.clear();
        otherForm.posted.clear();
    }
    // A bad argument is dropped quietly, and nobody was answered.
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(messages.shown.isEmpty());
    for (const QNetworkDatagram& d : client.take())
        EXPECT_NE(d.data(), self + "<ION:1\r\n");
}

TEST_F(StationMessagesTest, SendersBroadcastOneDatagramFromTheDiscoveryAddress)
{
    Probe client(network.clientPort);
    Probe server(network.serverPort);
    // The é is there to show the encoding: it leaves as the single Windows-1252 byte 0xE9.
    module.SendNetworkTableUpdate(QStringLiteral("Orders"), QStringLiteral("12;caf\u00e9"));
    module.SendServerNetworkMessage(QStringLiteral("QON:PREPBOARD.EXE"));
    const QByteArray self = toWindows1252(GetComputerID());

    // Each sender socket closes once its datagram is out. Waiting for both to close means both
    // datagrams have been sent before the probes are drained.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return module.SendClientSocket.state() == QAbstractSocket::UnconnectedState
            && module.SendServerSocket.state() == QAbstractSocket::UnconnectedState;
    })) << "a sender stayed open";
    const QList<QNetworkDatagram> toClients = client.take();
    ASSERT_EQ(toClients.size(), 1);
    EXPECT_EQ(toClients[0].data(), self + "<TAB:Orders;12;caf\xe9\r\n");
    // The source address is localhost because SetUp set the discovery address to 127.0.0.1.
    EXPECT_EQ(toClients[0].senderAddress().toIPv4Address(), QHostAddress(QHostAddress::LocalHost).toIPv4Address());
    const QList<QNetworkDatagram> toServer = server.take();
    ASSERT_EQ(toServer.size(), 1);
    EXPECT_EQ(toServer[0].data(), self + "<QON:PREPBOARD.EXE\r\n");
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(StationMessagesTest, TheOrderMonitorListensOnItsPortAndAnswersItsOwnName)
{
    // Under the order monitor's name the listener binds the server port, where QON questions are
    // sent.
    listenAs(QStringLiteral("PrepBoard.exe"));
    ASSERT_EQ(module.ListenSocket.localPort(), network.serverPort);
    Probe client(network.clientPort);
    const QByteArray answer = toWindows1252(GetComputerID()) + "<ION:1\r\n";

    // The question names the program in lower case and is still answered, so the name is compared
    // without regard to case. The answer, this workstation's ID followed by ION:1, goes out on the
    // client port.
    deliver("TILL-9<QON:prepboard.exe\r\n", network.serverPort);
    // Every poll drains the probe, so this succeeds only when a single poll sees exactly one
    // datagram and it is the answer.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QList<QNetworkDatagram> heard = client.take();
        return heard.size() == 1 && heard[0].data() == answer;
    })) << "the order monitor did not answer";

    // A question naming a different program gets no answer and posts nothing to the forms.
    deliver("TILL-9<QON:TIMECLOCK.EXE\r\n", network.serverPort);
    EXPECT_TRUE(client.take().isEmpty());
    EXPECT_TRUE(mainForm.posted.isEmpty());

    // A program named in the question that is not the order monitor stays silent.
    listenAs(QStringLiteral("TIMECLOCK.EXE"));
    deliver("TILL-9<QON:TIMECLOCK.EXE\r\n", network.clientPort);
    for (const QNetworkDatagram& d : client.take())
        EXPECT_NE(d.data(), answer);
}

TEST_F(StationMessagesTest, ListenerStopsAndAPortInUseLeavesItClosedQuietly)
{
    // Unnamed, the program goes by its executable's name as the suite writes names.
    EXPECT_EQ(stationProgramName(), QStringLiteral("test_data.exe"));
    network.programName.clear();
    module.setStationNetwork(network);
    module.NetworkListen(true);
    ASSERT_EQ(module.ListenSocket.state(), QAbstractSocket::BoundState);
    EXPECT_EQ(module.ListenSocket.localPort(), network.clientPort);
    module.NetworkListen(false);
    EXPECT_EQ(module.ListenSocket.state(), QAbstractSocket::UnconnectedState);

    QUdpSocket holder;
    // DontShareAddress makes the holder keep the port to itself, so the listener's own bind must
    // fail.
    ASSERT_TRUE(holder.bind(kLoopbackBroadcast, network.clientPort, QUdpSocket::DontShareAddress));
    module.NetworkListen(true);
    // The failed bind leaves the socket unconnected and shows no message box.
    EXPECT_EQ(module.ListenSocket.state(), QAbstractSocket::UnconnectedState);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(StationMessagesTest, AMessageThatCannotGoOutIsShownAndTheSenderClosed)
{
    // Two local addresses that cannot be used to send: text that does not parse as an address, and
    // the IPv6 loopback address. Each must show exactly one plain message and leave the sender
    // closed.
    for (const char* local : { "not an address", "::1" }) {
        DiscoveryLocalAddress = QString::fromUtf8(local);
        messages.shown.clear();
        module.SendClientNetworkMessage(QStringLiteral("DIS:3"));
        ASSERT_EQ(messages.shown.size(), 1) << local;
        EXPECT_EQ(messages.shown[0].first, MessageType::Plain);
        EXPECT_EQ(messages.shown[0].second, QStringLiteral("The network message could not be sent"));
        EXPECT_EQ(module.SendClientSocket.state(), QAbstractSocket::UnconnectedState) << local;
    }
}

TEST_F(StationMessagesTest, BroadcastReachesEveryFormAndNothingElse)
{
    // A child form and a popup window must both be skipped; only the main form and the other
    // top-level form get the broadcast.
    RecordingForm child(&otherForm);
    RecordingForm popup(nullptr);
    popup.setWindowFlags(Qt::Popup);
    module.BroadcastMessageToThisApp(AppMessage::kBase + 5);
    // The broadcast posts its events, so they must be dispatched before the lists are checked.
    QCoreApplication::sendPostedEvents();
    const QList<Posted> once { { AppMessage::kBase + 5, 0 } };
    EXPECT_EQ(mainForm.posted, once);
    EXPECT_EQ(otherForm.posted, once);
    EXPECT_TRUE(child.posted.isEmpty());
    EXPECT_TRUE(popup.posted.isEmpty());

    // Below Qt's user range a number is one of Qt's own events.
    EXPECT_THROW(module.BroadcastMessageToThisApp(QEvent::MouseButtonPress), std::out_of_range);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(otherForm.posted, once);
}

TEST_F(StationMessagesTest, OpenDataConnectionTellsEveryFormOnlyWhenItOpened)
{
    QTemporaryDir config;
    QTemporaryDir data;
    EnvironmentOverride environment;
    // The configuration and database folders point at temporary directories, and the database
    // engine is SQLite.
    environment.set("XDG_CONFIG_HOME", QFile::encodeName(config.path()))
        .set("CVN_DB_ENGINE", "sqlite")
        .set("CVN_DB_FOLDER", QFile::encodeName(data.path()));
    FakeClock clock;
    // Sets the global DataModuleMain to this module for the opening code.
    DataModuleMain = &module;

    // No tables yet: the connection fails and nobody is told.
    EXPECT_FALSE(module.OpenDataConnection(true));
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(otherForm.posted.isEmpty());

    // Creates the data and system databases in the temporary folder through a "setup" connection,
    // which is closed after each one. After that the module's own open succeeds.
    DbServer files;
    files.dataFolder = data.path();
    for (const auto& [name, role] : { std::pair { "CVN Data", DbRole::Data }, { "CVN System Data", DbRole::System } }) {
        createSchema(Database::open(files, QString::fromUtf8(name), QStringLiteral("setup")), role);
        Database::close(QStringLiteral("setup"));
    }
    EXPECT_TRUE(module.OpenDataConnection(false));
    EXPECT_TRUE(module.DatabaseApp.isOpen());
    QCoreApplication::sendPostedEvents();
    const QList<Posted> opened { { AppMessage::kDataConnectionOpened, 0 } };
    EXPECT_EQ(mainForm.posted, opened);
    EXPECT_EQ(otherForm.posted, opened);
}

// The inactive-login timer, switched by logging in and out.
class InactiveLoginTest : public DataModuleTest
{
protected:
    // If the base setup skipped the test or failed fatally, the staff insert is not done. The
    // staff member inserted here logs in with the PIN 5555.
    void SetUp() override
    {
        DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        insertStaff({ QStringLiteral("101"), QStringLiteral("5555"), 3, QStringLiteral("Full Time"),
            QStringLiteral("Bob"), QStringLiteral("Baker") });
    }
    void logIn()
    {
        ASSERT_TRUE(dm().LoginUser(QString(), QStringLiteral("5555"), true, false));
        // The login time comes from the fake clock, and tickPosts sets the clock relative to it.
        loggedInAt = clock.now();
    }
    // One tick with the idle time and the time since the login given.
    bool tickPosts(int idleSeconds, int sinceLogin)
    {
        idle.seconds = idleSeconds;
        clock.set(loggedInAt.addSecs(sinceLogin));
        form.posted.clear();
        dm().TimerInactiveLoginTimer();
        QCoreApplication::sendPostedEvents();
        const bool posted = form.posted == QList<Posted> { { AppMessage::kInactiveLogin, 0 } };
        EXPECT_TRUE(posted || form.posted.isEmpty());
        return posted;
    }

    FakeClock clock;
    FakeIdle idle;
    FakeMessages messages;
    RecordingForm form;
    QDateTime loggedInAt;
};

TEST_P(InactiveLoginTest, LoginStartsTheTimerOnlyWhenSwitchedOnAndLogoutStopsIt)
{
    logIn();
    // Auto timed logout is off by default here, so logging in does not start the timer.
    EXPECT_FALSE(dm().TimerInactiveLogin.isActive());

    dm().setAutoTimedLogOut(true);
    dm().setAutoLogoutSeconds(30);
    logIn();
    EXPECT_TRUE(dm().TimerInactiveLogin.isActive());
    EXPECT_EQ(dm().TimerInactiveLogin.interval(), 1000);
    // The running timer itself posts once the user has been idle too long.
    idle.seconds = 31;
    clock.set(loggedInAt.addSecs(31));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !form.posted.isEmpty(); }, 5000));

    dm().ClearUserLogin();
    EXPECT_FALSE(dm().TimerInactiveLogin.isActive());
    logIn();
    // With the switch turned off, the next login stops the timer that the earlier login had
    // started.
    dm().setAutoTimedLogOut(false);
    logIn();
    EXPECT_FALSE(dm().TimerInactiveLogin.isActive());
}

TEST_P(InactiveLoginTest, PostsWhileBothIdleAndLoginTimeExceedTheSeconds)
{
    dm().setAutoLogoutSeconds(30);
    logIn();
    // Both times must be strictly greater than the limit: 31 against 30 posts, and 30 does not.
    // The post repeats at every tick while that holds.
    EXPECT_TRUE(tickPosts(31, 31));
    EXPECT_TRUE(tickPosts(31, 31)) << "posted again at every tick";
    EXPECT_FALSE(tickPosts(30, 31));
    EXPECT_FALSE(tickPosts(31, 30));
    // A clock set back counts the time between, either way.
    EXPECT_TRUE(tickPosts(31, -31));

    // A limit of zero or below turns posting off, however long the idle time.
    dm().setAutoLogoutSeconds(0);
    EXPECT_FALSE(tickPosts(1000000, 1000000));
    dm().setAutoLogoutSeconds(-5);
    EXPECT_FALSE(tickPosts(1000000, 1000000));
}

// Registers this fixture's TEST_P cases with the parameters the macro supplies.
CVN_DB_TEST_SUITE(InactiveLoginTest);

} // namespace
