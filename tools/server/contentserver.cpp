#include "contentserver.h"

#include "byteranges.h"
#include "clientstream.h"
#include "contenttree.h"
#include "entitytag.h"

#include <httplib.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace {

constexpr int LISTEN_BACKLOG = 1024;
constexpr std::size_t CHUNK_BYTES = 64 * 1024;
constexpr const char *CONTENT_PREFIX = "/app/2014/";
constexpr unsigned KEEP_ALIVE_MAX = 100;
// httplib's own: a read that waits this long for the next byte fails.
constexpr std::chrono::milliseconds READ_TIMEOUT{5000};
constexpr std::chrono::milliseconds WRITE_TIMEOUT{5000};
// How long a request thread waits for the next request on a connection before handing
// it to the gate: long enough for a client that sends its requests back to back, short
// enough that idle and trickling clients hold no thread.
constexpr std::chrono::milliseconds NEXT_REQUEST_WAIT{25};
// Memory a comparison needs, as a multiple of its form body: the body, its decoded
// form, the parsed documents and the device inventory (measured at about 8 for an
// inventory of a quarter of a million files).
constexpr std::size_t COMPARISON_MEMORY_FACTOR = 8;
// A comparison whose body is at least this large leaves enough freed memory behind
// to be worth handing back to the system.
constexpr std::size_t TRIM_AFTER_BODY_BYTES = 1 << 20;

// The connection and stream of the request on this request thread; each request runs
// on one thread from its head to its reply.
struct CurrentRequest
{
    const ClientConnection *connection = nullptr;
    const ClientStream *stream = nullptr;
    // The connection cannot carry another request: the body was left unread, or the
    // request could not be read, so where the next one starts is unknown.
    bool closeAfter = false;
};
thread_local CurrentRequest t_request;

// A file's modification time as an HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT"), in
// English whatever the locale.
std::string httpDate(std::time_t time)
{
    static const char *const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm utc{};
    gmtime_r(&time, &utc);
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[utc.tm_wday],
                  utc.tm_mday, months[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
                  utc.tm_sec);
    return text;
}

// Ends the connection once this reply has been sent, and tells the client so.
void closeAfterReply(httplib::Response &res)
{
    t_request.closeAfter = true;
    res.set_header("Connection", "close");
}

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

// The real path of an open file, as the kernel names it.
std::string realPathOf(int fd, const std::string &path)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t n = ::readlink(link, target, sizeof target);
    if (n > 0 && std::size_t(n) < sizeof target)
        return std::string(target, std::size_t(n));
    return ContentTree::realPath(path); // no /proc: by the path instead
}

} // namespace

// httplib keeps its listening socket to itself; it is needed to raise the listen backlog
// (httplib's default of 5 drops connections of concurrent clients) and to stop taking
// connections without httplib's own stop(), which also cuts every file reply under way.
// The accepted connections go to the gate rather than to a thread each, and the
// request threads answer them through httplib's own request processing.
class ContentServer::Listener : public httplib::Server
{
public:
    explicit Listener(ConnectionGate &gate) : _gate(gate) {}

    bool raiseBacklog(int backlog) { return ::listen(svr_sock_, backlog) == 0; }
    // Wakes the accept loop, which then ends and closes the socket itself.
    void stopAccepting() { ::shutdown(svr_sock_, SHUT_RDWR); }
    // Reads one request from stream and answers it; false when the connection is done.
    bool answerOne(httplib::Stream &stream, bool last, bool &closed)
    {
        return process_request(stream, last, closed, nullptr);
    }

private:
    bool process_and_close_socket(socket_t sock) override
    {
        _gate.admit(sock);
        return true;
    }

    ConnectionGate &_gate;
};

// httplib's accept loop hands each connection to its task queue; handing it to the gate
// takes no time, so it is done on the accept thread. When the loop ends, the waiting
// connections are closed and the replies under way finish.
class ContentServer::GateQueue : public httplib::TaskQueue
{
public:
    explicit GateQueue(ContentServer &server) : _server(server) {}
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override { _server.stopServing(); }

private:
    ContentServer &_server;
};

