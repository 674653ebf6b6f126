/*
 * Declares the suite's tables for the data, system and install databases as TableDef lists, and
 * turns them into SQL through the database's SqlDialect. createSchema first calls schemaConflict,
 * which refuses a database holding a table not in the role's list or a table whose column names
 * differ. Then, in one transaction, it creates each table and its indexes with IF NOT EXISTS, runs
 * the dialect's procedure definitions and, on a server engine, resets the session roles' grants.
 * ensureSessionRoles creates the login roles named by sessionRoles; grantSessionRoles skips any
 * that do not exist, so the roles must be created beforehand to receive grants.
 */
#include "dbsetup/Schema.h"

#include <QSet>
#include <QSqlRecord>

namespace
{

using K = DbFieldKind;

// Builds a field that is case-sensitive; callers that need case-insensitive text set noCase on the
// returned copy.
FieldDef f(const char* name, K kind, int size = 0)
{
    return FieldDef { QString::fromUtf8(name), kind, size, false };
}

enum class Index { Plain, Unique };

IndexDef ix(const char* name, QStringList fields, Index kind = Index::Plain)
{
    // Converts the Index tag to the bool that IndexDef keeps; Plain is the default.
    return IndexDef { QString::fromUtf8(name), std::move(fields), kind == Index::Unique };
}

std::vector<TableDef> dataTables()
{
    // Keys are documented as up to 30 characters, but "Clock Out with Open
    // Delivery Orders" is one of the suite's own and has 35.
    FieldDef property = f("Property", K::Text, 40);
    property.noCase = true;
    return {
        // "Password" holds a typed PIN or an employee card's number, which has up to 30 digits.
        { "Staff",
            { f("Code", K::Text, 10), f("Password", K::Text, 30), f("Security Group", K::Integer),
                f("Status", K::Text, 15), f("First Name", K::Text, 20), f("Last Name", K::Text, 20),
                f("Title", K::Text, 30), f("Title 2", K::Text, 30), f("Title 3", K::Text, 30),
                f("Fingerprint Template", K::Blob), f("Last Login", K::DateTime) },
            { ix("By Code", { "Code" }, Index::Unique), ix("By Password", { "Password" }),
                ix("By Last Login", { "Last Login" }) } },
        { "Hours",
            { f("Number", K::AutoIncrement), f("Staff Code", K::Text, 10), f("Time In", K::DateTime),
                f("Time In Correction", K::Boolean), f("TI Approved By", K::Text, 10), f("Time Out", K::DateTime),
                f("Time Out Correction", K::Boolean), f("TO Approved By", K::Text, 10), f("Type", K::Text, 1),
                f("Status", K::Text, 12), f("Approved By", K::Text, 10), f("Posted", K::Boolean),
                f("Minutes", K::Integer), f("Date Created", K::DateTime), f("Date Modified", K::DateTime),
                f("Business Day", K::Date), f("Cash Tips", K::Money), f("Position", K::Integer) },
            { ix("By Number", { "Number" }, Index::Unique), ix("By Staff Code", { "Staff Code", "Time In" }),
                ix("By Open Row", { "Staff Code", "Time Out" }),
                ix("By Business Day", { "Business Day", "Staff Code" }) } },
        { "WorkScheduleItem",
            { f("Number", K::AutoIncrement), f("Staff Code", K::Text, 10), f("Position", K::Integer),
                f("Schedule Day", K::Date), f("Start Time", K::DateTime), f("End Time", K::DateTime) },
            { ix("By Staff Code", { "Staff Code", "Schedule Day", "Position" }) } },
        { "Order",
            { f("Number", K::AutoIncrement), f("Daily Order Sequence", K::Integer), f("Customer Code", K::Text, 10),
                f("Customer Name", K::Text, 30), f("Order Date", K::Date), f("Service Type", K::Text, 10),
                f("Server", K::Text, 10), f("Driver", K::Text, 10), f("Delivery", K::Boolean), f("Status", K::Text, 12),
                f("Business Day", K::Date), f("Tip Amount", K::Money), f("Total Amount", K::Money),
                f("Online Order", K::Text, 25), f("Street 1", K::Text, 30), f("Street 2", K::Text, 30),
                f("City", K::Text, 20), f("State", K::Text, 20), f("Zip Code", K::Text, 10), f("Phone", K::Text, 20),
                f("Contact", K::Text, 30), f("Time Promised", K::DateTime), f("Time Ordered", K::DateTime),
                f("Pay Type", K::Text, 20), f("Payment Status", K::Text, 20), f("Cross Street", K::Text, 40),
                f("Address Zone", K::Text, 10), f("Driving Instructions", K::Memo), f("Comment", K::Memo),
                f("Points Earned", K::Integer) },
            { ix("By Number", { "Number" }, Index::Unique), ix("By Business Day", { "Business Day", "Server" }),
                ix("By Driver", { "Business Day", "Driver" }) } },
        { "OrderItems",
            { f("Order Number", K::Integer), f("Line Order", K::Integer), f("Number", K::AutoIncrement),
                f("Product", K::Text, 10), f("Receipt Description", K::Text, 45), f("Portion Size", K::Integer),
                f("Multiple Portion", K::Integer), f("Group Leader", K::Boolean), f("Tab Number", K::Integer),
                f("Menu ID", K::Integer), f("Prep Printed", K::Boolean), f("Send Status", K::Text, 20),
                f("Quantity", K::Float), f("Type", K::Text, 1), f("Amount", K::Money), f("Category", K::Text, 20),
                f("Portion ID", K::Integer), f("Is Refund Item", K::Boolean) },
            { ix("By Order Number", { "Order Number", "Line Order" }) } },
        { "Product", { f("Code", K::Text, 10), f("Description", K::Text, 45), f("Box Label", K::Integer) },
            { ix("By Code", { "Code" }, Index::Unique) } },
        { "ServiceType", { f("Description", K::Text, 10), f("Allocated for Tips", K::Boolean) },
            { ix("By Description", { "Description" }, Index::Unique) } },
        { "TillItems",
            { f("Number", K::AutoIncrement), f("Staff Code", K::Text, 10), f("Description", K::Text, 45),
                f("Amount", K::Money), f("Date Created", K::DateTime) },
            { ix("By Number", { "Number" }, Index::Unique) } },
        { "ProgramOptions", { property, f("Value", K::Text, 50) },
            { ix("By Property", { "Property" }, Index::Unique) } },
        { "Groups", { f("Number", K::Integer), f("Description", K::Text, 30) },
            { ix("By Number", { "Number" }, Index::Unique) } },
        { "Permissions", { f("Group Number", K::Integer), f("Operation", K::Integer) },
            { ix("By Group Number", { "Group Number", "Operation" }) } },
        { "Audit",
            { f("Number", K::AutoIncrement), f("Type", K::Text, 10), f("Table", K::Text, 30), f("Item ID", K::Text, 20),
                f("Description", K::Memo), f("Change Date", K::DateTime), f("User Code", K::Text, 10),
                f("Override By", K::Text, 10), f("Deleted Amount", K::Money) },
            { ix("By Change Date", { "Change Date" }) } },
        { "CardTransaction",
            { f("Number", K::AutoIncrement), f("Masked Card Number", K::Text, 30), f("Card Issuer", K::Text, 20),
                f("Customer Code", K::Text, 30), f("History", K::Memo), f("Action", K::Text, 40),
                f("Process Time", K::DateTime), f("Cashier", K::Text, 20), f("Lane ID", K::Text, 10),
                f("Invoice", K::Text, 30), f("Merchant ID", K::Text, 60), f("Purchase Amount", K::Money),
                f("Gratuity Amount", K::Money), f("Original Authorized", K::Money), f("Reference Number", K::Text, 50),
                f("Authorization Code", K::Text, 20), f("Acq Reference Number", K::Text, 100), f("Token", K::Text, 100),
                f("Process Data", K::Memo), f("Response Message", K::Text, 250), f("Response Good", K::Boolean),
                f("AVS Response", K::Text, 60), f("CVV Response", K::Text, 60), f("Reference TRID", K::Integer) },
            { ix("By Number", { "Number" }, Index::Unique) } },
        // The time clock's own: a mark each clock-out that commits by itself
        // writes with it, so that one whose answer was lost is told by what
        // it wrote alone; deleted once settled.
        { "ClockEntryMark", { f("Token", K::Text, 40), f("Date Created", K::DateTime) },
            { ix("By Token", { "Token" }, Index::Unique) } },
        { "ProductionTemp",
            { f("Pizza Code", K::Text, 10), f("Crust Code", K::Text, 10), f("Supreme Code", K::Text, 10),
                f("Topping Code", K::Text, 10), f("Is Topping", K::Boolean), f("Description", K::Text, 45),
                f("Measurement", K::Text, 10), f("Position", K::Integer) },
            { ix("By Pizza Code", { "Pizza Code", "Crust Code", "Supreme Code" }) } },
    };
}

std::vector<TableDef> systemTables()
{
    // Report names are compared without case, as is the lookup by lower() that storeTimeReceipt
    // runs against this column.
    FieldDef name = f("Name", K::Text, 60);
    name.noCase = true;
    return {
        { "ReportItem",
            { f("Number", K::AutoIncrement), f("Folder Number", K::Integer), name, f("Size", K::Integer),
                f("Item Type", K::Integer), f("Deleted", K::Float), f("Template", K::Memo), f("Favorite", K::Boolean),
                f("Author", K::Text, 30), f("Version", K::Text, 10), f("Category", K::Text, 30),
                f("Description", K::Text, 250), f("Password", K::Text, 15), f("Date Modified", K::DateTime),
                f("Date Created", K::DateTime), f("Factory Report", K::Integer) },
            { ix("By Number", { "Number" }, Index::Unique), ix("By Name", { "Folder Number", "Item Type", "Name" }) } },
        // A folder's name may be longer than the 50 characters an export file keeps of it.
        { "ReportFolder", { f("Number", K::Integer), f("Name", K::Text, 100) },
            { ix("By Number", { "Number" }, Index::Unique) } },
        { "DataTable", { f("Table Name", K::Text, 60), f("Table Alias", K::Text, 60) },
            { ix("By Table Name", { "Table Name" }, Index::Unique) } },
        { "DataField",
            { f("Table Name", K::Text, 60), f("Field Name", K::Text, 60), f("Field Alias", K::Text, 60),
                f("Data Type", K::Text, 20), f("Selectable", K::Boolean), f("Searchable", K::Boolean),
                f("Sortable", K::Boolean), f("Autosearch", K::Boolean), f("Mandatory", K::Boolean) },
            { ix("By Table Name", { "Table Name", "Field Name" }, Index::Unique) } },
        { "ReportJoin",
            { f("Table 1 Name", K::Text, 60), f("Table 2 Name", K::Text, 60), f("Join Type", K::Text, 20),
                f("Field 1 Names", K::Text, 255), f("Field 2 Names", K::Text, 255), f("Operators", K::Text, 255) },
            {} },
    };
}

std::vector<TableDef> installTables()
{
    // A single table, keyed uniquely by program name.
    return { { "Installables", { f("Program Name", K::Text, 60), f("Build Number", K::Integer) },
        { ix("By Program Name", { "Program Name" }, Index::Unique) } } };
}

TextCase textCaseOf(bool noCase)
{
    // Maps a field's noCase flag to the dialect's TextCase; a field without the flag is
    // case-sensitive.
    return noCase ? TextCase::Insensitive : TextCase::Sensitive;
}

// Each column becomes its quoted name, then the dialect's type for its kind and size, then the
// collation for its case rule. IF NOT EXISTS lets a second run pass over tables that are already
// there. Such a table's columns are not altered; schemaConflict is what checks their names.
QString createTableSql(const SqlDialect& dialect, const TableDef& table)
{
    QStringList columns;
    for (const FieldDef& field : table.fields)
        columns << quoteIdentifier(field.name) + u' ' + dialect.columnType(field.kind, field.size)
                + dialect.columnCollation(textCaseOf(field.noCase));
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(quoteIdentifier(table.name), columns.join(u", "));
}

// Each key takes the case rule of the table field with the same name. A name that is not among the
// table's fields is treated as case-sensitive.
QString createIndexSql(const SqlDialect& dialect, const TableDef& table, const IndexDef& index)
{
    QStringList keys;
    for (const QString& name : index.fields) {
        const auto it = std::find_if(
            table.fields.begin(), table.fields.end(), [&](const FieldDef& fd) { return fd.name == name; });
        const bool noCase = it != table.fields.end() && it->noCase;
        keys << dialect.indexKey(name, textCaseOf(noCase));
    }
    // Index names are per database on PostgreSQL, so they carry the table's name.
    const QString indexName = table.name + u' ' + index.name;
    return QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)")
        .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(), quoteIdentifier(indexName),
            quoteIdentifier(table.name), keys.join(u", "));
}

