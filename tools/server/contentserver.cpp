#include "contentserver.h"

#include "contenttree.h"
#include "entitytag.h"

#include <httplib.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace {

constexpr int LISTEN_BACKLOG = 1024;
constexpr std::size_t CHUNK_BYTES = 64 * 1024;
constexpr const char *CONTENT_PREFIX = "/app/2014/";

// Time the request on this worker thread began; each request runs on one thread.
thread_local std::chrono::steady_clock::time_point t_requestStart;

void setText(httplib::Response &res, int status, const std::string &text)
{
    res.status = status;
    res.set_content(text + "\n", "text/plain; charset=utf-8");
}

enum class PathCheck { Content, Outside, Escapes };

// Splits a decoded request path below the content prefix into plain segments.
PathCheck checkPath(const std::string &path, std::string &relative)
{
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos ||
        path.find('\\') != std::string::npos)
        return PathCheck::Escapes;
    std::size_t pos = 1;
    while (pos <= path.size()) {
        std::size_t end = path.find('/', pos);
        if (end == std::string::npos)
            end = path.size();
        const std::string segment = path.substr(pos, end - pos);
        if (segment == "." || segment == "..")
            return PathCheck::Escapes;
        if (segment.empty() && end != path.size())
            return PathCheck::Escapes; // "//": an empty segment
        pos = end + 1;
    }
    if (path.rfind(CONTENT_PREFIX, 0) != 0)
        return PathCheck::Outside;
    relative = path.substr(std::char_traits<char>::length(CONTENT_PREFIX));
    return PathCheck::Content;
}

// Makes the requested byte ranges fit a file of size bytes as HTTP reads them: an end
// past the file is the file's last byte, a suffix longer than the file is the whole
// file, and a range that starts past the end is dropped. httplib slices the reply by the
// ranges as given and would otherwise announce lengths it never sends. False when no
// range is left: the request cannot be satisfied.
bool fitRanges(httplib::Ranges &ranges, std::size_t size)
{
    httplib::Ranges fitted;
    const auto last = ssize_t(size) - 1;
    for (auto [first, end] : ranges) {
        if (first < 0) { // a suffix: the last "end" bytes
            if (end <= 0 || size == 0)
                continue;
            first = std::max<ssize_t>(0, ssize_t(size) - end);
            end = last;
        } else {
            if (first > last)
                continue;
            if (end < 0 || end > last)
                end = last;
            if (end < first)
                continue;
        }
        fitted.emplace_back(first, end);
    }
    ranges = std::move(fitted);
    return !ranges.empty();
}

} // namespace

// httplib keeps its listening socket to itself; it is needed to raise the listen backlog
// (httplib's default of 5 drops connections of concurrent clients) and to stop taking
// connections without httplib's own stop(), which also cuts every file reply under way.
class ContentServer::Listener : public httplib::Server
{
public:
    bool raiseBacklog(int backlog) { return ::listen(svr_sock_, backlog) == 0; }
    // Wakes the accept loop, which then ends and closes the socket itself.
    void stopAccepting() { ::shutdown(svr_sock_, SHUT_RDWR); }
};

ContentServer::ContentServer(ServerOptions options)
    : _options(std::move(options)), _contentRoot(_options.root + "/app/2014"), _tree(_contentRoot),
      _comparison(_tree, _digests), _faults(_options.faults),
      _listener(std::make_unique<Listener>())
{
    const std::size_t threads =
        std::size_t(_options.threads > 0 ? _options.threads : ServerOptions::defaultThreads());
    _listener->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    _listener->set_tcp_nodelay(true);
    _listener->set_keep_alive_max_count(100);
    _listener->set_keep_alive_timeout(5);
    _listener->set_payload_max_length(_options.maxBodyBytes);
    _listener->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });

    _listener->set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
        t_requestStart = std::chrono::steady_clock::now();
        ReplyFaults::appliedNote().clear();
        // httplib destroys the response once it has been sent (or the client has gone),
        // whatever the outcome, and the releaser goes with it.
        res.content_provider_resource_releaser_ = [busy = busyToken()](bool) {};
        _faults.stall(req);
        return httplib::Server::HandlerResponse::Unhandled;
    });
    _listener->Get(R"(/.*)", [this](const httplib::Request &req, httplib::Response &res) {
        handleGet(req, res);
    });
    _listener->Post(R"(/.*)", [this](const httplib::Request &req, httplib::Response &res,
                                     const httplib::ContentReader &reader) {
        handleCompare(req, res, reader);
    });
    _listener->set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request &, httplib::Response &res) {
            if (!res.body.empty() || res.content_provider_)
                return httplib::Server::HandlerResponse::Unhandled;
            switch (res.status) {
            case 404:
                setText(res, 404, "not found");
                break;
            case 405:
                setText(res, 405, "method not allowed");
                break;
            case 413:
                setText(res, 413, "request body too large");
                break;
            case 416:
                setText(res, 416, "range not satisfiable");
                break;
            default:
                setText(res, res.status, "bad request");
                break;
            }
            return httplib::Server::HandlerResponse::Handled;
        }));
    _listener->set_exception_handler(
        [](const httplib::Request &, httplib::Response &res, std::exception_ptr) {
            setText(res, 500, "internal error");
        });
    if (_options.accessLog) {
        _listener->set_logger([this](const httplib::Request &req, const httplib::Response &res) {
            logAccess(req, res);
        });
    }
}

