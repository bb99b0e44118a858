#include "digestcache.h"

#include <QCryptographicHash>
#include <QFile>

std::string DigestCache::sha256(const ContentTree::File &file)
{
    {
        std::lock_guard lock(_mutex);
        const auto it = _entries.find(file.path);
        if (it != _entries.end() && it->second.size == file.size &&
            it->second.mtimeNs == file.mtimeNs && it->second.inode == file.inode)
            return it->second.digest;
    }
    QFile in(QString::fromStdString(file.path));
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&in))
        return {};
    const std::string digest = hash.result().toHex().toStdString();
    std::lock_guard lock(_mutex);
    _entries[file.path] = Entry{file.size, file.mtimeNs, file.inode, digest};
    return digest;
}
