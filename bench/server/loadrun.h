#pragma once

#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

// Many clients, each on its own thread with its own keep-alive connection from its own
// loopback address (127.0.1.1 + client), sending requests back to back for a fixed time. A request
// counts as an error when it fails to connect or read, or when its status or length is not the
// expected one.
struct LoadFigures
{
    std::uint64_t requests = 0;
    std::uint64_t errors = 0;
    std::uint64_t bytes = 0;
    double seconds = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    double maxMs = 0;

    double requestsPerSecond() const { return seconds > 0 ? requests / seconds : 0; }
    double megabytesPerSecond() const { return seconds > 0 ? bytes / seconds / 1e6 : 0; }
};

// One request of a load run and the body length its reply must have.
struct LoadRequest
{
    std::string path;
    std::string formBody; // a POST when not empty
    std::uint64_t expectedBytes = 0;
};

// pick(client, n) chooses the n-th request of a client.
LoadFigures runLoad(int port, int clients, std::chrono::milliseconds duration,
                    const std::function<const LoadRequest &(int client, std::uint64_t n)> &pick);