ContentServer::~ContentServer() = default;

int ContentServer::bind()
{
    int port = _options.port;
    if (port == 0) {
        port = _listener->bind_to_any_port(_options.host);
    } else if (!_listener->bind_to_port(_options.host, port)) {
        port = -1;
    }
    if (port <= 0)
        return -1;
    if (!_listener->raiseBacklog(LISTEN_BACKLOG))
        std::perror("corvella-content-server: listen backlog");
    return port;
}

bool ContentServer::run()
{
    return _listener->listen_after_bind() || _stopping;
}

void ContentServer::stop()
{
    _stopping = true;
    _faults.interrupt();
    _listener->stopAccepting();
}

std::shared_ptr<void> ContentServer::busyToken()
{
    {
        std::lock_guard lock(_busyMutex);
        ++_busy;
    }
    return std::shared_ptr<void>(nullptr, [this](void *) {
        std::lock_guard lock(_busyMutex);
        if (--_busy == 0)
            _idle.notify_all();
    });
}

bool ContentServer::waitUntilIdle(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(_busyMutex);
    return _idle.wait_for(lock, timeout, [this] { return _busy == 0; });
}

void ContentServer::handleGet(const httplib::Request &req, httplib::Response &res)
{
    if (!_faults.replaceStatus(req, res))
        answerGet(req, res);
    _faults.cutBody(req, res);
}

void ContentServer::answerGet(const httplib::Request &req, httplib::Response &res)
{
    if (req.path == "/metadata.json") {
        res.set_content("{\"metadata\":{\"major_version_required\":" +
                            std::to_string(_options.majorVersionRequired) + "}}",
                        "application/json");
        return;
    }
    if (req.path == "/compareFilesController.php") {
        res.set_header("Allow", "POST");
        setText(res, 405, "use POST");
        return;
    }
    std::string relative;
    switch (checkPath(req.path, relative)) {
    case PathCheck::Escapes:
        setText(res, 400, "path leaves the content root");
        return;
    case PathCheck::Outside:
        setText(res, 404, "not found");
        return;
    case PathCheck::Content:
        serveFile(req, relative, res);
        return;
    }
}

void ContentServer::serveFile(const httplib::Request &req, const std::string &relative,
                              httplib::Response &res)
{
    // Hidden entries are not content; neither is the content root itself.
    std::size_t pos = 0;
    while (pos < relative.size()) {
        std::size_t end = relative.find('/', pos);
        if (end == std::string::npos)
            end = relative.size();
        if (end == pos || relative[pos] == '.') {
            setText(res, 404, "not found");
            return;
        }
        pos = end + 1;
    }
    if (relative.empty() || relative.back() == '/') {
        setText(res, 404, "not found");
        return;
    }
    const std::string path = _contentRoot + '/' + relative;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st
    {
    };
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        setText(res, 404, "not found");
        return;
    }
    const std::string type = contentType(relative);
    const std::size_t size = std::size_t(st.st_size);
    const std::string digest = _digests.sha256(ContentTree::fileOf(path, st), fd);
    if (digest.empty()) {
        ::close(fd);
        setText(res, 500, "cannot read the file");
        return;
    }
    const std::string etag = EntityTag::ofDigest(digest);
    res.set_header("ETag", etag);
    // httplib hands the handler its own request object, which is not const; the ranges
    // are changed in place because httplib applies them after the handler has returned.
    auto &ranges = const_cast<httplib::Ranges &>(req.ranges);
    if (req.has_header("If-None-Match") &&
        EntityTag::noneMatchHits(req.get_header_value("If-None-Match"), etag)) {
        ::close(fd);
        ranges.clear();
        res.status = 304;
        // The length a 200 would have; httplib would otherwise announce 0.
        res.set_header("Content-Length", std::to_string(size));
        return;
    }
    // A range of another version of the file would be spliced into the wrong bytes:
    // unless If-Range names the current tag, the whole file is sent.
    if (!ranges.empty() && req.has_header("If-Range") &&
        !EntityTag::rangeStillValid(req.get_header_value("If-Range"), etag))
        ranges.clear();
    res.set_header("Accept-Ranges", "bytes");
    if (!ranges.empty() && !fitRanges(ranges, size)) {
        ::close(fd);
        setText(res, 416, "range not satisfiable");
        res.set_header("Content-Range", "bytes */" + std::to_string(size));
        return;
    }
    if (size == 0) {
        ::close(fd);
        res.set_content("", type);
        return;
    }
    // The releaser set when the request was routed keeps the server busy until the
    // file has been sent.
    res.set_content_provider(
        size, type,
        [fd](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
            char buffer[CHUNK_BYTES];
            const ssize_t n = ::pread(fd, buffer, std::min(length, CHUNK_BYTES), off_t(offset));
            if (n <= 0)
                return false; // the file shrank or failed: end the connection
            return sink.write(buffer, std::size_t(n));
        },
        [fd, busy = std::move(res.content_provider_resource_releaser_)](bool) { ::close(fd); });
}

