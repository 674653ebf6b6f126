#include "db/PostgresClockLink.h"

#include "db/DbTypes.h"
#include "db/PostgresDialect.h"
#include "db/StatementWatchdog.h"

#include <QSqlError>
#include <cerrno>
#include <climits>
#include <libpq-fe.h>
#include <poll.h>

namespace
{

using Clock = std::chrono::steady_clock;

// The server's time as text of one form: libpq hands on the server's own
// text, which follows the session's DateStyle and gives the fraction of the
// second as few digits as it needs.
const QString kReadServerTime = QStringLiteral("SELECT to_char(%1, 'YYYY-MM-DD HH24:MI:SS.MS')");

const QString kStopped = QStringLiteral("The link to the server's clock was ended");

QString libpqMessage(const PGconn* link)
{
    return QString::fromLocal8Bit(PQerrorMessage(link)).trimmed();
}

} // namespace

PostgresClockLink::PostgresClockLink(
    const PostgresDialect& dialect, DbServer server, const QString& remoteName, std::shared_ptr<Stop> stop)
    : m_dialect(dialect), m_stop(std::move(stop)), m_limitMs(std::max(server.statementTimeoutMs, 0))
{
    open(std::move(server), remoteName);
}

PostgresClockLink::~PostgresClockLink()
{
    drop();
}

void PostgresClockLink::open(DbServer server, const QString& remoteName)
{
    if (m_stop->requested())
        throw DbError(DbErrorCode::ConnectionLost, kStopped);
    // Checked as the program's connections check this server, whoever
    // settled it before.
    m_dialect.settleLogin(server);
    // A host given by name is looked up here, before any wait of ours.
    m_link = PQconnectStart(m_dialect.connectionString(server, remoteName).toLocal8Bit().constData());
    if (!m_link)
        throw DbError(DbErrorCode::None, QStringLiteral("Cannot open \"%1\": out of memory").arg(remoteName));
    // libpq keeps the connection time-out only where it waits itself.
    const int timeoutSeconds = std::max(server.connectTimeoutSeconds, 1);
    const TimePoint until = Clock::now() + std::chrono::seconds(timeoutSeconds);
    PostgresPollingStatusType step = PGRES_POLLING_WRITING;
    while (PQstatus(m_link) != CONNECTION_BAD && step != PGRES_POLLING_OK && step != PGRES_POLLING_FAILED) {
        const Wait wait = waitFor(PQsocket(m_link), step == PGRES_POLLING_READING ? POLLIN : POLLOUT, until);
        if (wait == Wait::Stopped)
            fail(DbErrorCode::ConnectionLost, kStopped);
        if (wait == Wait::TimedOut) {
            fail(DbErrorCode::ConnectionLost,
                QStringLiteral("Cannot open \"%1\": the server did not answer within %2 s")
                    .arg(remoteName)
                    .arg(timeoutSeconds));
        }
        step = PQconnectPoll(m_link);
    }
    if (step == PGRES_POLLING_OK && PQstatus(m_link) == CONNECTION_OK) {
        // Its every wait is ours from here on, so each watches the stop too.
        PQsetnonblocking(m_link, 1);
        return;
    }
    const QSqlError error(QStringLiteral("Unable to connect"), libpqMessage(m_link), QSqlError::ConnectionError);
    drop();
    const DbLoginRefusal refusal = m_dialect.loginRefusal(server, error);
    if (!refusal.message.isEmpty())
        throw DbError(refusal.code, refusal.message);
    throw DbError(
        m_dialect.classifyError(error), QStringLiteral("Cannot open \"%1\": %2").arg(remoteName, error.databaseText()));
}

