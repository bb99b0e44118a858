#pragma once

#include "contenttree.h"

#include <mutex>
#include <string>
#include <unordered_map>

// SHA-256 digests of content files, kept while a file's size, modification and change
// times and inode stay the same (the change time moves with every write, even one
// whose modification time is set back). Safe to use from many request threads at
// once; a digest is computed outside the lock, so two threads may both compute a new
// one.
class DigestCache
{
public:
    // Lower-case hex digest, or empty when the file cannot be read.
    std::string sha256(const ContentTree::File &file);
    // The same for a file already open as fd, whose status file was taken from: the
    // digest is of the bytes that fd reads, whatever has since been renamed to its path.
    std::string sha256(const ContentTree::File &file, int fd);

private:
    struct Entry
    {
        std::uint64_t size = 0;
        std::int64_t mtimeNs = 0;
        std::int64_t ctimeNs = 0;
        std::uint64_t inode = 0;
        std::string digest;
    };
    bool cached(const ContentTree::File &file, std::string &digest);
    void store(const ContentTree::File &file, const std::string &digest);

    std::mutex _mutex;
    std::unordered_map<std::string, Entry> _entries;
};