// The role name is bound as a value here; the other statements take an already quoted role name,
// and for grants the privilege list and table name, through arg.
const QString kRoleExists = QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = ?");
const QString kRevokeTables = QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA public FROM %1");
const QString kRevokeSequences = QStringLiteral("REVOKE ALL ON ALL SEQUENCES IN SCHEMA public FROM %1");
const QString kGrantOnTable = QStringLiteral("GRANT %1 ON TABLE %2 TO %3");
const QString kGrantFunctions = QStringLiteral("GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA public TO %1");

// What the workstations' roles may do to a table: what the suite's programs
// do and nothing more. No TRUNCATE, TRIGGER or REFERENCES anywhere, and the
// audit trail only grows: a workstation's login cannot rewrite history. Keys
// are the engine's to give: a role that wrote one ahead of its sequence
// would make every later row of the table a duplicate, so the key column
// takes neither inserts nor updates.
QString sessionPrivileges(const TableDef& table)
{
    // AutoIncrement columns are left out of the writable list, so the engine alone fills them.
    QStringList written;
    for (const FieldDef& field : table.fields) {
        if (field.kind != DbFieldKind::AutoIncrement)
            written << quoteIdentifier(field.name);
    }
    // keyed is true only when some column was left out. Only then are INSERT and UPDATE limited to
    // a column list; a table without a key column, such as Staff, is granted them for all columns.
    const bool keyed = written.size() != qsizetype(table.fields.size());
    const QString columns = keyed ? QStringLiteral(" (%1)").arg(written.join(u", ")) : QString();
    // Audit gets SELECT and INSERT only, limited to its non-key columns: rows can be added but
    // never changed or deleted.
    if (table.name == QStringLiteral("Audit"))
        return QStringLiteral("SELECT, INSERT%1").arg(columns);
    // A mark is written and deleted, never changed.
    if (table.name == QStringLiteral("ClockEntryMark"))
        return QStringLiteral("SELECT, INSERT, DELETE");
    // Both %1 markers take the same column list. For Hours this grants INSERT and UPDATE on every
    // column except "Number", while SELECT and DELETE cover the whole table.
    return QStringLiteral("SELECT, DELETE, INSERT%1, UPDATE%1").arg(columns);
}

