#include "support/DbTest.h"
#include "support/LinkCuttingProxy.h"
#include "support/MessageLanguage.h"

#include <QMutex>
#include <atomic>
#include <gtest/gtest.h>

namespace
{

// What Qt warns of while it lives, from any thread.
class QtWarnings
{
public:
    QtWarnings() : m_previous(qInstallMessageHandler(&QtWarnings::note)) { s_current = this; }
    ~QtWarnings()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QtWarnings(const QtWarnings&) = delete;
    QtWarnings& operator=(const QtWarnings&) = delete;

    QStringList holding(const QString& text) const
    {
        const QMutexLocker locker(&m_lock);
        return m_texts.filter(text);
    }

private:
    static void note(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        if (QtWarnings* current = s_current) {
            const QMutexLocker locker(&current->m_lock);
            current->m_texts << text;
        }
    }

    static inline std::atomic<QtWarnings*> s_current { nullptr };
    QtMessageHandler m_previous;
    mutable QMutex m_lock;
    QStringList m_texts;
};

const QString kInsertSample = QStringLiteral("INSERT INTO \"Sample\" VALUES (?, ?)");

// Connections that the server drops under the program, as a restart or a
// network blip does. Only a server can drop them, so only PostgreSQL runs these.

class ServerLossTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_killer = openDatabase(QStringLiteral("killer"), QStringLiteral("killer"));
    }

    // The "data" database through the relay, with one row in "Sample".
    Database openSampleThrough(LinkCuttingProxy& relay, const QString& name)
    {
        openDatabase(QStringLiteral("data"));
        Database db = relay.open(server(), remoteName(QStringLiteral("data")), name);
        db.execute(QStringLiteral("CREATE TABLE \"Sample\" (\"Number\" INTEGER, \"Name\" VARCHAR(20))"));
        db.execute(kInsertSample, { 1, QStringLiteral("first") });
        return db;
    }

    static qint64 backendPid(const Database& db)
    {
        DbQuery query(db, QStringLiteral("SELECT pg_backend_pid()"));
        query.exec();
        return query.next() ? query.integer(0) : -1;
    }

    // Ends the backends serving a database, as a restarting server does,
    // and waits until they are gone.
    void dropConnectionsTo(const QString& role)
    {
        DbQuery kill(m_killer,
            QStringLiteral("SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity "
                           "WHERE datname = ? AND pid <> pg_backend_pid()"));
        kill.bind(remoteName(role)).exec();
        int killed = 0;
        while (kill.next())
            killed += kill.boolean(0) ? 1 : 0;
        ASSERT_GT(killed, 0) << "no connection to " << role.toStdString() << " was ended";
    }

    static void expectLost(const Database& db, const QString& sql)
    {
        try {
            db.execute(sql);
            ADD_FAILURE() << sql.toStdString() << " ran on a dropped connection";
        } catch (const DbError& e) {
            EXPECT_EQ(e.code(), DbErrorCode::ConnectionLost) << e.what();
            EXPECT_TRUE(e.serverUnreachable()) << e.what();
        }
    }

    static qint64 rowCount(const Database& db)
    {
        DbQuery count(db, QStringLiteral("SELECT COUNT(*) FROM \"Sample\""));
        count.exec();
        return count.next() ? count.integer(0) : -1;
    }

    Database m_killer;
};

TEST_P(ServerLossTest, TheActionAfterTheLossReconnectsWithItsSessionSetUp)
{
    Database db = openDatabase(QStringLiteral("data"));
    const qint64 before = backendPid(db);
    dropConnectionsTo(QStringLiteral("data"));

    expectLost(db, QStringLiteral("SELECT 1"));
    const qint64 after = backendPid(db);
    EXPECT_NE(after, -1);
    EXPECT_NE(after, before);
    // The lock wait set when the connection first opened holds on the new one.
    DbQuery lockTimeout(db, QStringLiteral("SHOW lock_timeout"));
    lockTimeout.exec();
    ASSERT_TRUE(lockTimeout.next());
    EXPECT_EQ(lockTimeout.text(0), QStringLiteral("2s"));
}

