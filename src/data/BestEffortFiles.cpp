#include "data/BestEffortFiles.h"

#include "format/ProcessService.h"
#include "format/Windows1252.h"
#include "os/PrivateFiles.h"
#include "widgets/MessageSink.h"

#include <QDir>
#include <QSaveFile>

bool BestEffortFiles::save(const QString& path, const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += toWindows1252(line) + "\r\n";
    QSaveFile file(path);
    QString failure;
    if (!file.open(QIODevice::WriteOnly) || !makePrivate(file, path))
        failure = QStringLiteral("Cannot create file \"%1\". %2");
    else if (file.write(bytes) != bytes.size() || !file.commit())
        failure = QStringLiteral("Cannot write file \"%1\". %2");
    if (failure.isEmpty())
        return true;
    if (!m_failureShown) {
        m_failureShown = true;
        appMessages().show(MessageType::Warning,
            failure.arg(QDir::toNativeSeparators(path), file.errorString())
                + QStringLiteral("\n\nThe program goes on without it."));
    }
    return false;
}

namespace
{
ProcessService<BestEffortFiles> g_files([]() -> BestEffortFiles& {
    static BestEffortFiles programFiles;
    return programFiles;
});
} // namespace

BestEffortFiles& appBestEffortFiles()
{
    return g_files.get();
}

void setAppBestEffortFiles(BestEffortFiles* files)
{
    g_files.install(files);
}