// Gives the session roles that exist what they need of the role's tables and
// procedures; a database set up by an earlier version, which granted more,
// loses the rest (a table's revoke takes its columns' grants with it). New
// keys come from identity columns, which need no grant on their sequences.
void grantSessionRoles(const Database& db, DbRole role)
{
    // Runs once per role in sessionRoles; a role the server does not know is skipped.
    for (const QString& session : sessionRoles()) {
        DbQuery exists(db, kRoleExists);
        exists.bind(session).exec();
        if (!exists.next())
            continue;
        const QString r = quoteIdentifier(session);
        // Everything is revoked first so that what the grants below give is the role's whole
        // access to tables and sequences.
        db.execute(kRevokeTables.arg(r));
        db.execute(kRevokeSequences.arg(r));
        // Only the tables of this database's role are granted, each with the privileges
        // sessionPrivileges works out.
        for (const TableDef& table : tablesOf(role))
            db.execute(kGrantOnTable.arg(sessionPrivileges(table), quoteIdentifier(table.name), r));
        // This covers every function in the public schema, including the procedures that
        // createSchema has just defined.
        db.execute(kGrantFunctions.arg(r));
    }
}

} // namespace

const QStringList& sessionRoles()
{
    // One static list, shared by role creation and by granting, so both always name the same
    // roles.
    static const QStringList roles = { QStringLiteral("CVN User"), QStringLiteral("SUser") };
    return roles;
}

