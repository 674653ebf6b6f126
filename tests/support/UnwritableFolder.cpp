/*
 * Creates a regular file in a temporary folder; path() names a folder inside that file, such as
 * "<temp>/a file/config", which therefore cannot be created.
 */
#include "support/UnwritableFolder.h"

#include <QFile>

namespace
{
const QString kRegularFile = QStringLiteral("a file");
}

UnwritableFolder::UnwritableFolder()
{
    QFile file(m_dir.filePath(kRegularFile));
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot create %s", qPrintable(file.fileName()));
}

QString UnwritableFolder::path() const
{
    return m_dir.filePath(kRegularFile + QStringLiteral("/config"));
}
