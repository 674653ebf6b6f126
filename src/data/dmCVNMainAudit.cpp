#include "data/dmCVNMain.h"
#include "widgets/MessageSink.h"

namespace
{

// Opening the table apart from writing the row tells an unreachable server
// or a missing table (lost quietly) from a refused row (reported).
const QString kOpenAudit = QStringLiteral("SELECT 1 FROM \"Audit\" WHERE 1 = 0");
const QString kInsertAudit
    = QStringLiteral("INSERT INTO \"Audit\" (\"Type\", \"Change Date\", \"Table\", \"Item ID\", \"Description\", "
                     "\"User Code\", \"Override By\", \"Deleted Amount\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)");

// Field sizes of the Audit table: PostgreSQL refuses a longer value.
constexpr int kTableSize = 30;
constexpr int kItemIdSize = 20;
constexpr int kUserSize = 10;

QString auditTypeText(TAuditType aType)
{
    switch (aType) {
    case autChange:
        return QStringLiteral("Change");
    case autDelete:
        return QStringLiteral("Delete");
    case autAccess:
        return QStringLiteral("Access");
    case autOverride:
        return QStringLiteral("Override");
    case autVoid:
        return QStringLiteral("Void");
    case autDiscard:
        return QStringLiteral("Discard");
    }
    return QStringLiteral("Unknown");
}

bool carriesAmount(TAuditType aType)
{
    return aType == autDelete || aType == autVoid || aType == autDiscard;
}

// Another workstation held the table past the connection's lock wait: the
// data is sound, so the damage message and its repair advice do not apply.
void auditLockedMessage()
{
    appMessages().show(MessageType::Plain,
        QStringLiteral("Record Locked: Could not write to audit file. \n\n"
                       "It is in use by another workstation; this entry was not recorded."));
}

void tblAuditPostError(int engineCode)
{
    QString prefix;
    switch (engineCode) {
    case DbErrorCode::HeaderCorrupt:
        prefix = QStringLiteral("Header Corrupt: ");
        break;
    case DbErrorCode::FileCorrupt:
        prefix = QStringLiteral("File Corrupt: ");
        break;
    case DbErrorCode::IndexCorrupt:
        prefix = QStringLiteral("Index Corrupt: ");
        break;
    case DbErrorCode::WriteError:
        prefix = QStringLiteral("Write Error: ");
        break;
    case DbErrorCode::DuplicateKey:
        prefix = QStringLiteral("Duplicate Key: ");
        break;
    default:
        break;
    }
    appMessages().show(MessageType::Plain,
        prefix
            + QStringLiteral("Could not write to audit file. \n\n"
                             "Use Database Maintenance to repair your data."));
}

} // namespace

void TDataModuleMain::WriteAuditRecord(TAuditType aType, const QString& sTableName, const QString& sItemID,
    const QString& sComment, const QString& sUser, const QString& sOverride, Money dAmount)
{
    // The caller's operation goes on whatever happens here.
    try {
        DbQuery(DatabaseApp, kOpenAudit).exec();
        DbQuery row(DatabaseApp, kInsertAudit);
        row.bind(auditTypeText(aType))
            .bind(GetADSServerDateTime())
            .bind(sTableName.left(kTableSize))
            .bind(sItemID.left(kItemIdSize))
            .bind(QStringLiteral("Program: Time Clock\r\n") + sComment)
            .bind(sUser.left(kUserSize))
            .bind(sOverride.left(kUserSize));
        if (carriesAmount(aType) && dAmount != Money())
            row.bind(dAmount);
        else
            row.bindNull();
        try {
            row.exec();
        } catch (const DbError& e) {
            // A server that froze, went or took no writes during the post
            // lost the row as an unreachable one does: nothing to repair.
            if (e.serverUnreachable())
                return;
            if (e.code() == DbErrorCode::RecordLocked)
                auditLockedMessage();
            else
                tblAuditPostError(e.code());
        } catch (const std::exception&) {
            tblAuditPostError(DbErrorCode::None);
        }
    } catch (...) {
    }
}
