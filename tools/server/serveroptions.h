#pragma once

#include "faultplan.h"

#include <cstddef>
#include <optional>
#include <string>

// The command line of corvella-content-server.
struct ServerOptions
{
    std::string root; // APPDIR: the folder that holds "app/2014/"
    std::string host = "127.0.0.1";
    int port = 8642;
    int majorVersionRequired = 1;
    int threads = 0; // 0: chosen from the number of processors
    std::size_t maxBodyBytes = 64u << 20;
    int requestTimeoutSeconds = 30; // from a request's first byte to the end of its body
    int idleTimeoutSeconds = 5;     // an open connection without a request
    int maxConnectionsPerAddress = 128;
    std::size_t comparisonMemoryBytes = 512u << 20; // shared by the comparisons under way
    bool accessLog = true;
    bool help = false;
    bool version = false;
    FaultPlan faults;

    // Empty with error set when the arguments are wrong.
    static std::optional<ServerOptions> parse(int argc, char **argv, std::string &error);
    static std::string helpText();
    // "corvella-content-server VERSION".
    static std::string versionText();

    // Request threads when --threads is not given.
    static int defaultThreads();
};
