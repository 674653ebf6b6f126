// The dialog's side of the search, the server entries and the "UnRegApp" call.

#include "data/FindServer.h"

#include "data/KnownServer.h"
#include "db/ServerCertificate.h"
#include "discovery/NetworkAdapters.h"
#include "widgets/MessageSink.h"

#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <condition_variable>
#include <mutex>
#include <thread>

QString DiscoveryLocalAddress;

namespace
{

const QString kNotTheRestaurantsServer = QStringLiteral("it did not prove that it is the restaurant's server");

// Why a server not chosen that failed its probe or its login was passed over.
QString unRegAppSkippedReason(const DbError& e)
{
    if (e.code() == DbErrorCode::LoginRefused || e.code() == DbErrorCode::UnknownCertificate)
        return kNotTheRestaurantsServer;
    return QStringLiteral("no session could be opened: ") + traceableText(e.message().simplified());
}

QString unRegAppSkipped(const QString& where, const QString& why)
{
    return QStringLiteral("UnRegApp skipped for %1: %2").arg(where, why);
}

const QString kAuthorityAlone = QStringLiteral(
    "only an authority's certificate is known, and nothing tells a server not chosen from any other it signed for");

// What the probe of one server not chosen found, in the order the probes end.
struct Probed {
    int index = -1;
    KnownCertificate::Presentation presented;
    std::optional<DbError> error;
};

// Whether a server not chosen may be checked by the known certificate at all:
// by the name the chosen server is checked by where it is the server's own,
// never by the address it answered from, which a certificate an authority
// made for anyone may carry.
bool checksServersNotChosen(const KnownCertificate& known)
{
    switch (known.check) {
    case KnownCertificate::Check::Itself:
    case KnownCertificate::Check::OwnName:
    case KnownCertificate::Check::ByPresented:
        return true;
    case KnownCertificate::Check::ServerName:
        return !known.name.isEmpty();
    case KnownCertificate::Check::Address:
        break;
    }
    return false;
}

// What a server not chosen that presented a certificate the workstation knows
// is logged into with; null where what it presented leaves the known file an
// authority's alone.
std::shared_ptr<const KnownCertificate> checkForServerNotChosen(
    const std::shared_ptr<const KnownCertificate>& known, const KnownCertificate::Presentation& presented)
{
    if (known->check != KnownCertificate::Check::ByPresented)
        return known;
    if (presented.match != KnownCertificate::Match::Known)
        return nullptr;
    auto settled = known->settledFor(presented.certificate);
    return settled->check == KnownCertificate::Check::Address ? nullptr : settled;
}

} // namespace

QString serverListItemText(const QString& sName, const QString& sIP)
{
    return QStringLiteral("\\\\") + sName + QStringLiteral("  - ") + sIP;
}

QStringList serverListItemColumns(const QString& text)
{
    const qsizetype separator = text.lastIndexOf(QStringLiteral("  - "));
    if (separator < 0)
        return { text };
    return { text.left(separator), text.mid(separator + 2) };
}

QString TformFindDatabaseServer::GetAdapterIP()
{
    QStringList lines;
    for (int i = 0; i < lbAdapters->count(); ++i)
        lines << lbAdapters->item(i)->text();
    return adapterAddressFor(lines, FAdapterMAC);
}

void TformFindDatabaseServer::connectDiscovery()
{
    // Exceptions never cross the event loop. The first query goes out before
    // the modal run, and an error there reaches RunServerDiscovery's caller.
    auto guarded = [this](auto handler) {
        return [this, handler](auto... args) {
            if (m_loop)
                runGuarded([&] { handler(args...); });
            else
                handler(args...);
        };
    };
    ServerDiscovery* search = m_discovery;
    connect(search, &ServerDiscovery::queryStarting, this, [this](const QString& localAddress) {
        FResponseCount = 0;
        FServerList.clear();
        FServerIndex = -1;
        lbServers->clear();
        m_listedTexts.clear();
        m_listedEntries = 0;
        DiscoveryLocalAddress = localAddress;
    });
    connect(search, &ServerDiscovery::queryFailed, this, guarded([this](const QString&) { reportSendFailure(); }));
    connect(search, &ServerDiscovery::traceLine, this, guarded([this](const QString& text) { AddTrace(text); }));
    connect(search, &ServerDiscovery::answerHeard, this, [this](int count) { FResponseCount = count; });
    connect(search, &ServerDiscovery::serverFound, this, &TformFindDatabaseServer::addServer);
    connect(search, &ServerDiscovery::progressChanged, meterRetry, &QProgressBar::setValue);
    connect(search, &ServerDiscovery::retrying, this, [this] { ShowPage(1); });
    connect(search, &ServerDiscovery::searchEnded, this, guarded([this] { TimerCloseTimer(); }));
    connect(search, &ServerDiscovery::notFound, this, guarded([this] { searchGaveUp(); }));
    connect(edComputerIP, &QLineEdit::textChanged, search, &ServerDiscovery::setTypedAddress);
}

