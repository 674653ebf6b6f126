// The card-transaction audit files: the transaction as it went in and as it
// came back, one numbered file each in the program's folder.

#include "cards/CardServices.h"

#include "data/CVNCommon.h"
#include "format/Windows1252.h"
#include "widgets/MessageSink.h"

#include <QDir>
#include <QFile>

namespace
{

// Far more audit files than any folder holds: the search for a free number ends.
constexpr int kMaxAuditNumbersTried = 100000;

} // namespace

void TvtCardServices::BeginCardTransAudit(const TCardTransaction& aTrans)
{
    FCardTransAudit.reset();
    if (!FDoCardTransAudit)
        return;
    FCardTransAudit = std::make_unique<QStringList>();
    DumpTransaction(aTrans, *FCardTransAudit);
}

void TvtCardServices::EndCardTransAudit(const TCardTransaction& aTrans)
{
    if (!FCardTransAudit)
        return;
    const std::unique_ptr<QStringList> lines = std::move(FCardTransAudit);
    DumpTransaction(aTrans, *lines);
    QByteArray bytes;
    for (const QString& line : *lines)
        bytes += toWindows1252(line) + "\r\n";
    const QDir folder(GetAppDataFolder());
    // A number an earlier run left a file under is passed over, never overwritten.
    QString failure;
    for (int tried = 0; tried < kMaxAuditNumbersTried; ++tried) {
        ++FXMLFileCount;
        QFile file(folder.filePath(QString::number(FXMLFileCount) + QStringLiteral("-CT-Audit.txt")));
        if (file.exists())
            continue;
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            if (file.exists())
                continue; // taken meanwhile by another time clock
            failure = file.errorString();
            break;
        }
        if (file.write(bytes) == bytes.size() && file.flush())
            return;
        failure = file.errorString();
        file.close();
        file.remove();
        break;
    }
    if (failure.isEmpty())
        failure = QStringLiteral("No free file number.");
    if (m_auditFailureShown)
        return;
    m_auditFailureShown = true;
    appMessages().show(MessageType::Warning,
        QStringLiteral("Cannot write the card audit file in \"%1\". %2\n\nThe card transaction goes on without it.")
            .arg(QDir::toNativeSeparators(folder.path()), failure));
}