QDateTime PostgresClockLink::serverDateTime()
{
    if (!m_link)
        throw DbError(DbErrorCode::ConnectionLost, QStringLiteral("The link to the server's clock is closed"));
    std::optional<TimePoint> until;
    if (m_limitMs > 0)
        until = Clock::now() + std::chrono::milliseconds(m_limitMs);
    bool cancelled = false;
    // As the watchdog stops a statement: at its limit the server is asked to
    // stop it, and a server that answers nothing is cut off a little later.
    const auto await = [&](short events) {
        for (;;) {
            const Wait wait = waitFor(PQsocket(m_link), events, until);
            if (wait == Wait::Ready)
                return;
            if (wait == Wait::Stopped)
                fail(DbErrorCode::ConnectionLost, kStopped);
            if (cancelled) {
                fail(DbErrorCode::StatementTimeout,
                    QStringLiteral("The statement was stopped after %1 ms: the server did not answer").arg(m_limitMs));
            }
            cancelInBackground(m_link);
            cancelled = true;
            *until += StatementWatchdog::kCutAfter;
        }
    };

    if (!PQsendQuery(m_link, kReadServerTime.arg(m_dialect.serverDateTimeSql()).toUtf8().constData()))
        fail(DbErrorCode::ConnectionLost, libpqMessage(m_link));
    // The question goes out whole before the answer is awaited.
    for (int left = PQflush(m_link); left != 0; left = PQflush(m_link)) {
        if (left < 0)
            fail(DbErrorCode::ConnectionLost, libpqMessage(m_link));
        await(POLLIN | POLLOUT);
        if (!PQconsumeInput(m_link))
            fail(DbErrorCode::ConnectionLost, libpqMessage(m_link));
    }
    std::unique_ptr<PGresult, decltype(&PQclear)> answer(nullptr, &PQclear);
    for (;;) {
        if (PQisBusy(m_link)) {
            await(POLLIN);
            if (!PQconsumeInput(m_link))
                fail(DbErrorCode::ConnectionLost, libpqMessage(m_link));
            continue;
        }
        PGresult* result = PQgetResult(m_link);
        if (!result)
            break;
        // A simple query of one statement has one result.
        if (answer)
            PQclear(result);
        else
            answer.reset(result);
    }

    if (PQstatus(m_link) == CONNECTION_BAD || !answer)
        fail(DbErrorCode::ConnectionLost, libpqMessage(m_link));
    if (PQresultStatus(answer.get()) != PGRES_TUPLES_OK) {
        const QString nativeCode = QString::fromLatin1(PQresultErrorField(answer.get(), PG_DIAG_SQLSTATE));
        QString message = QString::fromUtf8(PQresultErrorMessage(answer.get())).trimmed();
        int code = m_dialect.classifyError(QSqlError(QString(), message, QSqlError::StatementError, nativeCode));
        if (cancelled) {
            code = DbErrorCode::StatementTimeout;
            message = QStringLiteral("The statement was stopped after %1 ms: %2").arg(m_limitMs).arg(message);
        }
        if (code == DbErrorCode::ConnectionLost)
            fail(code, message, nativeCode);
        throw DbError(code, message, nativeCode);
    }
    const QDateTime time = PQntuples(answer.get()) > 0 && !PQgetisnull(answer.get(), 0, 0)
        ? db::readDateTime(QString::fromLatin1(PQgetvalue(answer.get(), 0, 0)))
        : QDateTime();
    if (!time.isValid())
        throw DbError(DbErrorCode::None, kServerTimeMissing);
    return time;
}

PostgresClockLink::Wait PostgresClockLink::waitFor(int socket, short events, std::optional<TimePoint> until) const
{
    pollfd watched[] = { { socket, events, 0 }, { m_stop->descriptor(), POLLIN, 0 } };
    for (;;) {
        if (m_stop->requested())
            return Wait::Stopped;
        int timeoutMs = -1;
        if (until) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - Clock::now()).count();
            if (left <= 0)
                return Wait::TimedOut;
            timeoutMs = int(std::min<qint64>(left, INT_MAX));
        }
        const int ready = ::poll(watched, 2, timeoutMs);
        // A fault of the socket is libpq's to find and tell at its next call.
        if ((ready < 0 && errno != EINTR) || (ready > 0 && watched[0].revents != 0))
            return Wait::Ready;
    }
}

void PostgresClockLink::drop()
{
    if (m_link)
        PQfinish(m_link);
    m_link = nullptr;
}

void PostgresClockLink::fail(int code, const QString& message, const QString& nativeCode)
{
    drop();
    throw DbError(code, message, nativeCode);
}
