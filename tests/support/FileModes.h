#pragma once

#include <QFile>
#include <QString>

#include <sys/stat.h>

// The usual umask of a desktop session, under which a file created the
// default way is readable by everyone; put back when it goes.
class LooseUmask
{
public:
    LooseUmask() : m_old(::umask(022)) { }
    ~LooseUmask() { ::umask(m_old); }
    LooseUmask(const LooseUmask&) = delete;
    LooseUmask& operator=(const LooseUmask&) = delete;

private:
    mode_t m_old;
};

// The permission bits of a file or folder, -1 when there is none.
inline int modeOf(const QString& path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

inline void setMode(const QString& path, int mode)
{
    ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
}
