#pragma once

#include "contenttree.h"

#include <memory>
#include <mutex>
#include <string>

// The content tree, read again only when it has changed. The kernel reports changes
// to the content root and its folders (inotify); the pending reports are read before
// each answer, so a change made before a request is always seen by it. Without change
// reports (no inotify, too many folders to watch, a symbolic link in the tree, whose
// target is not watched) every request reads the tree afresh.
class ContentTreeCache
{
public:
    explicit ContentTreeCache(std::string contentRoot);
    ~ContentTreeCache();
    ContentTreeCache(const ContentTreeCache &) = delete;
    ContentTreeCache &operator=(const ContentTreeCache &) = delete;

    std::shared_ptr<const ContentTree> current();

private:
    bool changesPending();
    bool watchTree(const ContentTree &tree);

    std::string _contentRoot;
    std::mutex _mutex;
    int _fd = -1;
    std::shared_ptr<const ContentTree> _tree;
};
