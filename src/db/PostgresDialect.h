#pragma once

#include "db/SqlDialect.h"

// The suite's PostgreSQL server on the network. Money is NUMERIC(19,4),
// Booleans and date-times have their own types, and the server runs its
// remote procedures as SQL functions.
class PostgresDialect : public SqlDialect
{
public:
    DbEngine engine() const override { return DbEngine::Postgres; }
    QString name() const override { return QStringLiteral("postgres"); }
    QString driverName() const override;
    bool isEmbedded() const override { return false; }

    void reach(const DbServer& server, const QString& probeConnection) const override;
    void configure(QSqlDatabase& connection, const DbServer& server, const QString& remoteName) const override;
    QStringList sessionSetup(const DbServer& server) const override;
    std::shared_ptr<StatementInterrupt> statementInterrupt(const QSqlDatabase& connection) const override;
    bool connectionBroken(const QSqlDatabase& connection) const override;
    // The server commits a statement before it sends its rows.
    bool commitsAtItsEnd(const QSqlQuery&) const override { return false; }

    QString beginWriteSql() const override;
    bool writeHoldsDatabase() const override { return false; }
    QString lockRowSql(const QString& table, const QString& keyField) const override;
    QString nullSafeEqual() const override { return QStringLiteral("IS NOT DISTINCT FROM"); }

    QString columnType(DbFieldKind kind, int size = 0) const override;
    QString columnCollation(TextCase textCase) const override;
    QString indexKey(const QString& field, TextCase textCase) const override;
    QString tableNamesSql() const override;
    QString tableExistsSql() const override;

    QVariant boolValue(bool value) const override;
    QVariant moneyValue(Money value) const override;
    QString moneySumSql(const QString& expression) const override;
    Money readMoneySum(const QVariant& value) const override;

    QDateTime serverDateTime(const Database& db) const override;
    QString serverDateTimeSql() const override;
    std::unique_ptr<ServerClockLink> openClockLink(
        const DbServer& server, const QString& remoteName, std::shared_ptr<ServerClockLink::Stop> stop) const override;
    db::StampZone stampZone(const Database& db) const override;
    QString serverId(const Database& db) const override;
    QString databaseIdentity(const DbServer& server, const QString& remoteName) const override;
    void unRegApp(const Database& db, const QString& code) const override;
    QStringList procedureDefinitions() const override;

    int classifyError(const QSqlError& error) const override;
    DbLoginRefusal loginRefusal(const DbServer& server, const QSqlError& error) const override;
    void settleLogin(DbServer& server) const override;

    // The login that configure() gives a connection, as libpq's connection
    // string, joined as Qt's driver joins it: a link opened with libpq itself
    // logs in exactly as the program's connections do.
    QString connectionString(const DbServer& server, const QString& remoteName) const;
};

// What the server's clock says when it answers no time.
inline const QString kServerTimeMissing = QStringLiteral("The server did not return its date and time");

struct pg_conn;
// Asks the server to stop the statement running on the connection, over a
// link of its own and without waiting for it: a server that has stopped may
// never answer the request.
void cancelInBackground(pg_conn* connection);

// libpq fills what a login leaves out from the process's environment and the
// service files it names, and sends PGTZ, PGDATESTYLE and PGGEQO as session
// settings that no connection option overrides: PGTZ in cvn-dbsetup's
// environment would become the zone of "GetDateTime", every workstation's
// clock. A program that logs in removes libpq's variables (all named "PG…")
// at its start, before any thread reads the environment.
void forgetLibpqEnvironment();
