/*
 * Keeps client connections on one epoll thread until a whole request head has arrived, so that
 * slow or idle clients do not occupy whoever handles requests. Calls to admit and resume queue
 * connections in _incoming under _mutex and wake that thread, which alone touches _waiting and
 * therefore needs no lock for it. A connection leaves through _dispatch, with the bytes received
 * so far in pending, or is closed after a time-out, an error or a refusal. The receiver of a
 * dispatched connection passes it to resume for another request or to finish, which also frees its
 * place in _perAddress.
 */
#include "connectiongate.h"

#include <netdb.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace {

// How long a connection that was refused may keep sending before it is closed: the
// reply should reach the client before the close, which a client still sending would
// otherwise turn into a reset.
constexpr std::chrono::milliseconds REFUSE_LINGER{1000};

// Asks for numeric text only, so no name lookup can hold up the caller. On failure host and port
// keep their values.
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

const char *reasonOf(int status)
{
    switch (status) {
    case 408:
        return "Request Timeout";
    case 431:
        return "Request Header Fields Too Large";
    default:
        return "Service Unavailable";
    }
}

} // namespace

ConnectionGate::ConnectionGate(Limits limits, Dispatch dispatch, Rejected rejected)
    : _limits(limits), _dispatch(std::move(dispatch)), _rejected(std::move(rejected)),
      _epoll(epoll_create1(EPOLL_CLOEXEC)), _wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = _wakeFd;
    epoll_ctl(_epoll, EPOLL_CTL_ADD, _wakeFd, &event);
    // Started last, because run uses the epoll and wake descriptors set up above.
    _thread = std::thread([this] { run(); });
}

ConnectionGate::~ConnectionGate()
{
    // Joins the gate thread, which uses both descriptors until it ends; they may be closed only
    // after that.
    shutdown();
    ::close(_wakeFd);
    ::close(_epoll);
}

// Returns the length up to and including the empty line, leading blank lines counted, or npos
// while the head is incomplete. For "\r\nGET / HTTP/1.1\r\n\r\n" start is 2, the end mark is found
// at 16 and the result is 20.
std::size_t ConnectionGate::headLength(const std::string &data)
{
    // Blank lines before a request are allowed; the head ends with an empty line.
    const std::size_t start = data.find_first_not_of("\r\n");
    if (start == std::string::npos)
        return std::string::npos;
    const std::size_t crlf = data.find("\r\n\r\n", start);
    const std::size_t lf = data.find("\n\n", start);
    if (crlf == std::string::npos && lf == std::string::npos)
        return std::string::npos;
    // The earlier end mark wins; npos is the largest size_t, so a form that was not found loses
    // the comparison.
    return std::min(crlf == std::string::npos ? crlf : crlf + 4,
                    lf == std::string::npos ? lf : lf + 2);
}

bool ConnectionGate::hasWholeHead(const std::string &data)
{
    return headLength(data) != std::string::npos;
}

// Takes ownership of fd: it is closed here if the peer address cannot be read or the gate is
// stopping, and otherwise belongs to the queued connection. A missing local address is tolerated.
void ConnectionGate::admit(int fd)
{
    auto connection = std::make_shared<ClientConnection>();
    connection->fd = fd;
    sockaddr_storage peer{};
    socklen_t peerLength = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerLength) != 0 ||
        !addressOf(peer, peerLength, connection->host, connection->port)) {
        ::close(fd);
        return;
    }
    sockaddr_storage local{};
    socklen_t localLength = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &localLength) == 0)
        addressOf(local, localLength, connection->localHost, connection->localPort);
    connection->waitingSince = connection->requestStart = Clock::now();
    {
        std::lock_guard lock(_mutex);
        if (_stopping) {
            ::close(fd);
            return;
        }
        // A new address starts at 0. With maxPerAddress 2, the first two connections raise the
        // count to 2 and a third is refused uncounted, but still queued so that the gate thread
        // can answer it. With a limit of 0 the fresh entry is erased again, which keeps the map
        // from growing.
        int &open = _perAddress[connection->host];
        connection->refused = open >= _limits.maxPerAddress;
        connection->counted = !connection->refused;
        if (connection->counted)
            ++open;
        else if (open == 0)
            _perAddress.erase(connection->host);
        _incoming.push_back(connection);
    }
    wake();
}

