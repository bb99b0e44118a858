#pragma once

#include "faultplan.h"

#include <condition_variable>
#include <mutex>
#include <string>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

// Applies a FaultPlan to the replies of one server. Each call acts on the request of
// the calling thread, so many requests may be faulted at once. Stalls end early once
// interrupt() has been called (the server is stopping); they never start again after.
class ReplyFaults
{
public:
    explicit ReplyFaults(FaultPlan plan) : _plan(std::move(plan)) {}

    // Waits before a matching request is answered.
    void stall(const httplib::Request &req);
    // Puts a short HTML page with the injected status in place of the reply; false when
    // no status rule matches.
    bool replaceStatus(const httplib::Request &req, httplib::Response &res);
    // Puts a body that is not JSON in place of a comparison reply; false when off.
    bool replaceComparison(httplib::Response &res);
    // Makes the reply's body, as built by the handler, end early: the full length is
    // announced, and after the allowed bytes the connection is reset or closed.
    void cutBody(const httplib::Request &req, httplib::Response &res);

    void interrupt();

    // What was injected into the calling thread's current request, for the access log;
    // the server clears it when a request begins.
    static std::string &appliedNote();

    // The addresses of a request's connection.
    struct Connection
    {
        std::string remoteHost;
        int remotePort = -1;
        int localPort = -1;
    };

private:
    void resetConnection(const Connection &connection);

    const FaultPlan _plan;
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _interrupted = false;
};
