#pragma once

#include "db/Database.h"

#include <QStringList>
#include <vector>

// The suite's shared tables as this program and its neighbours use them.
enum class DbRole { Data, System, Install };

struct FieldDef {
    QString name;
    DbFieldKind kind;
    int size = 0;
    bool noCase = false; // compared and kept unique regardless of case
};

struct IndexDef {
    QString name;
    QStringList fields;
    bool unique = false;
};

struct TableDef {
    QString name;
    std::vector<FieldDef> fields;
    std::vector<IndexDef> indexes;
};

const std::vector<TableDef>& tablesOf(DbRole role);

// Creates whatever of the role's tables, indexes and (on PostgreSQL) server
// procedures is missing. Running it again changes nothing. Refuses, before
// writing anything, a database that holds tables of its own or a table of
// ours with fields that differ.
void createSchema(const Database& db, DbRole role);

// Why the database cannot take the schema; empty when it can.
QString schemaConflict(const Database& db, DbRole role);

// The roles workstations log in as on PostgreSQL ("CVN User" for the
// programs, "SUser" for the installer and unregister sessions). Creates the
// missing ones on the server through an administrator's connection.
const QStringList& sessionRoles();
void ensureSessionRoles(const Database& admin, const QString& password);
