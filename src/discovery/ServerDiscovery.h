#pragma once

#include "discovery/DiscoveryNetwork.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUdpSocket>

// A workstation's search for the database servers: sends the query, takes in
// the answers, waits for the quiet after them, sends the query again while
// nothing is heard and gives up once the retry meter is full. It knows no
// window; the discovery dialog shows what it reports.
//
// Anyone on the network can answer, so what a search takes is bounded: it
// ends at the network's search limit however answers keep coming, lists at
// most kMaxServers servers, traces at most kMaxTracedAnswers answers, and
// takes in at most kAnswersPerTurn datagrams before the event loop runs again.
class ServerDiscovery : public QObject
{
    Q_OBJECT

public:
    // Whether answers meant for setup only ("dbsFoundX") are listed.
    enum class SetupAnswers { Ignore, Accept };
    // Whether a search that hears nothing sends the query again until the
    // meter is full, or gives up at the first silence.
    enum class Retries { UntilFull, None };
    // Whether a listed answer carries the default server's name.
    enum class DefaultServer { NotNamed, Named };

    // Each query sent again moves the retry meter one step; a step past full
    // gives up, so a silent network hears eleven queries.
    static constexpr int kProgressStep = 10;
    static constexpr int kProgressFull = 100;
    static constexpr int kMaxServers = 50;
    static constexpr int kMaxTracedAnswers = 100;
    static constexpr int kAnswersPerTurn = 64;

    explicit ServerDiscovery(const DiscoveryNetwork& network, QObject* parent = nullptr);

    void setAppCode(const QString& appCode) { m_appCode = appCode; }
    void setSetupAnswers(SetupAnswers setupAnswers) { m_setupAnswers = setupAnswers; }
    void setRetries(Retries retries) { m_retries = retries; }
    // Empty: no answer names the default server.
    void setDefaultServer(const QString& name) { m_defaultServer = name; }
    // A server address given by hand: with one, the quiet time ends the
    // search instead of sending the query again.
    void setTypedAddress(const QString& address) { m_typedAddress = address; }

    // The retry meter, 0 to kProgressFull.
    int progress() const { return m_progress; }
    void setProgress(int percent);

    // Begins a search with its first pass: drops the answers of the last one,
    // listens on the answer port, sends the query from localAddress ("0.0.0.0"
    // for any) and starts the wait. A query that cannot go out is reported and
    // waited for all the same.
    void sendQuery(const QString& localAddress);
    // What a quiet time without answers leads to, asked for by the user: a
    // new search with the meter a step further, or notFound. Stops the wait
    // and the listening.
    void retryOrGiveUp();
    // Stops the wait; answers still arriving are taken in and start it again.
    void stopWaiting() { m_wait.stop(); }
    // Ends the search: no more answers are taken in.
    void stopListening();
    // Takes in the datagrams waiting on the answer port.
    void readAnswers();
    // The send socket is opened for one query and closed once it went out.
    void closeSendSocket() { m_send.close(); }

    // The usable answers of this pass as "ip=answer" entries, in order of arrival.
    const QStringList& servers() const { return m_servers; }
    // Datagrams heard since the last query, usable or not.
    int responseCount() const { return m_responseCount; }
    // Where the last query was sent from; empty before the first.
    const QString& localAddress() const { return m_localAddress; }
    bool isWaiting() const { return m_wait.isActive(); }
    // A search is under way, with its limit running.
    bool isSearching() const { return m_limit.isActive(); }
    bool isListening() const { return m_listen.state() != QAbstractSocket::UnconnectedState; }

Q_SIGNALS:
    // A query is about to go out from localAddress; the last pass's answers are gone.
    void queryStarting(const QString& localAddress);
    // The query could not go out: the answer port or the local address cannot
    // be had, or the send failed. The wait runs on.
    void queryFailed(const QString& error);
    // A line for the search's trace.
    void traceLine(const QString& text);
    // A datagram heard, counted from 1 after each query.
    void answerHeard(int count);
    // A usable answer not yet in this pass's list.
    void serverFound(const QString& entry, ServerDiscovery::DefaultServer match);
    // The quiet time passed with answers listed, or an address typed; or the
    // search reached its limit while answers kept coming.
    void searchEnded();
    void progressChanged(int percent);
    // Nothing heard: the query goes out again right after this.
    void retrying();
    // Nothing heard after the last try, or nothing usable by the search's limit.
    void notFound();

private:
    void sendPass(const QString& localAddress);
    void nextTry();
    void giveUp();
    void closeListening();
    void quietTimeEnded();
    void limitReached();
    void takeAnswer(const QByteArray& data, const QHostAddress& senderAddress);

    DiscoveryNetwork m_network;
    QString m_appCode;
    SetupAnswers m_setupAnswers = SetupAnswers::Ignore;
    Retries m_retries = Retries::UntilFull;
    QString m_defaultServer;
    QString m_typedAddress;
    int m_progress = 0;

    QString m_localAddress;
    QStringList m_servers;
    int m_responseCount = 0;
    int m_tracedAnswers = 0;

    QTimer m_wait;
    QTimer m_limit;
    QUdpSocket m_send;
    QUdpSocket m_listen;
};