ContentServer::ContentServer(ServerOptions options)
    : _options(std::move(options)), _contentRoot(_options.root + "/app/2014"), _tree(_contentRoot),
      _comparison(_tree, _digests), _faults(_options.faults),
      _comparisonMemory(_options.comparisonMemoryBytes)
{
    const std::size_t threads =
        std::size_t(_options.threads > 0 ? _options.threads : ServerOptions::defaultThreads());
    _workers = std::make_unique<httplib::ThreadPool>(threads);
    ConnectionGate::Limits limits;
    limits.requestTimeout = std::chrono::seconds(_options.requestTimeoutSeconds);
    limits.idleTimeout = std::chrono::seconds(_options.idleTimeoutSeconds);
    limits.maxPerAddress = _options.maxConnectionsPerAddress;
    _gate = std::make_unique<ConnectionGate>(
        limits,
        [this](ConnectionGate::Connection connection) {
            _workers->enqueue([this, connection] { serveConnection(connection); });
        },
        [this](const ClientConnection &connection, int status, const std::string &line) {
            if (_options.accessLog)
                logRejected(connection, status, line);
        });
    _listener = std::make_unique<Listener>(*_gate);
    _listener->new_task_queue = [this] { return new GateQueue(*this); };
    _listener->set_tcp_nodelay(true);
    // Only for the Keep-Alive header httplib writes: the gate applies both limits.
    _listener->set_keep_alive_max_count(KEEP_ALIVE_MAX);
    _listener->set_keep_alive_timeout(_options.idleTimeoutSeconds);
    _listener->set_payload_max_length(_options.maxBodyBytes);
    _listener->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });

    _listener->set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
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
            // A request httplib could not read leaves the stream at an unknown place.
            if (res.status == 400 || res.status == 414)
                closeAfterReply(res);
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

ContentServer::~ContentServer()
{
    stopServing();
}

void ContentServer::stopServing()
{
    std::call_once(_stopServing, [this] {
        _gate->shutdown();
        // Runs the requests whose heads had arrived and waits for every reply under way.
        _workers->shutdown();
    });
}

void ContentServer::serveConnection(ConnectionGate::Connection connection)
{
    bool keep = true;
    {
        ClientStream stream(*connection, READ_TIMEOUT, WRITE_TIMEOUT);
        for (;;) {
            stream.setDeadline(connection->requestStart +
                               std::chrono::seconds(_options.requestTimeoutSeconds));
            t_request = {connection.get(), &stream};
            const bool last = connection->requests + 1 >= KEEP_ALIVE_MAX;
            bool closed = false;
            const bool answered = _listener->answerOne(stream, last, closed);
            const bool closeAfter = t_request.closeAfter;
            t_request = {};
            ++connection->requests;
            if (!answered || closed || last || closeAfter || stream.failed() ||
                stream.deadlinePassed()) {
                keep = false;
                break;
            }
            // A request already here, or arriving at once, is answered on this thread;
            // otherwise the connection waits in the gate.
            if (!stream.awaitWholeHead(NEXT_REQUEST_WAIT, connection->requestStart))
                break;
        }
        keep = keep && !stream.failed();
    }
    if (keep)
        _gate->resume(std::move(connection));
    else
        _gate->finish(std::move(connection));
}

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
    // Only regular files are content: a FIFO would block the open (and a read) for
    // ever, a device would never end. The status is checked before opening, and again
    // on what was opened, with O_NONBLOCK in case a FIFO took the file's place between.
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        setText(res, 404, "not found");
        return;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        // A symbolic link may lead anywhere; what was opened must lie inside the root.
        !ContentTree::isWithin(ContentTree::realPath(_contentRoot), realPathOf(fd, path))) {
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
    res.set_header("Last-Modified", httpDate(st.st_mtime));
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
    if (!ranges.empty() && ByteRanges::plan(ranges, size) == ByteRanges::Answer::Unsatisfiable) {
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
        closeAfterReply(res);
        return;
    }
    if (req.is_multipart_form_data()) {
        setText(res, 400, "expected an application/x-www-form-urlencoded form");
        closeAfterReply(res);
        return;
    }
    std::string body;
    // One allocation for the body of a large inventory instead of repeated growth.
    const std::string declared = req.get_header_value("Content-Length");
    const std::size_t declaredBytes =
        std::min<std::size_t>(std::strtoull(declared.c_str(), nullptr, 10), _options.maxBodyBytes);
    // The memory the comparison will need is claimed before its body is read, so that
    // waiting requests hold no large buffers either.
    MemoryBudget::Claim memory = _comparisonMemory.claim(declaredBytes * COMPARISON_MEMORY_FACTOR);
    body.reserve(declaredBytes);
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
        if (t_request.stream && t_request.stream->deadlinePassed())
            setText(res, 408, "the request took too long to arrive");
        else
            setText(res, 400, "incomplete request body");
        return;
    }
    if (memory.bytes() < body.size() * COMPARISON_MEMORY_FACTOR) // a chunked body
        memory = _comparisonMemory.claim(body.size() * COMPARISON_MEMORY_FACTOR);
    if (!_faults.replaceStatus(req, res) && !_faults.replaceComparison(res)) {
        InventoryComparison::Reply reply = _comparison.answer(body);
        res.status = reply.status;
        res.set_content(std::move(reply.body), reply.contentType);
    }
    _faults.cutBody(req, res);
    const bool large = body.size() >= TRIM_AFTER_BODY_BYTES;
    std::string().swap(body);
    memory.release();
    // Every request thread's allocator arena keeps what a large comparison freed; given
    // back here, the server's size follows the comparisons under way, not the number
    // of threads that ever ran one. One thread trims at a time, each after its own
    // comparison, so the last to finish leaves nothing behind.
    if (large) {
        std::lock_guard lock(_trimMutex);
        malloc_trim(0);
    }
}