void ConnectionGate::resume(Connection connection)
{
    connection->waitingSince = Clock::now();
    {
        std::lock_guard lock(_mutex);
        if (!_stopping) {
            _incoming.push_back(std::move(connection));
            wake();
            return;
        }
    }
    // Once stopping, the gate thread may no longer look at _incoming, so the connection is closed
    // here. This happens outside the lock, as release takes _mutex itself.
    finish(std::move(connection));
}

void ConnectionGate::finish(Connection connection)
{
    if (!connection || connection->fd < 0)
        return;
    release(*connection);
    ::close(connection->fd);
    // Makes a second finish harmless; the system may already have given the old number to another
    // connection.
    connection->fd = -1;
}

void ConnectionGate::release(ClientConnection &connection)
{
    if (!connection.counted)
        return;
    // Clearing the flag ensures that a connection gives its place back only once; refused ones
    // never held one.
    connection.counted = false;
    std::lock_guard lock(_mutex);
    const auto it = _perAddress.find(connection.host);
    if (it != _perAddress.end() && --it->second <= 0)
        _perAddress.erase(it);
}

// Must not be called from the dispatch or rejected callbacks when they run on the gate thread,
// which cannot join itself.
void ConnectionGate::shutdown()
{
    {
        std::lock_guard lock(_mutex);
        if (_stopping)
            return;
        _stopping = true;
    }
    wake();
    if (_thread.joinable())
        _thread.join();
}

// Wakes add up in the eventfd counter and may be seen as one, which is why run takes the whole of
// _incoming each time.
void ConnectionGate::wake()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(_wakeFd, &one, sizeof one);
}

// An idle connection is timed from when it began to wait, a started request from its first byte.
// Further bytes do not move requestStart, so trickling data gains no time.
ConnectionGate::Clock::time_point ConnectionGate::deadlineOf(const ClientConnection &c) const
{
    return c.pending.empty() ? c.waitingSince + _limits.idleTimeout
                             : c.requestStart + _limits.requestTimeout;
}

void ConnectionGate::watch(Connection connection)
{
    const int fd = connection->fd;
    Waiting waiting{std::move(connection), false, {}};
    if (waiting.connection->refused) {
        // Stored before the refusal, because reject works on the map entry and the entry must stay
        // for the linger time.
        _waiting.emplace(fd, std::move(waiting));
        epoll_event event{};
        event.events = EPOLLIN | EPOLLRDHUP;
        event.data.fd = fd;
        epoll_ctl(_epoll, EPOLL_CTL_ADD, fd, &event);
        reject(_waiting.at(fd), 503, "too many connections from this address");
        return;
    }
    // Bytes already in pending raise no epoll event, so a whole head there has to be dispatched
    // now.
    if (hasWholeHead(waiting.connection->pending)) {
        // A pipelined request that came with the last one.
        waiting.connection->requestStart = Clock::now();
        _dispatch(std::move(waiting.connection));
        return;
    }
    waiting.until = deadlineOf(*waiting.connection);
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.fd = fd;
    if (epoll_ctl(_epoll, EPOLL_CTL_ADD, fd, &event) != 0) {
        finish(std::move(waiting.connection));
        return;
    }
    _waiting.emplace(fd, std::move(waiting));
}