void TformFindDatabaseServer::configureDiscovery()
{
    // The fields are set after the dialog is made; the search reads them as
    // each pass starts.
    m_discovery->setAppCode(FAppCode);
    m_discovery->setSetupAnswers(
        FSetupMode ? ServerDiscovery::SetupAnswers::Accept : ServerDiscovery::SetupAnswers::Ignore);
    m_discovery->setRetries(FDetectOnly ? ServerDiscovery::Retries::None : ServerDiscovery::Retries::UntilFull);
    m_discovery->setDefaultServer(FDefaultServer);
}

void TformFindDatabaseServer::reportSendFailure()
{
    if (FDetectOnly)
        return;
    appMessages().show(MessageType::Plain,
        QStringLiteral("The server discovery message could not be sent. This computer must be connect "
                       "to a network to run it in network mode.\r(")
            + FServerName + u':' + edComputerIP->text() + u')');
}

void TformFindDatabaseServer::SendDiscoveryBroadcast()
{
    QString local = GetAdapterIP();
    if (local.isEmpty())
        local = QStringLiteral("0.0.0.0");
    configureDiscovery();
    m_discovery->sendQuery(local);
}

void TformFindDatabaseServer::SendSocketDataSent()
{
    m_discovery->closeSendSocket();
}

void TformFindDatabaseServer::ListenSocketDataAvailable()
{
    m_discovery->readAnswers();
}

void TformFindDatabaseServer::addServer(const QString& entry, ServerDiscovery::DefaultServer match)
{
    FServerList << entry;
    if (match == ServerDiscovery::DefaultServer::Named)
        FServerIndex = FServerIndex < 0 ? int(FServerList.size() - 1) : -2;
}

void TformFindDatabaseServer::TimerCloseTimer()
{
    if (FServerIndex == -1 && edComputerIP->text().isEmpty() && FServerList.isEmpty()) {
        // Sends again, or reports through searchGaveUp.
        configureDiscovery();
        m_discovery->retryOrGiveUp();
        return;
    }
    m_discovery->stopWaiting();
    if (FServerList.isEmpty() || FServerIndex >= 0 || FinishSearch())
        requestClose();
}

void TformFindDatabaseServer::searchGaveUp()
{
    if (FDetectOnly)
        requestClose();
    else
        FinishSearch();
}

void TformFindDatabaseServer::ParseServerEntry(
    int index, QString& sName, QString& sVersion, int& nMainPort, int& nAdminPort, QString& sIP)
{
    sIP.clear();
    if (index < 0 || index >= FServerList.size())
        return;
    const ServerEntryParts parts = parseServerEntryText(FServerList[index]);
    sIP = parts.ip;
    if (!parts.complete)
        return;
    sName = parts.name;
    nMainPort = parts.mainPort;
    nAdminPort = parts.adminPort;
    if (parts.hasVersion)
        sVersion = parts.version;
}

void TformFindDatabaseServer::GetServerAddress(int index, QString& sIP)
{
    if (index >= 0) {
        ParseServerEntry(index, FServerName, FServerVersion, FMainPort, FAdminPort, sIP);
        return;
    }
    sIP = edComputerIP->text();
    // A part of an address ("10.0") is no address.
    if (!isServerAddress(sIP)) {
        sIP.clear();
        return;
    }
    FServerName = sIP;
    FMainPort = m_network.knownMainPort;
    FAdminPort = m_network.knownAdminPort;
}

QString TformFindDatabaseServer::FormatServerListItem(int index)
{
    const ServerEntryParts parts = parseServerEntryText(FServerList.value(index));
    return serverListItemText(parts.name, parts.ip);
}

int TformFindDatabaseServer::FindLocalServerIndex()
{
    if (FServerList.isEmpty())
        return -1;
    QString local;
    GetLocalComputerName(local);
    for (int i = 0; i < FServerList.size(); ++i) {
        const ServerEntryParts parts = parseServerEntryText(FServerList[i]);
        if (parts.ip.startsWith(QLatin1String("127")) || parts.name == local)
            return i;
    }
    return 0;
}

