/*
 * Hashes content files and remembers the results by path. Both sha256() variants ask cached()
 * first, run hashOf() on a miss and store a digest only when it is not empty. One opens the file
 * itself and has to check that it got the listed file; the other relies on the caller's descriptor
 * and leaves it open.
 */
#include "digestcache.h"

#include <QByteArrayView>
#include <QCryptographicHash>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

std::string hashOf(int fd)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::vector<char> buffer(256 * 1024);
    off_t offset = 0;
    for (;;) {
        // pread() with its own offset leaves the descriptor's position alone, so a caller can go
        // on reading from where it stood.
        const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), offset);
        if (n < 0 && errno == EINTR)
            continue;
        // An empty result means a read error; an empty file still has a digest of 64 hex digits.
        if (n < 0)
            return {};
        if (n == 0)
            break;
        hash.addData(QByteArrayView(buffer.data(), n));
        offset += n;
    }
    return hash.result().toHex().toStdString();
}

} // namespace

bool DigestCache::cached(const ContentTree::File &file, std::string &digest)
{
    std::lock_guard lock(_mutex);
    const auto it = _entries.find(file.path);
    if (it == _entries.end() || it->second.size != file.size ||
        it->second.mtimeNs != file.mtimeNs || it->second.ctimeNs != file.ctimeNs ||
        it->second.inode != file.inode)
        return false;
    digest = it->second.digest;
    return true;
}

void DigestCache::store(const ContentTree::File &file, const std::string &digest)
{
    std::lock_guard lock(_mutex);
    _entries[file.path] = Entry{file.size, file.mtimeNs, file.ctimeNs, file.inode, digest};
}

std::string DigestCache::sha256(const ContentTree::File &file)
{
    std::string digest;
    if (cached(file, digest))
        return digest;
    // Without O_NONBLOCK a FIFO put in the file's place would block the open for ever.
    const int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return {};
    struct stat before
    {
    };
    // Testing the open descriptor, not the path, makes sure that the file checked is the one that
    // gets hashed.
    if (fstat(fd, &before) != 0 || !S_ISREG(before.st_mode)) {
        ::close(fd);
        return {};
    }
    digest = hashOf(fd);
    // A file replaced since it was listed is hashed as it is now; its digest is kept
    // under its own status, never under that of the file it replaced.
    struct stat st
    {
    };
    bool same = false;
    if (fstat(fd, &st) == 0) {
        const ContentTree::File now = ContentTree::fileOf(file.path, st);
        // The modification time needs no test of its own, since setting it moves the change time
        // too. On a mismatch the digest is still returned, but not stored.
        same = now.inode == file.inode && now.ctimeNs == file.ctimeNs && now.size == file.size;
    }
    ::close(fd);
    if (!digest.empty() && same)
        store(file, digest);
    return digest;
}

std::string DigestCache::sha256(const ContentTree::File &file, int fd)
{
    std::string digest;
    if (cached(file, digest))
        return digest;
    digest = hashOf(fd);
    if (!digest.empty())
        store(file, digest);
    return digest;
}
