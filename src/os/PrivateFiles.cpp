/*
 * Applies owner-only permissions through POSIX calls. Folders are created 0700, with missing
 * parents first. Files get 0600 masked by the mode of any file already at the path, so an existing
 * file never gains permission bits.
 */
#include "os/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr mode_t kOwnerOnlyFile = S_IRUSR | S_IWUSR;
constexpr mode_t kOwnerOnlyFolder = S_IRWXU;

} // namespace

bool makePrivateFolder(const QString& path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(absolute).isDir())
        return true;
    const qsizetype slash = absolute.lastIndexOf(u'/');
    // Parents are created first, recursively; slash > 0 stops the recursion before the root "/"
    // itself.
    if (slash > 0 && !makePrivateFolder(absolute.left(slash)))
        return false;
    // EEXIST is tolerated because the folder may appear in the meantime; the isDir check then
    // confirms it is a folder and not a file.
    if (::mkdir(QFile::encodeName(absolute).constData(), kOwnerOnlyFolder) != 0 && errno != EEXIST)
        return false;
    return QFileInfo(absolute).isDir();
}

unsigned privateModeFor(const QString& path)
{
    struct stat existing;
    if (::stat(QFile::encodeName(path).constData(), &existing) != 0)
        return kOwnerOnlyFile;
    // The existing mode is ANDed with 0600, so a 0644 file yields 0600 and a 0400 file stays 0400.
    return existing.st_mode & kOwnerOnlyFile;
}

bool makePrivate(QFileDevice& file, const QString& finalPath)
{
    return file.handle() >= 0 && ::fchmod(file.handle(), privateModeFor(finalPath)) == 0;
}

bool makePrivateFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL creates the file and sets its mode in one step; when the file already exists, chmod
    // restricts it instead.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kOwnerOnlyFile);
    if (fd >= 0)
        return ::close(fd) == 0;
    if (errno != EEXIST)
        return false;
    return ::chmod(name.constData(), privateModeFor(path)) == 0;
}
