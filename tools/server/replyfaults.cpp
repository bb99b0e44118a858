#include "replyfaults.h"

#include <httplib.h>

#include <dirent.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

// How long a reset waits for the bytes it let through to reach the client; a client
// that reads nothing gets the reset regardless.
constexpr auto DRAIN_LIMIT = std::chrono::seconds(3);

const char *statusText(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        return "Injected Fault";
    }
}

// Host and port of a socket address, written as httplib writes them for a request.
bool addressOf(const sockaddr_storage &address, socklen_t length, std::string &host, int &port)
{
    char hostText[NI_MAXHOST];
    char portText[NI_MAXSERV];
    if (getnameinfo(reinterpret_cast<const sockaddr *>(&address), length, hostText, sizeof hostText,
                    portText, sizeof portText, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return false;
    host = hostText;
    port = std::atoi(portText);
    return true;
}

// The descriptor of the connection a request came on: httplib does not hand it to the
// handlers, but the connection's addresses identify it among the open descriptors.
int connectionOf(const ReplyFaults::Connection &connection)
{
    DIR *dir = opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int found = -1;
    while (dirent *entry = readdir(dir)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == dirfd(dir))
            continue;
        sockaddr_storage peer{};
        socklen_t peerLength = sizeof peer;
        sockaddr_storage local{};
        socklen_t localLength = sizeof local;
        if (getpeername(int(fd), reinterpret_cast<sockaddr *>(&peer), &peerLength) != 0 ||
            getsockname(int(fd), reinterpret_cast<sockaddr *>(&local), &localLength) != 0)
            continue;
        std::string peerHost, localHost;
        int peerPort = 0, localPort = 0;
        if (addressOf(peer, peerLength, peerHost, peerPort) &&
            addressOf(local, localLength, localHost, localPort) &&
            peerPort == connection.remotePort && peerHost == connection.remoteHost &&
            localPort == connection.localPort) {
            found = int(fd);
            break;
        }
    }
    closedir(dir);
    return found;
}

} // namespace

std::string &ReplyFaults::appliedNote()
{
    thread_local std::string note;
    return note;
}

void ReplyFaults::stall(const httplib::Request &req)
{
    const auto wait = _plan.stall(req.path);
    if (wait.count() <= 0)
        return;
    appliedNote() += " stall " + std::to_string(wait.count()) + " ms";
    std::unique_lock lock(_mutex);
    _wake.wait_for(lock, wait, [this] { return _interrupted; });
}

void ReplyFaults::interrupt()
{
    {
        std::lock_guard lock(_mutex);
        _interrupted = true;
    }
    _wake.notify_all();
}

bool ReplyFaults::replaceStatus(const httplib::Request &req, httplib::Response &res)
{
    const auto status = _plan.status(req.path);
    if (!status)
        return false;
    const std::string title = std::to_string(*status) + " " + statusText(*status);
    res.status = *status;
    res.set_content("<html><head><title>" + title + "</title></head><body><h1>" + title +
                        "</h1><p>Injected by --fault-status.</p></body></html>\n",
                    "text/html; charset=utf-8");
    appliedNote() += " status " + std::to_string(*status);
    return true;
}

bool ReplyFaults::replaceComparison(httplib::Response &res)
{
    if (!_plan.garbageJson())
        return false;
    // It starts like a proper reply, so only a client that parses the whole body can
    // tell it is broken.
    res.status = 200;
    res.set_content("{\"update\":{\"_database\":\"\"},\"delete\":{},\"size\":0,\"filecount\":0,"
                    "<garbage injected by --fault-garbage-json>\n",
                    "application/json");
    appliedNote() += " garbage-json";
    return true;
}

void ReplyFaults::cutBody(const httplib::Request &req, httplib::Response &res)
{
    if (req.method == "HEAD")
        return;
    const auto cut = _plan.bodyCut(req.path);
    if (!cut)
        return;
    if (!res.content_provider_) {
        if (res.body.empty())
            return;
        // A body held as text is served through a provider too, so that the same cut
        // applies and nothing compresses it behind the announced length.
        auto body = std::make_shared<std::string>(std::move(res.body));
        res.body.clear();
        res.content_length_ = body->size();
        res.content_provider_ = [body](std::size_t offset, std::size_t length,
                                       httplib::DataSink &sink) {
            return sink.write(body->data() + offset, std::min(length, body->size() - offset));
        };
    }
    struct Progress
    {
        std::uint64_t sent = 0;
        bool noted = false;
    };
    auto progress = std::make_shared<Progress>();
    const Connection connection{req.remote_addr, req.remote_port, req.local_port};
    res.content_provider_ = [this, connection, cut = *cut, progress,
                             inner = std::move(res.content_provider_)](
                                std::size_t offset, std::size_t length, httplib::DataSink &sink) {
        const std::uint64_t left = cut.bytes - progress->sent;
        if (left == 0) {
            if (!progress->noted) {
                appliedNote() += (cut.reset ? " reset after " : " truncated after ") +
                                 std::to_string(cut.bytes) + " bytes";
                progress->noted = true;
            }
            if (cut.reset)
                resetConnection(connection);
            return false; // httplib ends the connection
        }
        httplib::DataSink counted;
        counted.write = [&sink, &progress](const char *data, std::size_t n) {
            progress->sent += n;
            return sink.write(data, n);
        };
        counted.is_writable = sink.is_writable;
        counted.done = sink.done;
        return inner(offset, std::size_t(std::min<std::uint64_t>(length, left)), counted);
    };
}

void ReplyFaults::resetConnection(const Connection &connection)
{
    const int fd = connectionOf(connection);
    if (fd < 0)
        return; // closed in order instead
    // Let the bytes already written reach the client; a reset throws away whatever is
    // still queued.
    const auto deadline = std::chrono::steady_clock::now() + DRAIN_LIMIT;
    for (;;) {
        int queued = 0;
        if (ioctl(fd, SIOCOUTQ, &queued) != 0 || queued == 0 ||
            std::chrono::steady_clock::now() > deadline)
            break;
        {
            std::lock_guard lock(_mutex);
            if (_interrupted)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Closing with a zero linger time sends a reset. The descriptor number stays taken
    // by an unconnected socket until httplib closes it, so that no other connection
    // opened meanwhile can be closed by mistake.
    const linger abort{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    const int placeholder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (placeholder >= 0) {
        ::dup3(placeholder, fd, O_CLOEXEC);
        ::close(placeholder);
    } else {
        ::shutdown(fd, SHUT_RDWR);
    }
}
