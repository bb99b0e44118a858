#pragma once

#include "connectiongate.h"
#include "contenttreecache.h"
#include "digestcache.h"
#include "inventorycomparison.h"
#include "memorybudget.h"
#include "replyfaults.h"
#include "serveroptions.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace httplib {
struct Request;
struct Response;
class ContentReader;
class ThreadPool;
} // namespace httplib

// The content server: GET "/metadata.json", form POST "/compareFilesController.php"
// and GET of files below "/app/2014/", on a pool of request threads. Paths that try
// to leave the content root get 400, missing files 404, bodies over the limit 413;
// every reply with an error status carries a short text. Files carry a strong ETag
// (the quoted SHA-256 of their bytes) and their modification time as Last-Modified,
// and answer If-None-Match, Range and If-Range.
// The faults of the options' FaultPlan are injected into matching replies.
// Connections wait for their requests in a ConnectionGate, which applies the time and
// per-address limits, and go to the pool of request threads with a whole request head;
// the comparisons under way share one MemoryBudget.
// bind() then run(); stop()
// may be called from any thread: it stops taking connections, while the replies under
// way go on (waitUntilIdle() tells when they are done).
class ContentServer
{
public:
    explicit ContentServer(ServerOptions options);
    ~ContentServer();

    // Binds the listening socket; the bound port, or -1.
    int bind();
    // Serves until stop() and until the open connections have ended; false when serving
    // could not start.
    bool run();
    void stop();
    // Waits until no reply is being answered or sent, at most timeout; false on time-out.
    // Idle keep-alive connections do not count.
    bool waitUntilIdle(std::chrono::milliseconds timeout);

    // Content type sent for a file name.
    static std::string contentType(const std::string &fileName);

private:
    class Listener;
    class GateQueue;

    void handleGet(const httplib::Request &req, httplib::Response &res);
    void handleCompare(const httplib::Request &req, httplib::Response &res,
                       const httplib::ContentReader &reader);
    void answerGet(const httplib::Request &req, httplib::Response &res);
    void serveFile(const httplib::Request &req, const std::string &relative,
                   httplib::Response &res);
    void serveConnection(ConnectionGate::Connection connection);
    void logAccess(const httplib::Request &req, const httplib::Response &res);
    void logRejected(const ClientConnection &connection, int status, const std::string &line);
    void writeLogLine(const std::string &host, int port, const std::string &request, int status,
                      std::size_t bytes, double ms, const std::string &faults);
    void stopServing();
    // Held by a request from routing until its response is gone.
    std::shared_ptr<void> busyToken();

    ServerOptions _options;
    std::string _contentRoot;
    ContentTreeCache _tree;
    DigestCache _digests;
    InventoryComparison _comparison;
    ReplyFaults _faults;
    MemoryBudget _comparisonMemory;
    std::unique_ptr<httplib::ThreadPool> _workers;
    std::unique_ptr<ConnectionGate> _gate;
    std::unique_ptr<Listener> _listener;
    std::once_flag _stopServing;
    std::mutex _trimMutex;
    std::mutex _logMutex;
    std::mutex _busyMutex;
    std::condition_variable _idle;
    int _busy = 0; // requests between routing and the end of their reply
    std::atomic<bool> _stopping = false;
};
