#pragma once

#include "contenttree.h"

#include <mutex>
#include <string>
#include <unordered_map>

// SHA-256 digests of content files, kept while a file's size, modification time and
// inode stay the same. Safe to use from many request threads at once; a digest is
// computed outside the lock, so two threads may both compute a new one.
class DigestCache
{
public:
    // Lower-case hex digest, or empty when the file cannot be read.
    std::string sha256(const ContentTree::File &file);

private:
    struct Entry
    {
        std::uint64_t size = 0;
        std::int64_t mtimeNs = 0;
        std::uint64_t inode = 0;
        std::string digest;
    };
    std::mutex _mutex;
    std::unordered_map<std::string, Entry> _entries;
};
