#include "contentserver.h"
#include "serveroptions.h"

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <pthread.h>
#include <thread>

int main(int argc, char **argv)
{
    std::string error;
    const auto options = ServerOptions::parse(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "corvella-content-server: %s\n(see --help)\n", error.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(ServerOptions::helpText().c_str(), stdout);
        return 0;
    }
    struct stat st{};
    const std::string contentRoot = options->root + "/app/2014";
    if (stat(contentRoot.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "corvella-content-server: no content folder %s\n", contentRoot.c_str());
        return 2;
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
        // Idle keep-alive connections would hold the request threads for their whole
        // time-out; replies still being sent get a moment to finish, then the process ends.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        std::fflush(stderr);
        std::_Exit(0);
    });
    signalWaiter.detach();
    return server.run() ? 0 : 1;
}
