/*
 * Reads one level of folders and their regular files into a snapshot, and holds the path checks
 * that decide what may enter it. scan() fills the tree in a single pass: an entry is filtered by
 * name, by status and, if it may be a link, by realPath() and isWithin(), before fileOf() turns a
 * file's status into its entry. Lookups afterwards read only the snapshot, so they do not notice
 * later changes on disk.
 */
#include "contenttree.h"

#include "contentdates.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace {

struct DirCloser
{
    void operator()(DIR *d) const { closedir(d); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

} // namespace

ContentTree ContentTree::scan(const std::string &contentRoot)
{
    ContentTree tree;
    Dir root(opendir(contentRoot.c_str()));
    // A root that cannot be opened gives an empty tree, not an error.
    if (!root)
        return tree;
    // Links may point anywhere: an entry reached through one is content only when its
    // real path stays inside the root.
    const std::string realRoot = realPath(contentRoot);
    // Many files share a modification minute; converting each distinct second once
    // keeps a scan of tens of thousands of files cheap.
    std::unordered_map<std::int64_t, std::int64_t> keys;
    while (dirent *entry = readdir(root.get())) {
        const std::string folderName = entry->d_name;
        if (folderName.empty() || folderName[0] == '.')
            continue;
        const std::string folderPath = contentRoot + '/' + folderName;
        struct stat st
        {
        };
        // stat() follows links, so a link to a folder passes here and is judged by its target
        // below; a dangling link fails and is skipped.
        if (stat(folderPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        // Some file systems report no entry type. Such an entry is handled as a link, since it
        // might be one: its real path is checked and the tree is marked as having links.
        const bool folderLinked = entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN;
        if (folderLinked) {
            tree._hasLinks = true;
            if (!isWithin(realRoot, realPath(folderPath)))
                continue;
        }
        Dir dir(opendir(folderPath.c_str()));
        if (!dir)
            continue;
        // The folder is entered before its files are read, so one without content files is still
        // listed by folders().
        Folder &folder = tree._folders[folderName];
        const int dirFd = dirfd(dir.get());
        while (dirent *fileEntry = readdir(dir.get())) {
            const std::string name = fileEntry->d_name;
            if (name.empty() || name[0] == '.')
                continue;
            struct stat fst
            {
            };
            if (fstatat(dirFd, name.c_str(), &fst, 0) != 0 || !S_ISREG(fst.st_mode))
                continue;
            if (fileEntry->d_type == DT_LNK || fileEntry->d_type == DT_UNKNOWN) {
                tree._hasLinks = true;
                if (!isWithin(realRoot, realPath(folderPath + '/' + name)))
                    continue;
            }
            File file = fileOf(folderPath + '/' + name, fst);
            auto known = keys.find(fst.st_mtim.tv_sec);
            if (known == keys.end())
                known =
                    keys.emplace(fst.st_mtim.tv_sec, ContentDates::minuteKey(fst.st_mtim.tv_sec))
                        .first;
            file.minuteKey = known->second;
            folder.emplace(name, std::move(file));
        }
    }
    return tree;
}

ContentTree::File ContentTree::fileOf(const std::string &path, const struct stat &st)
{
    File file;
    file.path = path;
    file.size = std::uint64_t(st.st_size);
    file.mtimeNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    file.ctimeNs = std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    file.inode = std::uint64_t(st.st_ino);
    return file;
}

// The pointer leads into this tree, so a caller must hold on to its snapshot while using it.
const ContentTree::File *ContentTree::find(const std::string &folder, const std::string &file) const
{
    const auto f = _folders.find(folder);
    if (f == _folders.end())
        return nullptr;
    const auto it = f->second.find(file);
    return it == f->second.end() ? nullptr : &it->second;
}

std::size_t ContentTree::fileCount() const
{
    std::size_t n = 0;
    for (const auto &[name, folder] : _folders)
        n += folder.size();
    return n;
}

bool ContentTree::isPlainName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const char c : name) {
        if (c == '/' || c == '\\' || c == '\0')
            return false;
    }
    return true;
}

std::string ContentTree::realPath(const std::string &path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// Both paths must already be resolved. An empty one, which realPath() gives on failure, is never
// within. The prefix must end at a separator: "/srv/app2/x" shares all 8 characters of the root
// "/srv/app", but index 8 holds "2", so it is outside, while "/srv/app/x" is inside.
bool ContentTree::isWithin(const std::string &realRoot, const std::string &realPath)
{
    if (realRoot.empty() || realPath.size() <= realRoot.size() + 1)
        return false;
    return realPath.compare(0, realRoot.size(), realRoot) == 0 &&
           (realRoot.back() == '/' || realPath[realRoot.size()] == '/');
}