TEST_P(ServerLossTest, ALossInsideAWriteTransactionKeepsItWhole)
{
    Database db = openDatabase(QStringLiteral("data"));
    db.execute(QStringLiteral("CREATE TABLE \"Sample\" (\"Number\" INTEGER, \"Name\" VARCHAR(20))"));
    {
        WriteTransaction tx(db);
        db.execute(kInsertSample, { 1, QStringLiteral("first") });
        dropConnectionsTo(QStringLiteral("data"));
        expectLost(db, QStringLiteral("INSERT INTO \"Sample\" VALUES (2, 'second')"));
        // Still inside the transaction: a fresh connection would run this on its own.
        expectLost(db, QStringLiteral("INSERT INTO \"Sample\" VALUES (3, 'third')"));
        EXPECT_THROW(tx.commit(), DbError);
    }
    EXPECT_EQ(rowCount(db), 0);

    WriteTransaction again(db);
    db.execute(kInsertSample, { 4, QStringLiteral("fourth") });
    again.commit();
    EXPECT_EQ(rowCount(db), 1);
}

TEST_P(ServerLossTest, StatementsKeptOnALostConnectionGoWithIt)
{
    Database db = openDatabase(QStringLiteral("data"));
    db.execute(QStringLiteral("CREATE TABLE \"Sample\" (\"Number\" INTEGER, \"Name\" VARCHAR(20))"));
    db.execute(kInsertSample, { 1, QStringLiteral("first") });
    dropConnectionsTo(QStringLiteral("data"));
    expectLost(db, QStringLiteral("SELECT 1"));

    // The new session never prepared it: it is prepared there afresh.
    EXPECT_NO_THROW(db.execute(kInsertSample, { 2, QStringLiteral("second") }));
    EXPECT_EQ(rowCount(db), 2);
}

// The statements kept on a lost connection go with it: the new connection
// is asked to free none of them, as it never had them.
TEST_P(ServerLossTest, TheNewConnectionIsAskedToFreeNoStatementOfTheLostOne)
{
    LinkCuttingProxy relay(server().host, quint16(server().port));
    const QString name = QStringLiteral("relayed");
    Database db = openSampleThrough(relay, name);
    db.execute(QStringLiteral("SELECT COUNT(*) FROM \"Sample\" WHERE \"Number\" > ?"), { 0 });
    {
        // One in use while the link goes, one free in the connection's keeping.
        DbQuery reading(db, QStringLiteral("SELECT \"Name\" FROM \"Sample\" WHERE \"Number\" = ?"));
        reading.bind(1).exec();
        ASSERT_TRUE(reading.next());
        relay.cutAtNextStatementHolding("SELECT 2", LinkCut::BeforeCommit);
        expectLost(db, QStringLiteral("SELECT 2"));
        relay.bringBack();
        EXPECT_NO_THROW(db.execute(kInsertSample, { 2, QStringLiteral("second") }));
        // Its rows went with the lost connection's driver.
        EXPECT_THROW(reading.text(0), DbError);
    }
    EXPECT_NO_THROW(db.execute(kInsertSample, { 3, QStringLiteral("third") }));
    EXPECT_EQ(rowCount(db), 3);
    EXPECT_EQ(relay.sentHolding("DEALLOCATE"), 0);
    Database::close(name);
}

