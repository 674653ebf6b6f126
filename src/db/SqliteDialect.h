/*
 * Answers every SqlDialect question for SQLite files kept in a data folder on the workstation
 * itself. The answers that never vary are fixed in this header: the engine is embedded,
 * connections have no link to lose, a write transaction holds the whole database, NULL-safe
 * equality is IS, and there is no server clock link. The rest read the server settings or the
 * connection and are defined out of line.
 */
#pragma once

#include "db/SqlDialect.h"

// SQLite files in a data folder on this workstation: the embedded engine.
// Money is stored as REAL, Booleans as 0/1, date-times as text.
class SqliteDialect : public SqlDialect
{
public:
    DbEngine engine() const override { return DbEngine::Sqlite; }
    QString name() const override { return QStringLiteral("sqlite"); }
    QString driverName() const override;
    // True because the workstation is its own server: databases are files made when first opened,
    // with no roles, discovery or updater.
    bool isEmbedded() const override { return true; }

    void reach(const DbServer& server, const QString& probeConnection) const override;
    void configure(QSqlDatabase& connection, const DbServer& server, const QString& remoteName) const override;
    QStringList sessionSetup(const DbServer& server) const override;
    std::shared_ptr<StatementInterrupt> statementInterrupt(const QSqlDatabase& connection) const override;
    // Files have no link to lose.
    bool connectionBroken(const QSqlDatabase&) const override { return false; }
    bool commitsAtItsEnd(const QSqlQuery& query) const override;

    QString beginWriteSql() const override;
    // BEGIN IMMEDIATE takes the database's write lock, so lockRowSql only checks that the row
    // exists and locks nothing more.
    bool writeHoldsDatabase() const override { return true; }
    QString lockRowSql(const QString& table, const QString& keyField) const override;
    // SQLite's IS is true when both sides are equal and also when both are NULL, which a write
    // needs to name a nullable column's expected state.
    QString nullSafeEqual() const override { return QStringLiteral("IS"); }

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
        const DbServer&, const QString&, std::shared_ptr<ServerClockLink::Stop>) const override
    {
        // Null because serverDateTimeSql is empty, so serverKeepsItsOwnClock is false and there is
        // no server time to read apart.
        return nullptr;
    }
    db::StampZone stampZone(const Database& db) const override;
    QString serverId(const Database& db) const override;
    QString databaseIdentity(const DbServer& server, const QString& remoteName) const override;
    void unRegApp(const Database& db, const QString& code) const override;
    QStringList procedureDefinitions() const override;

    int classifyError(const QSqlError& error) const override;
    DbLoginRefusal loginRefusal(const DbServer& server, const QSqlError& error) const override;
};
