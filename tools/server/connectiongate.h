#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

// One client connection of the content server, between the gate and a request thread.
struct ClientConnection
{
    using Clock = std::chrono::steady_clock;

    int fd = -1;
    std::string host; // numeric, as the access log writes it
    int port = -1;
    std::string localHost;
    int localPort = -1;
    std::string pending;            // bytes received and not yet read as a request
    Clock::time_point requestStart; // when the first byte of the current request came
    Clock::time_point waitingSince; // when the connection last became idle
    unsigned requests = 0;          // requests answered on this connection
    bool counted = false;           // holds one of its address's places
    bool refused = false;           // over its address's limit: to be turned away
};

// Where connections wait while no request of theirs is being answered: a fresh one
// before its first byte, one whose request head is still arriving and an idle keep-alive
// one. They all wait on the gate's single thread (epoll), so a client that trickles its
// request or keeps idle connections open holds no request thread; a connection goes to
// the request threads (dispatch) only once a whole request head has arrived.
//
// Limits, each with a reply and an access log line where a request was under way
// (rejected): a request head must be complete within requestTimeout of its first byte
// (408) and no longer than maxHeadBytes (431); an idle connection is closed after
// idleTimeout; a client address may hold maxPerAddress open connections, counting those
// being answered, and one more is refused (503). Every connection the gate has taken
// ends with finish(), which gives its place back to its address.
class ConnectionGate
{
public:
    using Clock = ClientConnection::Clock;
    using Connection = std::shared_ptr<ClientConnection>;

    struct Limits
    {
        std::chrono::milliseconds requestTimeout{30000};
        std::chrono::milliseconds idleTimeout{5000};
        std::size_t maxHeadBytes = 64 * 1024;
        int maxPerAddress = 128;
    };
    using Dispatch = std::function<void(Connection)>;
    // A request the gate answered itself: the connection, the status, the first line of
    // what had arrived, and when the request began.
    using Rejected =
        std::function<void(const ClientConnection &, int status, const std::string &requestLine)>;

    ConnectionGate(Limits limits, Dispatch dispatch, Rejected rejected);
    ~ConnectionGate();
    ConnectionGate(const ConnectionGate &) = delete;
    ConnectionGate &operator=(const ConnectionGate &) = delete;

    // A connection just accepted; the gate owns fd from here on.
    void admit(int fd);
    // A connection whose reply has been sent and that stays open for the next request.
    void resume(Connection connection);
    // Closes a connection for good.
    void finish(Connection connection);
    // Closes the waiting connections and refuses new ones; connections being answered
    // end with finish() or resume() as usual.
    void shutdown();

    // Whether data holds a whole request head.
    static bool hasWholeHead(const std::string &data);
    // The length of the request head at the start of data, its end included, or npos
    // while it is incomplete.
    static std::size_t headLength(const std::string &data);

private:
    struct Waiting
    {
        Connection connection;
        bool refusing = false; // an error reply has gone out; what arrives is dropped
        Clock::time_point until;
    };

    void run();
    void wake();
    void watch(Connection connection);
    void readFrom(Waiting &waiting, std::vector<int> &done);
    void reject(Waiting &waiting, int status, const char *text);
    void release(ClientConnection &connection);
    Clock::time_point deadlineOf(const ClientConnection &connection) const;

    const Limits _limits;
    const Dispatch _dispatch;
    const Rejected _rejected;
    int _epoll = -1;
    int _wakeFd = -1;

    std::mutex _mutex; // guards the members below
    std::vector<Connection> _incoming;
    std::unordered_map<std::string, int> _perAddress;
    bool _stopping = false;

    // Owned by the gate's thread.
    std::unordered_map<int, Waiting> _waiting;
    std::thread _thread;
};
