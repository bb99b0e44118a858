/*
 * Serves reads first from the bytes the gate had already received, then from the socket, and sends
 * writes straight to the socket. _buffer from _offset on holds what has arrived but is not yet
 * consumed: read refills it only once it is used up, while awaitWholeHead appends to it. The
 * constructor takes over the connection's pending bytes and the destructor puts the unread rest
 * back, so the connection must outlive the stream.
 */
#include "clientstream.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

ClientStream::ClientStream(ClientConnection &connection, std::chrono::milliseconds readTimeout,
                           std::chrono::milliseconds writeTimeout)
    : _connection(connection), _readTimeout(readTimeout), _writeTimeout(writeTimeout),
      _buffer(std::move(connection.pending))
{
    connection.pending.clear();
    // A send blocks at most the write time-out; it need not then wait for room first.
    const timeval limit{time_t(writeTimeout.count() / 1000),
                        suseconds_t(writeTimeout.count() % 1000 * 1000)};
    // A zero limit would let send block without end.
    setsockopt(connection.fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

ClientStream::~ClientStream()
{
    _connection.pending = _buffer.substr(_offset);
}

bool ClientStream::hasWholeHead() const
{
    return ConnectionGate::hasWholeHead(_buffer.substr(_offset));
}

bool ClientStream::awaitWholeHead(std::chrono::milliseconds wait, Clock::time_point &firstByte)
{
    // Consumed bytes go first, so that the loop looks for a head only in what is still unread.
    _buffer.erase(0, _offset);
    _offset = 0;
    firstByte = Clock::now();
    const auto until = firstByte + wait;
    while (!ConnectionGate::hasWholeHead(_buffer)) {
        // Rounded up: with 0.3 ms left, truncation would give 0 and end the wait early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
        // A time-out leaves _failed unset and a partial head in _buffer, so the connection stays
        // usable.
        if (left.count() <= 0 || !waitFor(POLLIN, left))
            return false;
        char chunk[16384];
        ssize_t n = 0;
        do {
            n = ::recv(_connection.fd, chunk, sizeof chunk, MSG_DONTWAIT);
        } while (n < 0 && errno == EINTR);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n <= 0) {
            _failed = true;
            return false;
        }
        if (_buffer.empty())
            firstByte = Clock::now();
        _buffer.append(chunk, std::size_t(n));
    }
    return true;
}

// The end time is fixed once, so interrupting signals cannot lengthen the wait. A negative
// remainder becomes 0, because poll takes a negative time-out as endless. Hang-ups and errors
// count as ready; the next recv or send then reports them.
bool ClientStream::waitFor(short events, std::chrono::milliseconds timeout) const
{
    const auto until = Clock::now() + timeout;
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
        pollfd p{_connection.fd, events, 0};
        const int n = ::poll(&p, 1, int(std::max<long long>(0, left)));
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0 && (p.revents & (events | POLLHUP | POLLERR)) != 0;
    }
}

bool ClientStream::is_readable() const
{
    if (_offset < _buffer.size())
        return true;
    const auto now = Clock::now();
    if (now >= _deadline) {
        _deadlinePassed = true;
        return false;
    }
    const auto toDeadline = std::chrono::duration_cast<std::chrono::milliseconds>(_deadline - now);
    // The shorter limit wins, and only the deadline sets the flag. With a read time-out of 5000 ms
    // and 1200 ms to the deadline, it waits 1200 ms and a miss sets _deadlinePassed; with 8000 ms
    // left, it waits 5000 ms and does not.
    const bool cut = toDeadline < _readTimeout;
    const bool ready = waitFor(POLLIN, cut ? toDeadline : _readTimeout);
    if (!ready && cut)
        _deadlinePassed = true;
    return ready;
}

bool ClientStream::is_writable() const
{
    return waitFor(POLLOUT, _writeTimeout);
}

ssize_t ClientStream::read(char *ptr, size_t size)
{
    if (_offset >= _buffer.size()) {
        if (!is_readable()) {
            _failed = true;
            return -1;
        }
        // The buffer doubles as the receive area; nothing is lost, as all of it has been consumed.
        _buffer.resize(16384);
        _offset = 0;
        ssize_t n = 0;
        do {
            n = ::recv(_connection.fd, _buffer.data(), _buffer.size(), MSG_DONTWAIT);
        } while (n < 0 && errno == EINTR);
        if (n <= 0) {
            _buffer.clear();
            _failed = true;
            return n < 0 ? -1 : 0;
        }
        _buffer.resize(std::size_t(n));
    }
    const std::size_t n = std::min(size, _buffer.size() - _offset);
    std::memcpy(ptr, _buffer.data() + _offset, n);
    _offset += n;
    return ssize_t(n);
}

ssize_t ClientStream::write(const char *ptr, size_t size)
{
    std::size_t sent = 0;
    while (sent < size) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error instead of a SIGPIPE.
        const ssize_t n = ::send(_connection.fd, ptr + sent, size - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        _failed = true;
        return sent > 0 ? ssize_t(sent) : -1;
    }
    return ssize_t(sent);
}

void ClientStream::get_remote_ip_and_port(std::string &ip, int &port) const
{
    ip = _connection.host;
    port = _connection.port;
}

void ClientStream::get_local_ip_and_port(std::string &ip, int &port) const
{
    ip = _connection.localHost;
    port = _connection.localPort;
}
