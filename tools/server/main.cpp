#include "contentserver.h"
#include "serveroptions.h"

#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <thread>

int main(int argc, char **argv)
{
    std::string error;
    const auto options = ServerOptions::parse(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "corvella-content-server: %s\n(see corvella-content-server --help)\n",
                     error.c_str());
        return 2;
    }
    if (options->help || options->version) {
        const std::string text =
            options->help ? ServerOptions::helpText() : ServerOptions::versionText();
        return std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
    }
    struct stat st
    {
    };
    const std::string contentRoot = options->root + "/app/2014";
    if (stat(contentRoot.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "corvella-content-server: no content folder %s\n",
                     contentRoot.c_str());
        return 2;
    }

    // Large buffers (request bodies, replies, parsed inventories) come straight from
    // the system and go back when freed; a fixed threshold also stops glibc from
    // raising it after the first large free, which would leave such buffers in the
    // per-thread arenas. Fewer arenas keep less freed memory in reserve.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_ARENA_MAX, 8);
    // Each waiting client is a descriptor: allow as many as the system lets us.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    // A client that goes away mid-reply must not end the process; SIGINT and SIGTERM
    // are taken by a thread of their own so the server can stop cleanly.
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    ContentServer server(*options);
    const int port = server.bind();
    if (port < 0) {
        std::fprintf(stderr, "corvella-content-server: cannot listen on %s:%d\n",
                     options->host.c_str(), options->port);
        return 1;
    }
    const bool v6 = options->host.find(':') != std::string::npos;
    std::printf("listening on http://%s%s%s:%d\n", v6 ? "[" : "", options->host.c_str(),
                v6 ? "]" : "", port);
    std::fflush(stdout);

    std::thread signalWaiter([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        server.stop();
        // Replies under way may finish (a slow client gets a few seconds); idle
        // keep-alive connections, which would hold the request threads for their whole
        // time-out, do not delay the end.
        server.waitUntilIdle(std::chrono::seconds(10));
        std::fflush(stderr);
        std::_Exit(0);
    });
    signalWaiter.detach();
    const bool served = server.run();
    // Either thread may end the process; neither returns through the destructors while
    // the other still uses the server.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(served ? 0 : 1);
}
