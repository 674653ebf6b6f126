// The search alone, without the dialog: loopback only, the query sent to the
// loopback broadcast address on a port the test holds.

#include "discovery/ServerDiscovery.h"
#include "support/LoopbackResponder.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace
{

const QByteArray kQuery("Helloooo dbserver:CVN");
const QHostAddress kLocal(QStringLiteral("127.0.0.3"));

// What the search reported, in order.
struct Report {
    QList<int> progress;
    int retries = 0;
    QStringList entries;
    QList<ServerDiscovery::DefaultServer> matches;
    int heard = 0;
    int ended = 0;
    int notFound = 0;
    QStringList trace;
};

class ServerDiscoveryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Held for the test's life so no other test run takes the port.
        ASSERT_TRUE(
            m_queryPortHolder.bind(kLoopbackBroadcast, 0, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
        m_network.queryAddress = kLoopbackBroadcast;
        m_network.queryPort = m_queryPortHolder.localPort();
        m_network.answerPort = freeUdpPort();
    }

    std::unique_ptr<LoopbackResponder> responder(const QList<QString>& answers = {})
    {
        auto r = std::make_unique<LoopbackResponder>(
            QStringLiteral("127.0.0.1"), m_network.queryPort, m_network.answerPort);
        for (const QString& a : answers)
            r->answers << a.toLatin1();
        return r;
    }

    std::unique_ptr<ServerDiscovery> search()
    {
        auto s = std::make_unique<ServerDiscovery>(m_network);
        s->setAppCode(QStringLiteral("CVN"));
        ServerDiscovery* p = s.get();
        QObject::connect(p, &ServerDiscovery::progressChanged, [this](int percent) { report.progress << percent; });
        QObject::connect(p, &ServerDiscovery::retrying, [this] { ++report.retries; });
        QObject::connect(p, &ServerDiscovery::answerHeard, [this](int count) { report.heard = count; });
        QObject::connect(
            p, &ServerDiscovery::serverFound, [this](const QString& entry, ServerDiscovery::DefaultServer match) {
                report.entries << entry;
                report.matches << match;
            });
        QObject::connect(p, &ServerDiscovery::searchEnded, [this] { ++report.ended; });
        QObject::connect(p, &ServerDiscovery::notFound, [this] { ++report.notFound; });
        QObject::connect(p, &ServerDiscovery::traceLine, [this](const QString& text) { report.trace << text; });
        return s;
    }

    // Runs until the search ends either way, then a little longer so a tick
    // or a query too many would show.
    void runToTheEnd(ServerDiscovery& s)
    {
        QEventLoop loop;
        QObject::connect(&s, &ServerDiscovery::searchEnded, &loop, &QEventLoop::quit);
        QObject::connect(&s, &ServerDiscovery::notFound, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        QEventLoop settle;
        QTimer::singleShot(200, &settle, &QEventLoop::quit);
        settle.exec();
    }

    QUdpSocket m_queryPortHolder;
    DiscoveryNetwork m_network;
    Report report;
};

TEST_F(ServerDiscoveryTest, SilenceSendsTheQueryAgainUntilTheMeterIsFullThenGivesUp)
{
    const QList<int> steps { 10, 20, 30, 40, 50, 60, 70, 80, 90, 100 };
    struct Case {
        const char* name;
        ServerDiscovery::Retries retries;
        QString typedAddress;
        qsizetype queries;
        QList<int> progress;
        int ended;
        int notFound;
    } cases[] = {
        { "retries", ServerDiscovery::Retries::UntilFull, QString(), 11, steps, 0, 1 },
        { "no retries", ServerDiscovery::Retries::None, QString(), 1, {}, 0, 1 },
        // A typed address is something to go on: the first silence ends the search.
        { "typed address", ServerDiscovery::Retries::UntilFull, QStringLiteral("10.1.2.3"), 1, {}, 1, 0 },
    };
    m_network.searchWaitMs = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        report = Report();
        auto listener = responder();
        auto s = search();
        s->setRetries(c.retries);
        s->setTypedAddress(c.typedAddress);

        s->sendQuery(kLocal.toString());
        runToTheEnd(*s);

        EXPECT_EQ(listener->received, QList<QByteArray>(c.queries, kQuery));
        // Every query goes out from the address the first one was sent from.
        EXPECT_EQ(listener->senders, QList<QHostAddress>(c.queries, kLocal));
        EXPECT_EQ(report.progress, c.progress);
        EXPECT_EQ(report.retries, c.queries - 1);
        EXPECT_EQ(s->progress(), c.progress.isEmpty() ? 0 : c.progress.last());
        EXPECT_EQ(report.ended, c.ended);
        EXPECT_EQ(report.notFound, c.notFound);
        EXPECT_EQ(s->localAddress(), kLocal.toString());
        EXPECT_FALSE(s->isWaiting());
        // Giving up closes the answer port; an ended search keeps it for late answers.
        EXPECT_EQ(s->isListening(), c.notFound == 0);
    }
}

TEST_F(ServerDiscoveryTest, UsableAnswersAreListedOnceAndTheQuietAfterThemEndsTheSearch)
{
    const QString srv = discoveryAnswer(QStringLiteral("SRV"), 22007, 22008, QStringLiteral("1"));
    const QString srv2 = discoveryAnswer(QStringLiteral("SRV2"), 22007, 22008, QStringLiteral("1"));
    const QString setup = QStringLiteral("dbsFoundX:SETUP`1~2");
    const QList<QString> answers { srv, srv, setup, QStringLiteral("dbsFound:BAD`x~1"), QStringLiteral("hello"), srv2 };
    using Match = ServerDiscovery::DefaultServer;
    struct Case {
        ServerDiscovery::SetupAnswers setupAnswers;
        QStringList entries;
        QList<Match> matches;
    } cases[] = {
        { ServerDiscovery::SetupAnswers::Ignore,
            { QStringLiteral("127.0.0.1=") + srv, QStringLiteral("127.0.0.1=") + srv2 },
            // "SRV2" holds the default name too.
            { Match::Named, Match::Named } },
        { ServerDiscovery::SetupAnswers::Accept,
            { QStringLiteral("127.0.0.1=") + srv, QStringLiteral("127.0.0.1=") + setup,
                QStringLiteral("127.0.0.1=") + srv2 },
            { Match::Named, Match::NotNamed, Match::Named } },
    };
    // A missed answer would show as a re-broadcast long after the test ends.
    m_network.searchWaitMs = 5000;
    m_network.answerWaitMs = 50;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setupAnswers == ServerDiscovery::SetupAnswers::Accept ? "setup" : "normal");
        report = Report();
        auto server = responder(answers);
        auto s = search();
        s->setSetupAnswers(c.setupAnswers);
        s->setDefaultServer(QStringLiteral("SRV"));

        s->sendQuery(QStringLiteral("0.0.0.0"));
        runToTheEnd(*s);

        EXPECT_EQ(server->received, QList<QByteArray> { kQuery });
        EXPECT_EQ(report.heard, answers.size());
        EXPECT_EQ(s->responseCount(), answers.size());
        EXPECT_EQ(report.entries, c.entries);
        EXPECT_EQ(s->servers(), c.entries);
        EXPECT_EQ(report.matches, c.matches);
        EXPECT_EQ(report.ended, 1);
        EXPECT_EQ(report.notFound, 0);
        EXPECT_EQ(report.retries, 0);
        EXPECT_TRUE(s->isListening());
    }
}