void ContentServer::handleCompare(const httplib::Request &req, httplib::Response &res,
                                  const httplib::ContentReader &reader)
{
    if (req.path != "/compareFilesController.php") {
        setText(res, 404, "not found");
        return;
    }
    if (req.is_multipart_form_data()) {
        setText(res, 400, "expected an application/x-www-form-urlencoded form");
        return;
    }
    std::string body;
    // One allocation for the body of a large inventory instead of repeated growth.
    const std::string declared = req.get_header_value("Content-Length");
    body.reserve(
        std::min<std::size_t>(std::strtoull(declared.c_str(), nullptr, 10), _options.maxBodyBytes));
    bool tooLarge = false;
    const bool complete = reader([&](const char *data, std::size_t n) {
        if (body.size() + n > _options.maxBodyBytes) {
            tooLarge = true;
            return false;
        }
        body.append(data, n);
        return true;
    });
    // A declared length over the limit is refused by httplib itself (status 413), which
    // reads past the body so the connection stays usable; a chunked body is counted
    // here as it arrives.
    if (tooLarge || res.status == 413) {
        setText(res, 413, "request body too large");
        return;
    }
    if (!complete) {
        setText(res, 400, "incomplete request body");
        return;
    }
    if (!_faults.replaceStatus(req, res) && !_faults.replaceComparison(res)) {
        InventoryComparison::Reply reply = _comparison.answer(body);
        res.status = reply.status;
        res.set_content(std::move(reply.body), reply.contentType);
    }
    _faults.cutBody(req, res);
}

void ContentServer::logAccess(const httplib::Request &req, const httplib::Response &res)
{
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t_requestStart)
            .count();
    const std::size_t bytes = res.content_provider_ ? res.content_length_ : res.body.size();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::string target = req.target.empty() ? req.path : req.target;
    // Keep one request on one line whatever the client sent.
    std::replace_if(
        target.begin(), target.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; },
        '?');
    const std::string &faults = ReplyFaults::appliedNote();
    std::lock_guard lock(_logMutex);
    std::fprintf(stderr, "%s %s:%d \"%s %s\" %d %zu %.1f ms%s%s\n", stamp, req.remote_addr.c_str(),
                 req.remote_port, req.method.c_str(), target.c_str(), res.status, bytes, ms,
                 faults.empty() ? "" : " fault:", faults.c_str());
}

std::string ContentServer::contentType(const std::string &fileName)
{
    const auto dot = fileName.rfind('.');
    if (dot == std::string::npos || fileName.find('/', dot) != std::string::npos)
        return "application/octet-stream";
    std::string ext = fileName.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    static const std::pair<const char *, const char *> types[] = {
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"png", "image/png"},
        {"gif", "image/gif"},
        {"webp", "image/webp"},
        {"svg", "image/svg+xml"},
        {"bmp", "image/bmp"},
        {"mp4", "video/mp4"},
        {"m4v", "video/x-m4v"},
        {"mov", "video/quicktime"},
        {"avi", "video/x-msvideo"},
        {"webm", "video/webm"},
        {"pdf", "application/pdf"},
        {"json", "application/json"},
        {"csv", "text/csv"},
        {"txt", "text/plain"},
        {"html", "text/html"},
        {"xml", "application/xml"},
        {"db", "application/vnd.sqlite3"},
        {"sqlite", "application/vnd.sqlite3"},
        {"yml", "application/x-yaml"},
        {"yaml", "application/x-yaml"},
    };
    for (const auto &[e, type] : types) {
        if (ext == e)
            return type;
    }
    return "application/octet-stream";
}
