#pragma once

#include "contenttreecache.h"
#include "digestcache.h"
#include "inventorycomparison.h"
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
} // namespace httplib

// The content server: GET "/metadata.json", form POST "/compareFilesController.php"
// and GET of files below "/app/2014/", on a pool of request threads. Paths that try
// to leave the content root get 400, missing files 404, bodies over the limit 413;
// every reply with an error status carries a short text. Files carry a strong ETag
// (the quoted SHA-256 of their bytes) and answer If-None-Match, Range and If-Range.
// The faults of the options' FaultPlan are injected into matching replies.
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

    void handleGet(const httplib::Request &req, httplib::Response &res);
    void handleCompare(const httplib::Request &req, httplib::Response &res,
                       const httplib::ContentReader &reader);
    void answerGet(const httplib::Request &req, httplib::Response &res);
    void serveFile(const httplib::Request &req, const std::string &relative,
                   httplib::Response &res);
    void logAccess(const httplib::Request &req, const httplib::Response &res);
    // Held by a request from routing until its response is gone.
    std::shared_ptr<void> busyToken();

    ServerOptions _options;
    std::string _contentRoot;
    ContentTreeCache _tree;
    DigestCache _digests;
    InventoryComparison _comparison;
    ReplyFaults _faults;
    std::unique_ptr<Listener> _listener;
    std::mutex _logMutex;
    std::mutex _busyMutex;
    std::condition_variable _idle;
    int _busy = 0; // requests between routing and the end of their reply
    std::atomic<bool> _stopping = false;
};