void TformFindDatabaseServer::unregisterOtherServers(const QString& chosenIP, std::chrono::seconds within)
{
    if (!FMessageVisible || lbServers->count() < 2 || FServerIndex < 0)
        return;
    const auto by = std::chrono::steady_clock::now() + within;
    const int chosen = FServerIndex;
    struct Target {
        int index;
        QString ip;
        int port;
    };
    std::vector<Target> targets;
    for (int i = 0; i < FServerList.size(); ++i) {
        if (i == chosen)
            continue;
        QString ip;
        GetServerAddress(i, ip);
        // The chosen server may have answered twice; it keeps its connection.
        if (FServerName.toUpper() != u"KVDATA" && FClearAppRegistries && !ip.isEmpty() && ip != chosenIP)
            targets.push_back({ i, ip, FMainPort });
    }
    const auto skipped = [&](const Target& target, const QString& why) {
        AddTrace(unRegAppSkipped(QStringLiteral("%1:%2").arg(target.ip).arg(target.port), why));
    };
    // The password goes only to a server that proves it is the restaurant's:
    // one holding a certificate this workstation knows, whatever the login
    // setting. Nobody chose this server, and anyone may answer discovery.
    const std::shared_ptr<const KnownCertificate> known
        = KnownServer(FAppCode, loadDataServerSettings(FAppCode)).known();
    if (!known) {
        for (const Target& target : targets)
            skipped(target, QStringLiteral("no server certificate is known yet"));
        SaveTraceLog();
        return;
    }
    if (!checksServersNotChosen(*known)) {
        for (const Target& target : targets)
            skipped(target, kAuthorityAlone);
        SaveTraceLog();
        return;
    }

    // All are probed at once, so a stranger that stalls costs the others
    // nothing; each probe ends by the pass's end. Only the logins, on this
    // thread as the connections require, go one after another, in the order
    // the servers proved themselves.
    std::mutex mutex;
    std::condition_variable ended;
    std::vector<Probed> probed;
    // Declared last, so it joins the probes before what they write to goes,
    // even when a login throws; each ends by the pass's end.
    std::vector<std::jthread> probes;
    probes.reserve(targets.size());
    for (size_t t = 0; t < targets.size(); ++t) {
        DbServer server;
        server.host = targets[t].ip;
        server.port = targets[t].port;
        probes.emplace_back([&, server, t, known] {
            Probed result;
            result.index = int(t);
            try {
                result.presented = known->presentedBy(server, by);
            } catch (const DbError& e) {
                result.error = e;
            }
            const std::lock_guard lock(mutex);
            probed.push_back(std::move(result));
            ended.notify_one();
        });
    }
    m_unRegAppBy = by;
    for (size_t taken = 0; taken < targets.size(); ++taken) {
        Probed next;
        {
            std::unique_lock lock(mutex);
            ended.wait(lock, [&] { return probed.size() > taken; });
            next = probed[taken];
        }
        const Target& target = targets[size_t(next.index)];
        // A server that does not present a known certificate (no answer, a
        // refusal, a stall, another certificate) has not proved that it is
        // the restaurant's: nobody chose it, and the user hears nothing of it.
        if (next.error) {
            skipped(target, unRegAppSkippedReason(*next.error));
            continue;
        }
        if (next.presented.match == KnownCertificate::Match::Other) {
            skipped(target, kNotTheRestaurantsServer);
            continue;
        }
        m_unRegAppCertificate = checkForServerNotChosen(known, next.presented);
        if (!m_unRegAppCertificate) {
            skipped(target, kAuthorityAlone);
            continue;
        }
        // Reading the entry again sets FMainPort to this server's port,
        // which the call goes to.
        QString ip;
        GetServerAddress(target.index, ip);
        UnregisterAppOnServer(ip);
    }
    m_unRegAppBy.reset();
    m_unRegAppCertificate.reset();
    SaveTraceLog();
}

void TformFindDatabaseServer::UnregisterAppOnServer(const QString& sIP)
{
    const QString where = QStringLiteral("%1:%2").arg(sIP).arg(FMainPort);
    const auto skipped = [&](const QString& why) { AddTrace(unRegAppSkipped(where, why)); };
    // Reached once the server presented a certificate this workstation knows;
    // the login, checked by that certificate, is what proves it holds its key.
    const DataServerSettings settings = loadDataServerSettings(FAppCode);
    const std::shared_ptr<const KnownCertificate> known = m_unRegAppCertificate;
    if (!known) {
        skipped(QStringLiteral("no server certificate is known yet"));
        return;
    }
    DbSession session(QStringLiteral("UnRegAppSession"));
    DbServer& server = session.server();
    server.engine = DbEngine::Postgres;
    server.host = sIP;
    server.port = FMainPort;
    server.user = QStringLiteral("SUser");
    server.password = settings.remotePassword;
    server.loginSecurity = DbLoginSecurity::Required;
    server.serverCertificate = known;
    // Each connection, and the call, get what is left of the time; too
    // little for a connection is none.
    const auto by = m_unRegAppBy.value_or(
        std::chrono::steady_clock::now() + std::chrono::seconds(DbServer::kDefaultConnectTimeoutSeconds));
    const auto fitTimeLeft = [&] {
        const auto left = std::chrono::floor<std::chrono::milliseconds>(by - std::chrono::steady_clock::now());
        if (left < DbServer::kShortestConnect)
            return false;
        server.connectTimeoutSeconds = int(std::chrono::floor<std::chrono::seconds>(left).count());
        server.statementTimeoutMs = int(left.count());
        return true;
    };
    const QString timeSpent = QStringLiteral("the time for the servers not chosen was spent");
    if (!fitTimeLeft()) {
        skipped(timeSpent);
        return;
    }
    try {
        session.activate();
    } catch (const DbError& e) {
        skipped(unRegAppSkippedReason(e));
        return;
    }
    if (!fitTimeLeft()) {
        skipped(timeSpent);
        return;
    }
    try {
        session.openDatabase(QStringLiteral("CVN System Data"), QStringLiteral("UnRegAppSession")).unRegApp(FAppCode);
        AddTrace(QStringLiteral("UnRegApp sent to %1").arg(where));
    } catch (const DbError& e) {
        appMessages().show(MessageType::Warning, e.message(), QMessageBox::Ok);
    }
    session.deactivate();
}
