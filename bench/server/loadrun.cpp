/*
 * Puts a loopback HTTP server under load and sums up throughput and latency. Each client thread
 * waits at a common gate, then sends its next request only once the last one has ended, so a
 * slower server also receives fewer requests. Threads tally privately and merge under a mutex when
 * they finish; percentiles are taken after all have been joined.
 */
#include "loadrun.h"

#include "platform/percentile.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// pick is called from all client threads at once, with n counting from 0 for each client, so it
// must tolerate concurrent calls. The reference it returns must stay valid until that request is
// finished.
LoadFigures runLoad(int port, int clients, std::chrono::milliseconds duration,
                    const std::function<const LoadRequest &(int client, std::uint64_t n)> &pick)
{
    using Clock = std::chrono::steady_clock;
    std::atomic<bool> go{false};
    std::atomic<int> ready{0};
    std::mutex merge;
    LoadFigures total;
    std::vector<double> latencies;
    Clock::time_point start;

    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            // The connection is opened by the first request, so that request's latency includes
            // connecting.
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_connection_timeout(10);
            client.set_read_timeout(30);
            client.set_tcp_nodelay(true);
            // Each client is a device of its own: the server limits the connections of
            // one address. Loopback answers on all of 127.0.0.0/8.
            client.set_socket_options([c](socket_t sock) {
                int yes = 1;
                setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
                sockaddr_in source{};
                source.sin_family = AF_INET;
                // The sum is made in host order, before htonl, so that client numbers carry into
                // the next byte: client 255 no longer fits in the last one. The port stays 0,
                // which leaves its choice to the kernel.
                source.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 0x100 + std::uint32_t(c));
                ::bind(sock, reinterpret_cast<sockaddr *>(&source), sizeof source);
            });
            std::vector<double> mine;
            std::uint64_t errors = 0, bytes = 0;
            ++ready;
            while (!go.load())
                std::this_thread::yield();
            const Clock::time_point end = start + duration;
            for (std::uint64_t n = 0; Clock::now() < end; ++n) {
                const LoadRequest &request = pick(c, n);
                std::uint64_t received = 0;
                const Clock::time_point t0 = Clock::now();
                bool ok = false;
                if (request.formBody.empty()) {
                    // The receiver only counts the bytes, so large files are not gathered in
                    // memory; returning true continues the transfer.
                    auto result = client.Get(request.path.c_str(), [&](const char *, size_t len) {
                        received += len;
                        return true;
                    });
                    ok = result && result->status == 200;
                } else {
                    auto result = client.Post(request.path.c_str(), request.formBody,
                                              "application/x-www-form-urlencoded");
                    ok = result && result->status == 200;
                    if (result)
                        received = result->body.size();
                }
                // Failed requests are timed too, and count in both requests and errors.
                mine.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                // An expectedBytes of 0 turns the length check off.
                if (!ok || (request.expectedBytes && received != request.expectedBytes))
                    ++errors;
                bytes += received;
            }
            std::lock_guard lock(merge);
            total.requests += mine.size();
            total.errors += errors;
            total.bytes += bytes;
            latencies.insert(latencies.end(), mine.begin(), mine.end());
        });
    }
    while (ready.load() < clients)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // start is a plain variable, so it must be written before go is set: the threads read it only
    // after seeing go.
    start = Clock::now();
    go = true;
    for (auto &t : threads)
        t.join();
    // Taken after the joins, because a request begun just before the end runs past it; the rates
    // then cover the time really used.
    total.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!latencies.empty()) {
        total.p50Ms = percentile(latencies, 0.5);
        total.p99Ms = percentile(latencies, 0.99);
        total.maxMs = percentile(latencies, 1.0);
    }
    return total;
}