// Creates each missing session role with the given password. A role that already exists is skipped
// and keeps its own password.
void ensureSessionRoles(const Database& admin, const QString& password)
{
    // Whatever the server's default: the workstations log in with SCRAM.
    admin.execute(QStringLiteral("SET password_encryption = 'scram-sha-256'"));
    for (const QString& role : sessionRoles()) {
        DbQuery exists(admin, kRoleExists);
        exists.bind(role).exec();
        if (exists.next())
            continue;
        // DDL takes no bound values: the server quotes the name and password itself.
        DbQuery statement(admin, QStringLiteral("SELECT format('CREATE ROLE %I LOGIN PASSWORD %L', ?::text, ?::text)"));
        statement.bind(role).bind(password).exec();
        statement.next();
        try {
            admin.execute(statement.text(0));
        } catch (const DbError& e) {
            // Another set-up created it meanwhile.
            if (e.nativeCode() != QStringLiteral("42710") && e.code() != DbErrorCode::DuplicateKey)
                throw;
        }
    }
}

// The three lists are function-local statics, built once on first use; the references returned
// stay valid for the rest of the program.
const std::vector<TableDef>& tablesOf(DbRole role)
{
    static const std::vector<TableDef> data = dataTables();
    static const std::vector<TableDef> system = systemTables();
    static const std::vector<TableDef> install = installTables();
    switch (role) {
    case DbRole::Data:
        return data;
    case DbRole::System:
        return system;
    case DbRole::Install:
        return install;
    }
    // Reached only for a value outside the three enumerators; the data tables are returned then.
    return data;
}

