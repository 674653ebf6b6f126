#pragma once

#include "timeclock/UnconfirmedEntry.h"

#include <QDir>
#include <QStringList>

// The files of the entries left to be checked in a settings folder, by name.
inline QStringList keptEntryFiles(const QString& settingsFolder)
{
    const QDir folder(QDir(settingsFolder).filePath(QString::fromUtf16(kUnconfirmedEntriesFolderName)));
    QStringList files;
    for (const QString& name : folder.entryList({ QStringLiteral("*.json") }, QDir::Files, QDir::Name))
        files << folder.filePath(name);
    return files;
}