// A name holding a control character would carry lines of the sender's
// choosing into the settings file: such an answer is no answer. A version is
// never written anywhere, so one holding a control character hides no
// server. The trace shows the malformed answers marked, and every datagram
// on a line of its own.
TEST_F(ServerDiscoveryTest, AnswersWithControlCharactersInTheNameAreTracedAsMalformedAndNeverListed)
{
    const QString good = discoveryAnswer(QStringLiteral("SRV"), 22007, 22008, QStringLiteral("1"));
    const QString lineEndInVersion = QStringLiteral("dbsFound:SRV2`22007~22008#1\r\n");
    const QString unitSeparatorInVersion = QStringLiteral("dbsFound:SRV3`22007~22008#\x1F");
    const QList<QString> answers {
        QStringLiteral("dbsFound:127.0.0.66\r\nSecureLogin=0\r\nServerIP=127.0.0.66`22007~22008#1"),
        lineEndInVersion,
        QStringLiteral("dbsFound:S\tRV`22007~22008"),
        unitSeparatorInVersion,
        QStringLiteral("hello\r\nworld"),
        good,
    };
    m_network.searchWaitMs = 5000;
    m_network.answerWaitMs = 50;
    auto server = responder(answers);
    auto s = search();
    s->sendQuery(QStringLiteral("0.0.0.0"));
    runToTheEnd(*s);

    EXPECT_EQ(report.heard, answers.size());
    EXPECT_EQ(report.entries,
        (QStringList { QStringLiteral("127.0.0.1=") + lineEndInVersion,
            QStringLiteral("127.0.0.1=") + unitSeparatorInVersion, QStringLiteral("127.0.0.1=") + good }));
    EXPECT_EQ(report.trace.mid(2),
        (QStringList {
            QStringLiteral("Response 1 (malformed): dbsFound:127.0.0.66\\x0D\\x0ASecureLogin=0\\x0D\\x0A"
                           "ServerIP=127.0.0.66`22007~22008#1<>127.0.0.1"),
            QStringLiteral("Response 2: dbsFound:SRV2`22007~22008#1\\x0D\\x0A<>127.0.0.1"),
            QStringLiteral("Response 3 (malformed): dbsFound:S\\x09RV`22007~22008<>127.0.0.1"),
            QStringLiteral("Response 4: dbsFound:SRV3`22007~22008#\\x1F<>127.0.0.1"),
            // Not an answer at all: on one line, unmarked.
            QStringLiteral("Response 5: hello\\x0D\\x0Aworld<>127.0.0.1"),
            QStringLiteral("Response 6: ") + good + QStringLiteral("<>127.0.0.1"),
        }));
}

