/*
 * Wraps the system calls behind a durable file replacement: flushing a file, renaming it over its
 * target, flushing the folder and stamping a modification time. The functions do not call one
 * another, so the order is the caller's: syncFile() on the new file, renameOver(), then
 * syncDirectory() on the folder holding the name. They share no state beyond errno, from which
 * failWith() builds the error text.
 */
#include "update/filesync.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace FileSync {

namespace {
// Returns false in every case, so callers can end with ok || failWith(...). It reads errno, so
// nothing that may change errno belongs between the failed call and this one.
bool failWith(QString *error, const QString &what)
{
    if (error)
        *error = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    return false;
}
} // namespace

bool syncFile(const QString &path, QString *error)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return failWith(error, QStringLiteral("cannot open %1").arg(path));
#ifdef Q_OS_LINUX
    // The data and the size; the other metadata (times) need not be durable.
    const bool ok = ::fdatasync(fd) == 0;
#else
    const bool ok = ::fsync(fd) == 0;
#endif
    // close() may overwrite errno, so the sync's value is put back for failWith().
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return ok || failWith(error, QStringLiteral("cannot sync %1").arg(path));
#else
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return failWith(error, QStringLiteral("cannot open %1").arg(path));
    return true;
#endif
}

bool syncDirectory(const QString &path, QString *error)
{
#ifdef Q_OS_UNIX
    // O_DIRECTORY makes the open fail when path is not a folder.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return failWith(error, QStringLiteral("cannot open the folder %1").arg(path));
    const bool ok = ::fsync(fd) == 0;
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return ok || failWith(error, QStringLiteral("cannot sync the folder %1").arg(path));
#else
    Q_UNUSED(path);
    Q_UNUSED(error);
    return true;
#endif
}

bool renameOver(const QString &from, const QString &to, QString *error)
{
    // std::rename replaces an existing target atomically on POSIX systems; QFile::rename
    // refuses to.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    return failWith(error, QStringLiteral("cannot move %1 to %2").arg(from, to));
}

bool setModified(const QString &path, const QDateTime &time)
{
#ifdef Q_OS_UNIX
    const qint64 ms = time.toMSecsSinceEpoch();
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    // Whole seconds, then the remainder in nanoseconds: 1500 ms gives tv_sec 1 and tv_nsec
    // 500000000.
    times[1].tv_sec = time_t(ms / 1000);
    times[1].tv_nsec = long((ms % 1000) * 1000000);
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
#else
    QFile file(path);
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(time, QFileDevice::FileModificationTime);
#endif
}

} // namespace FileSync