void ContentServer::logAccess(const httplib::Request &req, const httplib::Response &res)
{
    // httplib fills the request's addresses only once its head has been read; a request
    // it refuses earlier still came on a known connection.
    const ClientConnection *connection = t_request.connection;
    const auto start = connection ? connection->requestStart : std::chrono::steady_clock::now();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::size_t bytes = res.content_provider_ ? res.content_length_ : res.body.size();
    // A ranged reply sends its parts, not the file (the parts as planned: in the file,
    // ascending, inclusive ends).
    if (res.status == 206 && res.content_provider_ && !req.ranges.empty()) {
        bytes = 0;
        for (const auto &[first, last] : req.ranges)
            bytes += std::size_t(last - first + 1);
    }
    std::string request = req.method.empty() ? std::string("-") : req.method;
    request += ' ';
    request += req.target.empty() ? (req.path.empty() ? std::string("-") : req.path) : req.target;
    writeLogLine(connection ? connection->host : req.remote_addr,
                 connection ? connection->port : req.remote_port, request, res.status, bytes, ms,
                 ReplyFaults::appliedNote());
}

void ContentServer::logRejected(const ClientConnection &connection, int status,
                                const std::string &line)
{
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                                connection.requestStart)
                          .count();
    // The request line as far as it came, without the protocol version.
    std::string request = line;
    if (const auto space = request.rfind(" HTTP/"); space != std::string::npos)
        request.resize(space);
    if (request.empty())
        request = "-";
    writeLogLine(connection.host, connection.port, request, status, 0, ms, {});
}

void ContentServer::writeLogLine(const std::string &host, int port, const std::string &request,
                                 int status, std::size_t bytes, double ms,
                                 const std::string &faults)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::string text = request;
    // Keep one request on one line whatever the client sent.
    std::replace_if(
        text.begin(), text.end(),
        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '"'; }, '?');
    std::lock_guard lock(_logMutex);
    std::fprintf(stderr, "%s %s:%d \"%s\" %d %zu %.1f ms%s%s\n", stamp, host.c_str(), port,
                 text.c_str(), status, bytes, ms, faults.empty() ? "" : " fault:", faults.c_str());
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