// Returns the first problem found as a phrase, or an empty string when there is none. A table the
// suite defines but the database lacks is no conflict, since createSchema will create it.
QString schemaConflict(const Database& db, DbRole role)
{
    const std::vector<TableDef>& ours = tablesOf(role);
    for (const QString& table : db.tableNames()) {
        const auto it = std::find_if(ours.begin(), ours.end(), [&](const TableDef& t) { return t.name == table; });
        if (it == ours.end())
            return QStringLiteral("it holds the table \"%1\", which is not one of the suite's").arg(table);
        // Only column names are compared, as sets: order and types are ignored, but one extra or
        // missing column is enough for a conflict.
        const QSqlRecord record = db.handle().record(table);
        QSet<QString> have;
        for (int i = 0; i < record.count(); ++i)
            have.insert(record.fieldName(i));
        QSet<QString> want;
        for (const FieldDef& field : it->fields)
            want.insert(field.name);
        if (have != want)
            return QStringLiteral("its table \"%1\" has other fields than the suite's").arg(table);
    }
    return {};
}

void createSchema(const Database& db, DbRole role)
{
    const QString conflict = schemaConflict(db, role);
    // The check runs before the transaction opens, so a refused database gets no statement at all.
    if (!conflict.isEmpty())
        throw DbError(DbErrorCode::None,
            QStringLiteral("The database \"%1\" already holds other data: %2. Nothing was changed.")
                .arg(db.handle().databaseName(), conflict));
    const SqlDialect& dialect = db.dialect();
    // Tables, indexes, procedures and grants all commit together at tx.commit().
    WriteTransaction tx(db);
    for (const TableDef& table : tablesOf(role)) {
        db.execute(createTableSql(dialect, table));
        // Indexes are created right after their table, since each one names its table.
        for (const IndexDef& index : table.indexes)
            db.execute(createIndexSql(dialect, table, index));
    }
    for (const QString& sql : dialect.procedureDefinitions())
        db.execute(sql);
    // The embedded engine has no roles to grant anything to.
    if (!dialect.isEmbedded())
        grantSessionRoles(db, role);
    tx.commit();
}
