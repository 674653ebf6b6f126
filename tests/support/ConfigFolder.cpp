#include "support/ConfigFolder.h"

#include <QDir>
#include <QFile>

ConfigFolder::ConfigFolder() : m_home("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path()))
{
}

bool ConfigFolder::writeWorkstationKey(const QByteArray& values) const
{
    QDir(m_dir.path()).mkpath(QStringLiteral("Corvane"));
    QFile file(m_dir.filePath(QStringLiteral("Corvane/Workstation.reg")));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(
        "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Corvane\\Workstation]\r\n" + values);
    return file.flush();
}
