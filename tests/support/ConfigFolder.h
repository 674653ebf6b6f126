#pragma once

#include "support/EnvironmentOverride.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A fresh per-user config folder for as long as it lives (XDG_CONFIG_HOME
// points at it, then back): where the program keeps its own files and reads
// the workstation's registry key.
class ConfigFolder
{
public:
    ConfigFolder();

    QString path() const { return m_dir.path(); }
    // Writes the workstation key's file: these value lines in registry-export
    // syntax ("\"Name\"=\"text\"\r\n") under the key's section. False when it
    // cannot be written.
    bool writeWorkstationKey(const QByteArray& values) const;

private:
    QTemporaryDir m_dir;
    EnvironmentOverride m_home;
};