// Sends without blocking, so that a client with a full socket cannot stall the gate thread, then
// closes only the sending side. The entry stays in _waiting until the client closes or the linger
// time is over.
void ConnectionGate::reject(Waiting &waiting, int status, const char *text)
{
    ClientConnection &c = *waiting.connection;
    const std::string body = std::string(text) + "\n";
    const std::string reply = "HTTP/1.1 " + std::to_string(status) + " " + reasonOf(status) +
                              "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\nConnection: close\r\n" +
                              (status == 503 ? "Retry-After: 5\r\n" : "") + "\r\n" + body;
    ::send(c.fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(c.fd, SHUT_WR);
    // Taken before pending is cleared below; it is empty for a connection refused before anything
    // was read.
    std::string line = c.pending.substr(0, c.pending.find_first_of("\r\n"));
    if (line.size() > 200)
        line.resize(200);
    if (_rejected) {
        if (status == 503)
            c.requestStart = Clock::now();
        _rejected(c, status, line);
    }
    waiting.refusing = true;
    waiting.until = Clock::now() + REFUSE_LINGER;
    c.pending.clear();
}

// Reads until the socket has no more data. Descriptors to close go into done, because the caller
// still needs the map entry.
void ConnectionGate::readFrom(Waiting &waiting, std::vector<int> &done)
{
    ClientConnection &c = *waiting.connection;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n <= 0) {
            done.push_back(c.fd); // the client closed or the connection failed
            return;
        }
        // Drops what a refused client still sends, since closing with unread data could reset the
        // connection and lose the reply.
        if (waiting.refusing)
            continue;
        if (c.pending.empty())
            c.requestStart = Clock::now();
        c.pending.append(buffer, std::size_t(n));
        const std::size_t head = headLength(c.pending);
        // Once the head is complete only its own length counts: a 300-byte head that arrives with
        // 10000 bytes of body is measured as 300.
        if ((head == std::string::npos ? c.pending.size() : head) > _limits.maxHeadBytes) {
            reject(waiting, 431, "request head too large");
            continue;
        }
        if (head != std::string::npos) {
            // Whoever gets the connection now reads the socket itself. Left registered, it would
            // keep waking this thread, and adding it again after resume would fail.
            epoll_ctl(_epoll, EPOLL_CTL_DEL, c.fd, nullptr);
            // Moved out first, because the erase destroys waiting.
            Connection connection = std::move(waiting.connection);
            _waiting.erase(connection->fd);
            _dispatch(std::move(connection));
            return;
        }
        waiting.until = deadlineOf(c);
    }
}

void ConnectionGate::run()
{
    std::vector<epoll_event> events(256);
    for (;;) {
        std::vector<Connection> incoming;
        bool stopping = false;
        {
            std::lock_guard lock(_mutex);
            // Swapped out so that the lock is free before watch runs, which can reach release and
            // its own lock on _mutex.
            incoming.swap(_incoming);
            stopping = _stopping;
        }
        if (stopping) {
            for (Connection &connection : incoming)
                finish(std::move(connection));
            for (auto &[fd, waiting] : _waiting)
                finish(std::move(waiting.connection));
            _waiting.clear();
            return;
        }
        for (Connection &connection : incoming)
            watch(std::move(connection));

        auto now = Clock::now();
        auto next = now + std::chrono::seconds(60);
        for (const auto &[fd, waiting] : _waiting)
            next = std::min(next, waiting.until);
        // The cast cuts off fractions, so 0.4 ms would become 0 and the loop would spin until the
        // deadline; the extra millisecond prevents that.
        const auto waitMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1;
        const int n = epoll_wait(_epoll, events.data(), int(events.size()),
                                 int(std::clamp<long long>(waitMs, 0, 60000)));
        std::vector<int> done;
        for (int i = 0; i < n; ++i) {
            const int fd = events[std::size_t(i)].data.fd;
            if (fd == _wakeFd) {
                // Reading resets the counter; otherwise epoll_wait would return at once every
                // time.
                std::uint64_t count = 0;
                [[maybe_unused]] const ssize_t r = ::read(_wakeFd, &count, sizeof count);
                continue;
            }
            const auto it = _waiting.find(fd);
            if (it != _waiting.end())
                readFrom(it->second, done);
        }
        now = Clock::now();
        for (auto &[fd, waiting] : _waiting) {
            // Connections already in done are skipped, so they are neither listed twice nor sent a
            // 408.
            if (waiting.until > now || std::find(done.begin(), done.end(), fd) != done.end())
                continue;
            // A half-received request gets a 408 and its linger time; an idle or already refused
            // connection is closed without a word.
            if (!waiting.refusing && !waiting.connection->pending.empty())
                reject(waiting, 408, "the request took too long to arrive");
            else
                done.push_back(fd);
        }
        // Erased only now, as erasing inside the loop over _waiting would invalidate its iterator.
        for (const int fd : done) {
            const auto it = _waiting.find(fd);
            if (it == _waiting.end())
                continue;
            epoll_ctl(_epoll, EPOLL_CTL_DEL, fd, nullptr);
            Connection connection = std::move(it->second.connection);
            _waiting.erase(it);
            finish(std::move(connection));
        }
    }
}