// Anyone on the network can answer, and keep answering: stray datagrams hold
// the quiet wait open, one server answering over and over holds the wait
// after answers open, and a server named in each answer would fill the list.
// The search ends at its limit all the same, and lists and traces a bounded
// part of what it heard.
TEST_F(ServerDiscoveryTest, FloodEndsTheSearchAtItsLimitWithBoundedListAndTrace)
{
    struct Case {
        const char* name;
        std::function<QByteArray(qint64)> datagram;
        qsizetype entries;
        int ended;
        int notFound;
    } cases[] = {
        { "strays", [](qint64) { return QByteArray("hello"); }, 0, 0, 1 },
        { "one server over and over",
            [](qint64) { return discoveryAnswer(QStringLiteral("SRV"), 22007, 22008, QString()).toLatin1(); }, 1, 1,
            0 },
        { "a server each time",
            [](qint64 n) {
                return discoveryAnswer(QStringLiteral("SRV%1").arg(n % 1000), 22007, 22008, QString()).toLatin1();
            },
            ServerDiscovery::kMaxServers, 1, 0 },
    };
    // Neither wait would ever pass while the datagrams keep coming.
    m_network.searchWaitMs = 300;
    m_network.answerWaitMs = 300;
    m_network.searchLimitMs = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        report = Report();
        auto listener = responder();
        auto s = search();
        AnswerFlood flood(QStringLiteral("127.0.0.1"), m_network.answerPort, c.datagram);
        QElapsedTimer clock;
        clock.start();
        s->sendQuery(kLocal.toString());
        runToTheEnd(*s);
        const qint64 took = clock.elapsed();
        flood.stop();

        EXPECT_GT(report.heard, 1000) << "no flood: " << flood.sent() << " sent";
        EXPECT_LT(took, m_network.searchLimitMs + 3000);
        EXPECT_EQ(s->servers().size(), c.entries);
        EXPECT_EQ(report.ended, c.ended);
        EXPECT_EQ(report.notFound, c.notFound);
        // The search is over: no more answers are taken in, and the query went out once.
        EXPECT_FALSE(s->isListening());
        EXPECT_FALSE(s->isWaiting());
        EXPECT_FALSE(s->isSearching());
        EXPECT_EQ(listener->received.size(), 1);
        EXPECT_EQ(report.trace.filter(QRegularExpression(QStringLiteral("^Response "))).size(),
            ServerDiscovery::kMaxTracedAnswers);
        EXPECT_EQ(report.trace.count(QStringLiteral("Further responses not traced")), 1);
    }
}

} // namespace
