#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

struct stat;

// A snapshot of the content tree below a content root ("APPDIR/app/2014"): one level
// of folders, each holding files. Hidden entries (names starting with ".") and files
// lying directly in the root are not content; neither is anything but a regular file
// (a FIFO or a device would block or never end), nor an entry whose symbolic links
// lead out of the root. ContentTreeCache decides when a new snapshot is needed.
class ContentTree
{
public:
    struct File
    {
        std::string path; // absolute path on disk
        std::uint64_t size = 0;
        std::int64_t mtimeNs = 0;
        std::int64_t ctimeNs = 0; // changes with every write, and cannot be set back
        std::uint64_t inode = 0;
        std::int64_t minuteKey = 0; // modification time, see ContentDates
    };
    using Folder = std::unordered_map<std::string, File>;

    static ContentTree scan(const std::string &contentRoot);
    // The entry of a file at path from its status.
    static File fileOf(const std::string &path, const struct stat &st);

    const std::map<std::string, Folder> &folders() const { return _folders; }
    const File *find(const std::string &folder, const std::string &file) const;
    std::size_t fileCount() const;
    // Whether a folder or file of the tree is a symbolic link.
    bool hasLinks() const { return _hasLinks; }

    // A single path segment that names an entry inside its folder: not empty, not "."
    // or "..", without separators or NUL.
    static bool isPlainName(std::string_view name);

    // The real path of a file or folder (symbolic links resolved), or empty.
    static std::string realPath(const std::string &path);
    // Whether realPath lies below realRoot (not the root itself).
    static bool isWithin(const std::string &realRoot, const std::string &realPath);

private:
    std::map<std::string, Folder> _folders;
    bool _hasLinks = false;
};
