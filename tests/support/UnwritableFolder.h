#pragma once

#include <QString>
#include <QTemporaryDir>

// A folder that cannot be created, by root either (a folder taken away with
// chmod stays writable for root): its parent is a regular file. The file goes
// with the object.
class UnwritableFolder
{
public:
    UnwritableFolder();
    QString path() const;

private:
    QTemporaryDir m_dir;
};
