#pragma once

#include "cardcontrols/CardControls.h"
#include "format/Money.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <chrono>
#include <memory>

class QEventLoop;

// A card device and processor of our own behind the two control
// interfaces, for workstations and tests without a processor: it reads each
// request with an XML reader and answers in the controls' format, one
// element per line, each line ended by CR LF.
//
// Cards come from a keyboard-style stripe reader (what USB readers are on
// Linux): while a request waits for a card, keys typed into the focused
// window from ";" to "?" are taken as track 2 and kept from the window; a
// track 1 ("%" to "?") before it is read past. swipeCard() hands a track in
// directly. Sales and the like are approved unless a decline rule matches.
class CardSimulator : public QObject
{
    Q_OBJECT

public:
    struct Device {
        QString description;
        QString deviceInterface;
        QString secureDeviceID;
        QStringList padTypes; // swipe devices: one or two
    };

    // One swipe reader and one EMV pad with neutral names.
    CardSimulator();
    ~CardSimulator() override;

    static const QString kSwipeReaderName;
    static const QString kEmvPadName;

    QList<Device> swipeDevices() const { return m_swipeDevices; }
    void setSwipeDevices(const QList<Device>& devices) { m_swipeDevices = devices; }
    QList<Device> emvDevices() const { return m_emvDevices; }
    void setEmvDevices(const QList<Device>& devices) { m_emvDevices = devices; }

    // Host names the address look-up knows; a dotted address resolves to
    // itself, an empty or unknown name fails.
    void addHost(const QString& hostName, const QString& address) { m_hosts.insert(hostName.toLower(), address); }
    // The server's provider name in the server-version answer.
    void setProvider(const QString& provider) { m_provider = provider; }

    // Declines a card by its number, or every amount above a limit, with the
    // given text; the first matching rule wins.
    void declineCard(const QString& cardNumber, const QString& text = QStringLiteral("DECLINE"));
    void declineAmountsAbove(Money limit, const QString& text = QStringLiteral("DECLINE"));
    void clearDeclineRules() { m_rules.clear(); }

    // How long one second of a request's time-out lasts here (a test shortens it).
    void setTimeoutUnit(std::chrono::milliseconds unit) { m_timeoutUnit = unit; }

    // A card swiped on the reader: completes a waiting request, or is kept
    // for the next request that needs a card. With or without its ";" and
    // "?" sentinels.
    void swipeCard(const QString& track2);
    bool isWaitingForCard() const { return m_loop != nullptr; }
    // The requests answered so far, as received.
    QStringList requests() const { return m_requests; }

    // The controls' calls (timeouts in seconds, as the controls take them).
    QString devicesInfo(bool emv) const;
    QString addressOf(const QString& hostName) const;
    QString configureServers(const QString& hostList);
    QString pingServers() const;
    QString answer(const QString& request, bool emv, int responseTimeout);
    void cancelWaiting();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Rule {
        QString cardNumber;
        bool byAmount = false;
        Money limit;
        QString text;
    };
    enum class WaitEnd { Card, Cancelled, TimedOut, Busy };
    struct Request;

    QString answerAdmin(const Request& request, bool emv);
    QString answerBatch(const Request& request);
    // An approved payment joins its merchant's open batch.
    void addToBatch(const Request& request, Money purchase);
    QString answerTransaction(const Request& request, bool emv, int responseTimeout);
    QString answerStripeRead(const Request& request);
    QString answerPayment(const Request& request, bool emv, int responseTimeout);
    WaitEnd waitForCard(int timeoutSeconds, QString& track);
    QString waitFailure(WaitEnd end) const;
    const Device* findDevice(const QString& secureDeviceID, bool emv) const;

    QList<Device> m_swipeDevices;
    QList<Device> m_emvDevices;
    QHash<QString, QString> m_hosts;
    QString m_provider;
    QString m_serverList;
    QList<Rule> m_rules;
    QStringList m_pendingTracks;
    QStringList m_requests;
    QHash<QString, QString> m_tokens; // token -> card number
    // The open batch of each merchant number: approved credit and debit
    // purchases and returns since the last close.
    struct Batch {
        int number = 1;
        int purchaseCount[2] = { 0, 0 }; // credit, debit
        Money purchaseAmount[2];
        int returnCount[2] = { 0, 0 };
        Money returnAmount[2];
        int items() const { return purchaseCount[0] + purchaseCount[1] + returnCount[0] + returnCount[1]; }
    };
    QHash<QString, Batch> m_batches;
    int m_sequence = 0;
    std::chrono::milliseconds m_timeoutUnit { 1000 };

    QEventLoop* m_loop = nullptr;
    WaitEnd m_waitEnd = WaitEnd::TimedOut;
    QString m_waitTrack;
    // Keys of a swipe being typed: none, track 1 (read past) or track 2.
    enum class Typing { None, Track1, Track2 } m_typing = Typing::None;
    QString m_typed;
};

class SimulatedSwipeControl final : public SwipeCardControl
{
public:
    explicit SimulatedSwipeControl(std::shared_ptr<CardSimulator> simulator);
    void SetResponseTimeout(short timeout) override { m_responseTimeout = timeout; }
    void SetConnectTimeout(short timeout) override { m_connectTimeout = timeout; }
    QString GetDevicesInfo() override;
    QString GetIPAddressFromHostName(const QString& hostName, short processControl) override;
    QString ServerIPConfig(const QString& hostList, short processControl) override;
    QString PingStoredServerList(const QString& ipPort, short processControl) override;
    QString ProcessTransaction(const QString& xmlCommand, short processControl, const QString& clientServerPassword,
        const QString& userTraceData) override;
    void CancelRequest() override;

private:
    std::shared_ptr<CardSimulator> m_simulator;
    short m_responseTimeout = 60;
    short m_connectTimeout = 10;
};

class SimulatedEmvControl final : public EmvCardControl
{
public:
    explicit SimulatedEmvControl(std::shared_ptr<CardSimulator> simulator);
    QString GetDevicesInfo() override;
    QString ProcessTransaction(const QString& xmlCommand) override;

private:
    std::shared_ptr<CardSimulator> m_simulator;
};

// Both controls over one simulator.
class SimulatedCardControlFactory final : public CardControlFactory
{
public:
    explicit SimulatedCardControlFactory(std::shared_ptr<CardSimulator> simulator);
    std::unique_ptr<SwipeCardControl> createSwipeControl() override;
    std::unique_ptr<EmvCardControl> createEmvControl() override;

private:
    std::shared_ptr<CardSimulator> m_simulator;
};
