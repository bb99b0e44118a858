/*
 * Keeps one shared snapshot of the tree and replaces it when inotify has reported something.
 * current() holds the mutex throughout, so requests that arrive during a scan wait until it ends.
 * Callers get shared ownership, so a snapshot in use outlives its replacement.
 */
#include "contenttreecache.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr std::uint32_t WATCHED = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM |
                                  IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;

} // namespace

ContentTreeCache::ContentTreeCache(std::string contentRoot)
    : _contentRoot(std::move(contentRoot)), _fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{}

ContentTreeCache::~ContentTreeCache()
{
    if (_fd >= 0)
        ::close(_fd);
}

std::shared_ptr<const ContentTree> ContentTreeCache::current()
{
    std::lock_guard lock(_mutex);
    if (_fd < 0)
        return std::make_shared<const ContentTree>(ContentTree::scan(_contentRoot));
    if (_tree && !changesPending())
        return _tree;
    // Watch before reading, so that a change made during the scan is reported and
    // read again by the next request.
    if (inotify_add_watch(_fd, _contentRoot.c_str(), WATCHED) < 0) {
        // changesPending() has already consumed the reports, so an old tree left here could pass
        // for unchanged on the next call.
        _tree.reset();
        return std::make_shared<const ContentTree>(ContentTree::scan(_contentRoot));
    }
    auto tree = std::make_shared<const ContentTree>(ContentTree::scan(_contentRoot));
    _tree = watchTree(*tree) ? tree : nullptr;
    return tree;
}

bool ContentTreeCache::watchTree(const ContentTree &tree)
{
    if (tree.hasLinks())
        return false;
    for (const auto &[name, folder] : tree.folders()) {
        // Adding a watch for a folder already watched updates that watch, so repeating this after
        // a scan does not pile them up.
        if (inotify_add_watch(_fd, (_contentRoot + '/' + name).c_str(), WATCHED) < 0)
            return false;
    }
    return true;
}

// Drains the queue until the non-blocking read finds nothing more; a blocking descriptor would
// hang here with the mutex held.
bool ContentTreeCache::changesPending()
{
    alignas(inotify_event) char buffer[16384];
    bool changed = false;
    for (;;) {
        const ssize_t n = ::read(_fd, buffer, sizeof buffer);
        if (n > 0) {
            changed = true; // any report, an overflow included, means read again
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return changed;
    }
}
