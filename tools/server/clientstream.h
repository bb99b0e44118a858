#pragma once

#include "connectiongate.h"

#include <httplib.h>

#include <chrono>
#include <string>

// A client connection as httplib reads and writes it on a request thread. The bytes
// the gate has already received come first. A read waits at most readTimeout for data,
// and never past the deadline of the request being read, so that a request's head and
// body must arrive within one time limit however slowly they trickle; a write waits at
// most writeTimeout for room.
class ClientStream : public httplib::Stream
{
public:
    using Clock = std::chrono::steady_clock;

    ClientStream(ClientConnection &connection, std::chrono::milliseconds readTimeout,
                 std::chrono::milliseconds writeTimeout);
    // Gives the bytes read past the last request back to the connection.
    ~ClientStream() override;

    void setDeadline(Clock::time_point deadline) { _deadline = deadline; }
    // Whether a read was cut short by the deadline.
    bool deadlinePassed() const { return _deadlinePassed; }
    // Whether a read or write failed, so the connection cannot carry another request.
    bool failed() const { return _failed; }
    // Whether the bytes received and not yet read hold a whole request head.
    bool hasWholeHead() const;
    // Waits at most wait for a whole request head to arrive; what arrives stays for the
    // next read. A client sending requests back to back is answered without going
    // through the gate, which costs two thread switches per request. firstByte is set
    // to when the head began to arrive.
    bool awaitWholeHead(std::chrono::milliseconds wait, Clock::time_point &firstByte);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char *ptr, size_t size) override;
    ssize_t write(const char *ptr, size_t size) override;
    void get_remote_ip_and_port(std::string &ip, int &port) const override;
    void get_local_ip_and_port(std::string &ip, int &port) const override;
    socket_t socket() const override { return _connection.fd; }

private:
    // Waits until fd is ready for events, at most timeout; false on time-out or error.
    bool waitFor(short events, std::chrono::milliseconds timeout) const;

    ClientConnection &_connection;
    std::chrono::milliseconds _readTimeout;
    std::chrono::milliseconds _writeTimeout;
    Clock::time_point _deadline = Clock::time_point::max();
    std::string _buffer;
    std::size_t _offset = 0;
    mutable bool _deadlinePassed = false;
    bool _failed = false;
};