// The statement the link breaks under goes with that link too: freeing it at
// once would ask the dead link, which can only refuse.
TEST_P(ServerLossTest, AStatementALinkBrokeUnderAsksNoLinkToFreeIt)
{
    LinkCuttingProxy relay(server().host, quint16(server().port));
    const QString name = QStringLiteral("relayed");
    Database db = openSampleThrough(relay, name);

    const QtWarnings warnings;
    relay.cutAtNextStatementHolding("second", LinkCut::BeforeCommit);
    try {
        db.execute(kInsertSample, { 2, QStringLiteral("second") });
        ADD_FAILURE() << "a statement ran on a link that was cut";
    } catch (const DbError& e) {
        EXPECT_EQ(e.code(), DbErrorCode::ConnectionLost) << e.what();
    }
    relay.bringBack();
    EXPECT_NO_THROW(db.execute(kInsertSample, { 3, QStringLiteral("third") }));
    EXPECT_EQ(rowCount(db), 2);
    Database::close(name);
    const QStringList freeing = warnings.holding(QStringLiteral("Unable to free statement"));
    EXPECT_TRUE(freeing.isEmpty()) << freeing.join(u'\n').toStdString();
    EXPECT_EQ(relay.sentHolding("DEALLOCATE"), 0);
}

TEST_P(ServerLossTest, AServerThatWentAwayReopensEveryConnectionToIt)
{
    Database data = openDatabase(QStringLiteral("data"));
    Database system = openDatabase(QStringLiteral("system"), QStringLiteral("system"));
    dropConnectionsTo(QStringLiteral("data"));
    dropConnectionsTo(QStringLiteral("system"));

    // One action finds the loss; the next needs both databases and gets them.
    expectLost(data, QStringLiteral("SELECT 1"));
    EXPECT_NO_THROW(data.execute(QStringLiteral("SELECT 1")));
    EXPECT_NO_THROW(system.execute(QStringLiteral("SELECT 1")));
}

// A server that stops answering (its process stopped, the link dead) ignores
// the cancel at the limit too; the statement is cut off, and the action after
// the server is back reconnects.
TEST_P(ServerLossTest, AStatementOnASilentServerIsCutOffAtItsLimit)
{
    openDatabase(QStringLiteral("data"));
    LinkCuttingProxy relay(server().host, quint16(server().port));
    DbServer relayed = server();
    relayed.host = QStringLiteral("127.0.0.1");
    relayed.port = relay.port();
    relayed.statementTimeoutMs = 300;
    // The relay has no TLS to offer.
    relayed.loginSecurity = DbLoginSecurity::Relaxed;
    const QString name = QStringLiteral("relayed");
    Database db = Database::open(relayed, remoteName(QStringLiteral("data")), name);
    db.execute(QStringLiteral("SELECT 1"));

    relay.freeze();
    try {
        db.execute(QStringLiteral("SELECT 1"));
        ADD_FAILURE() << "a silent server answered";
    } catch (const DbError& e) {
        EXPECT_EQ(e.code(), DbErrorCode::StatementTimeout) << e.what();
    }
    relay.thaw();
    EXPECT_NO_THROW(db.execute(QStringLiteral("SELECT 1")));
    Database::close(name);
}

// libpq words its own errors in the workstation's language, and a link that
// breaks before the server answers carries no SQLSTATE: the loss is known
// from the connection's state, whatever the words.
TEST_P(ServerLossTest, ALostLinkIsRecognisedInAnyLanguage)
{
    for (const char* locale : { "de_DE.UTF-8", "fr_FR.UTF-8" }) {
        SCOPED_TRACE(locale);
        MessageLanguage language(locale);
        ASSERT_TRUE(language.installed()) << "scripts/install-deps.sh generates the locale";

        Database db = openDatabase(QStringLiteral("data"));
        db.execute(QStringLiteral("SELECT 1"));
        dropConnectionsTo(QStringLiteral("data"));
        expectLost(db, QStringLiteral("SELECT 1"));

        LinkCuttingProxy relay(server().host, quint16(server().port));
        const QString name = QStringLiteral("relayed");
        Database relayed = relay.open(server(), remoteName(QStringLiteral("data")), name);
        relay.cutAtNextStatementHolding("SELECT 2", LinkCut::BeforeCommit);
        expectLost(relayed, QStringLiteral("SELECT 2"));
        Database::close(name);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ServerLossTest, ::testing::Values(DbEngine::Postgres),
    [](const ::testing::TestParamInfo<DbEngine>& info) { return engineName(info.param).toStdString(); });

} // namespace
