#pragma once

#include <QString>
#include <QStringList>

// Files the program keeps only for whoever looks into a problem later: the
// discovery trace and the start-up marker. A settings folder that cannot be
// written must not stop the program, so a failed write is passed over and
// the user is told once per run, not at every attempt.
class BestEffortFiles
{
public:
    // Replaces the file with the lines in windows-1252, each ended by CR LF.
    // False when it could not be written.
    bool save(const QString& path, const QStringList& lines);

private:
    bool m_failureShown = false;
};

// The run's files; setAppBestEffortFiles(nullptr) puts the program's own back.
BestEffortFiles& appBestEffortFiles();
void setAppBestEffortFiles(BestEffortFiles* files);
