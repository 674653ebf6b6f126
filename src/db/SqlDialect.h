#pragma once

#include "db/DbTypes.h"
#include "db/ServerClockLink.h"
#include "format/Money.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class Database;
class QSqlDatabase;
class QSqlError;
class QSqlQuery;
struct DbServer;

enum class DbEngine { Sqlite, Postgres };

// Why a login was refused before the password went (DbErrorCode's number and
// the text to tell); an empty message when it was not.
struct DbLoginRefusal {
    int code = 0;
    QString message;
};

// Column kinds of the suite's tables; each engine names its own type for them.
enum class DbFieldKind { AutoIncrement, Integer, Text, Memo, Boolean, Money, Date, DateTime, Float, Blob };

// Whether a text column compares and keeps its keys unique regardless of case.
enum class TextCase { Sensitive, Insensitive };

// Everything in which the two engines differ, so that the rest of the program
// asks the dialect instead of comparing engines. One instance per engine,
// chosen from the server's engine, an engine's name or a connection's driver.
class StatementInterrupt;

class SqlDialect
{
public:
    virtual ~SqlDialect() = default;

    static const SqlDialect& of(DbEngine engine);
    // The dialect of an open connection, from its QtSql driver.
    static const SqlDialect& of(const QSqlDatabase& connection);
    // The dialect an engine's name ("sqlite", "postgres", in any case)
    // stands for in settings and on command lines; null for any other name.
    static const SqlDialect* named(const QString& name);

    virtual DbEngine engine() const = 0;
    virtual QString name() const = 0;
    virtual QString driverName() const = 0;

    // The embedded engine: the workstation is its own server. Its databases
    // are files made when first opened; it has no roles, no discovery, no
    // clock to take over and no updater.
    virtual bool isEmbedded() const = 0;

    // Connections. reach() checks once that the server is there (throws
    // DbError); configure() sets up a connection before it opens;
    // sessionSetup() runs on every connection once it is open.
    virtual void reach(const DbServer& server, const QString& probeConnection) const = 0;
    virtual void configure(QSqlDatabase& connection, const DbServer& server, const QString& remoteName) const = 0;
    virtual QStringList sessionSetup(const DbServer& server) const = 0;
    // How the watchdog stops a statement running on the open connection from
    // another thread; null when the driver gives no handle.
    virtual std::shared_ptr<StatementInterrupt> statementInterrupt(const QSqlDatabase& connection) const = 0;
    // The connection's link to its server is gone, as the driver's own state
    // tells after a failed statement (its message is in the user's language).
    virtual bool connectionBroken(const QSqlDatabase& connection) const = 0;
    // The statement just run writes and still has rows to give (a RETURNING
    // clause): the engine commits it only when it is stepped to its end, so
    // its rows are read to the end before it may be called done.
    virtual bool commitsAtItsEnd(const QSqlQuery& query) const = 0;

    // Short write transactions: how one starts, and how a row is read so
    // that no other writer can take it until the commit.
    virtual QString beginWriteSql() const = 0;
    virtual QString lockRowSql(const QString& table, const QString& keyField) const = 0;
    // The write transaction's start already keeps every other writer out.
    virtual bool writeHoldsDatabase() const = 0;

    // The operator that compares two values as equal when both are NULL
    // too, for a write that names the state a nullable column must still be in.
    virtual QString nullSafeEqual() const = 0;

    // The schema.
    virtual QString columnType(DbFieldKind kind, int size = 0) const = 0;
    // What follows a text column's type so that it compares regardless of case.
    virtual QString columnCollation(TextCase textCase) const = 0;
    // An index key on the field that ignores case where asked.
    virtual QString indexKey(const QString& field, TextCase textCase) const = 0;
    virtual QString tableNamesSql() const = 0;
    // An expression true when the table whose name is bound to its one
    // placeholder is in the database.
    virtual QString tableExistsSql() const = 0;

    // Values as the engine stores them.
    virtual QVariant boolValue(bool value) const = 0;
    virtual QVariant moneyValue(Money value) const = 0;
    // The SQL of a sum of a money column or expression, read back exactly with readMoneySum.
    virtual QString moneySumSql(const QString& expression) const = 0;
    virtual Money readMoneySum(const QVariant& value) const = 0;

    // The server's remote procedures ("GetDateTime", "ServerID", "UnRegApp"),
    // and the statements that create them where the server runs them itself.
    virtual QDateTime serverDateTime(const Database& db) const = 0;
    // "GetDateTime" as an expression, to read the server's time with another
    // read; empty where the workstation is the server.
    virtual QString serverDateTimeSql() const = 0;
    // Whether the server keeps a clock of its own beside the workstation's,
    // which is set from it at start-up and may drift from it: where there is
    // a server's time to read apart. The embedded engine's server is the
    // workstation, whose clock is the one clock.
    bool serverKeepsItsOwnClock() const { return !serverDateTimeSql().isEmpty(); }
    // A link of its own to such a server for reading its clock, whose waits
    // end when stop is requested; null where the server keeps no clock of its
    // own. Throws DbError when the link cannot be opened.
    virtual std::unique_ptr<ServerClockLink> openClockLink(
        const DbServer& server, const QString& remoteName, std::shared_ptr<ServerClockLink::Stop> stop) const = 0;
    // The zone the server's times are stamped in, read from the connection.
    virtual db::StampZone stampZone(const Database& db) const = 0;
    virtual QString serverId(const Database& db) const = 0;
    // What names one database however a connection was opened to it, to
    // tell whether something made against a database belongs to another:
    // the server's address and port and the database's name, or the file's
    // own path.
    virtual QString databaseIdentity(const DbServer& server, const QString& remoteName) const = 0;
    virtual void unRegApp(const Database& db, const QString& code) const = 0;
    virtual QStringList procedureDefinitions() const = 0;

    // The error numbers the screens test for, from the engine's own codes.
    virtual int classifyError(const QSqlError& error) const = 0;
    // What to tell when opening a connection failed because the server would
    // not prove who it is; an empty message for any other failure.
    virtual DbLoginRefusal loginRefusal(const DbServer& server, const QSqlError& error) const = 0;
    // Settles, once before the server's first connection, how its logins
    // check it where that depends on what the server presents (PostgreSQL: a
    // file of self-signed certificates, each of which may be a server's own or
    // an authority's). Throws DbError as a login would.
    virtual void settleLogin(DbServer&) const { }
};
