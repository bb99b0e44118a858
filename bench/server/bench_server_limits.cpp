// The content server under hostile clients, each figure printed with its goal:
// - 300 connections that trickle their request heads (a byte every 2 s): how long a
//   normal request from another address takes meanwhile (goal: at most 1 s), and how
//   long a trickling connection stays open with a short request time-out;
// - range headers that ask for many ranges: bytes sent against the file's size (goal:
//   at most twice the file);
// - repeated 18 MB comparisons, 8 at a time: the server's resident memory between the
//   rounds and at its peak (goal: bounded by the comparison memory budget, no growth
//   from round to round).
#include "server/contentserverprocess.h"
#include "server/contenttreefixture.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Milliseconds on the steady clock, which changes to the system's time do not disturb.
double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A kernel figure of a process, in kB ("VmRSS", "VmHWM").
long statusKb(qint64 pid, const char *field)
{
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Files under /proc report a size of 0, so the text is read to its end instead of by size.
    for (const QByteArray &line : status.readAll().split('\n')) {
        // For "VmRSS:   123456 kB" this skips the name and the colon, trims the blanks and takes
        // 123456. The result is -1 when the process is gone or the field is not found.
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field)) + 1).trimmed().split(' ').first().toLong();
    }
    return -1;
}

int connectFrom(const char *source, int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The local port stays 0, which lets the kernel choose a free one at bind.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, source, &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(std::uint16_t(port));
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The tests run in order and stop at the first failure, so bind and connect never see a bad
    // descriptor. bind has to come before connect, which would otherwise choose the source address
    // itself.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr *>(&remote), sizeof remote) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// Connections that send the start of a request head and then a byte every interval,
// from the given source addresses in turn, until stopped. Records how long each stayed
// open.
class Tricklers
{
public:
    // Opens the connections in the caller's thread, then starts the one thread that feeds them
    // all. The list is complete before that thread starts and does not change its length
    // afterwards.
    Tricklers(int port, int count, const std::vector<std::string> &sources,
              std::chrono::milliseconds interval)
    {
        for (int i = 0; i < count; ++i) {
            // Sources are used in rotation: 300 connections over 10 addresses make 30 from each. A
            // failed connect is skipped, so opened() can be less than count.
            const int fd = connectFrom(sources[std::size_t(i) % sources.size()].c_str(), port);
            if (fd < 0)
                continue;
            // The head stops inside a header value, without the blank line that would end it, so
            // the server has to go on waiting. The length leaves out the string's closing zero
            // byte.
            const char head[] = "GET /metadata.json HTTP/1.1\r\nHost: x\r\nX-Slow: ";
            ::send(fd, head, sizeof head - 1, MSG_NOSIGNAL);
            // A negative closedAfterMs marks a connection that is still waiting.
            _open.push_back({fd, Clock::now(), -1});
        }
        // One thread sweeps over all connections about every 50 ms. That is also the precision of
        // the recorded times, and a byte can go out that much later than interval asks.
        _thread = std::thread([this, interval] {
            auto lastSent = Clock::now();
            while (!_stop) {
                // Decided once per sweep, so all waiting connections get their byte in the same
                // sweep.
                const bool send = Clock::now() - lastSent >= interval;
                if (send)
                    lastSent = Clock::now();
                for (auto &c : _open) {
                    if (c.closedAfterMs >= 0)
                        continue;
                    // Any reply (a refusal or a time-out) or a close ends the wait.
                    char buffer[4096];
                    // MSG_DONTWAIT keeps one silent connection from holding up the others. The
                    // result is positive for a reply, 0 when the server has closed, and -1 with
                    // EAGAIN while nothing has happened.
                    const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
                    // A byte is sent only if the read found the connection still waiting.
                    // MSG_NOSIGNAL turns a write to a closed connection into an error; without it
                    // SIGPIPE would end the whole benchmark.
                    if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK) ||
                        (send && ::send(c.fd, "a", 1, MSG_NOSIGNAL) != 1))
                        c.closedAfterMs = msSince(c.opened);
                }
                std::this_thread::sleep_for(50ms);
            }
        });
    }
    // The thread has to end before the descriptors are closed, or it could read from and write to
    // closed ones. The wait is normally no longer than one sweep.
    ~Tricklers()
    {
        _stop = true;
        _thread.join();
        for (auto &c : _open)
            ::close(c.fd);
    }
    int opened() const { return int(_open.size()); }
    // Connections the server has answered or closed so far, and the longest any waited.
    int closed(double &longestMs) const
    {
        int n = 0;
        longestMs = 0;
        for (const auto &c : _open) {
            // A connection still open counts with its age so far, so one that the server never
            // ends raises longestMs instead of being left out.
            const double ms = c.closedAfterMs >= 0 ? c.closedAfterMs : msSince(c.opened);
            longestMs = std::max(longestMs, ms);
            n += c.closedAfterMs >= 0;
        }
        return n;
    }

private:
    struct Connection
    {
        int fd;
        Clock::time_point opened;
        // Milliseconds from opened to the first reply, close or error; -1 until then.
        double closedAfterMs;
    };
    std::vector<Connection> _open;
    // Atomic because the destructor sets it while the trickling thread reads it.
    std::atomic<bool> _stop = false;
    std::thread _thread;
};

// Worst time of rounds fresh-connection GETs of path.
double worstRequestMs(int port, const std::string &path, int rounds, int &errors)
{
    double worst = 0;
    for (int i = 0; i < rounds; ++i) {
        // A new client each round makes the connection part of the measured time, so waiting to be
        // accepted by a busy server shows up.
        httplib::Client client("127.0.0.1", port);
        // The limits lie far above the goal of 1 s, so a slow server appears as a long time and
        // not as an error.
        client.set_read_timeout(60);
        client.set_connection_timeout(60);
        const auto t0 = Clock::now();
        const auto result = client.Get(path.c_str());
        // Taken before the result is checked, so a failed request can also set the worst time.
        worst = std::max(worst, msSince(t0));
        if (!result || result->status != 200)
            ++errors;
        // The pause is not in the measured time. It spreads 20 rounds over at least 2 s, a full
        // interval of the trickling connections.
        std::this_thread::sleep_for(100ms);
    }
    return worst;
}

const char *verdict(bool met)
{
    return met ? "met" : "MISSED";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!QFileInfo(ContentServerProcess::binaryPath()).isExecutable()) {
        std::fprintf(stderr, "no server binary at %s\n",
                     qPrintable(ContentServerProcess::binaryPath()));
        return 1;
    }
    // One content tree serves all sections, while each section starts a server of its own in its
    // own block, so settings and memory use do not carry over.
    QTemporaryDir scratch;
    ContentTreeFixture tree(scratch.path());
    constexpr int fileBytes = 324 * 1024;
    tree.write("photos/large.jpg", ContentTreeFixture::bytes(fileBytes, 1));
    tree.write("_database/orv-db.db", ContentTreeFixture::bytes(4096, 2));

    // --- Slowloris
    {
        ContentServerProcess server;
        if (!server.start(scratch.path(), {"--quiet"})) {
            std::fprintf(stderr, "cannot start the content server\n");
            return 1;
        }
        std::printf("300 connections trickling a byte every 2 s, default limits\n");
        // Errors of the undisturbed requests are added to both cases below, so a failure here
        // makes both miss their goal.
        int errors = 0;
        const double before =
            worstRequestMs(server.port(), "/app/2014/photos/large.jpg", 5, errors);
        // The same 300 connections come first from one address and then as 30 from each of ten.
        // The measured request comes from neither group, so a limit per address should not touch
        // it.
        for (const auto &[label, sources] :
             {std::pair{"from one address", std::vector<std::string>{"127.0.0.2"}},
              std::pair{"from 10 addresses",
                        std::vector<std::string>{"127.0.0.10", "127.0.0.11", "127.0.0.12",
                                                 "127.0.0.13", "127.0.0.14", "127.0.0.15",
                                                 "127.0.0.16", "127.0.0.17", "127.0.0.18",
                                                 "127.0.0.19"}}}) {
            // Lives for one turn of the loop, so the first case's connections are closed before
            // the second opens its own.
            Tricklers tricklers(server.port(), 300, sources, 2000ms);
            // Gives the server a second to take in the connections before the measuring starts.
            std::this_thread::sleep_for(1000ms);
            int duringErrors = 0;
            const double during =
                worstRequestMs(server.port(), "/app/2014/photos/large.jpg", 20, duringErrors);
            double longest = 0;
            const int refused = tricklers.closed(longest);
            std::printf("  %-18s worst normal request %.1f ms (alone: %.1f ms), errors %d; "
                        "%d of %d trickling connections refused (503); goal <= 1000 ms -> %s\n",
                        label, during, before, duringErrors + errors, refused, tricklers.opened(),
                        verdict(during <= 1000 && duringErrors + errors == 0));
        }
    }
    {
        ContentServerProcess server;
        if (!server.start(scratch.path(), {"--quiet", "--request-timeout", "5"})) {
            std::fprintf(stderr, "cannot start the content server\n");
            return 1;
        }
        // A byte every 2 s means the connection is never silent for 5 s. A time limit that began
        // anew with each byte would not end it; one on the whole request head does.
        Tricklers tricklers(server.port(), 50, {"127.0.0.3"}, 2000ms);
        // 9 s is well beyond the 6 s goal, so a connection still open by then has an age that
        // misses it.
        std::this_thread::sleep_for(9000ms);
        double longest = 0;
        const int closed = tricklers.closed(longest);
        std::printf("  --request-timeout 5: %d of %d trickling connections answered 408 or closed, "
                    "the longest after %.1f s; goal <= 6 s -> %s\n",
                    closed, tricklers.opened(), longest / 1000,
                    verdict(closed == tricklers.opened() && longest <= 6000));
    }

    // --- Range amplification
    {
        ContentServerProcess server;
        if (!server.start(scratch.path(), {"--quiet"})) {
            std::fprintf(stderr, "cannot start the content server\n");
            return 1;
        }
        std::printf("\nRange requests on a %d-byte file (bytes sent / file size)\n", fileBytes);
        // 100 ranges, each the whole file: answered to the letter that would be 100 times the
        // file, about 33 MB. The loop starts at 1 because the first range is already there.
        std::string same100 = "bytes=0-";
        for (int i = 1; i < 100; ++i)
            same100 += ",0-";
        // Ranges 0-99, 3000-3099 and so on to 297000-297099. They lie inside the file's 331,776
        // bytes and ask for 10,000 bytes in all, so this case mostly shows the cost of the parts'
        // headers.
        std::string separate100 = "bytes=";
        for (int i = 0; i < 100; ++i)
            separate100 +=
                (i ? "," : "") + std::to_string(i * 3000) + "-" + std::to_string(i * 3000 + 99);
        // Ranges 0-50000, 1000-51000 and so on to 99000-149000. Together they ask for about 5 MB,
        // 15 times the file, though they cover only its first 149,001 bytes.
        std::string overlapping100 = "bytes=";
        for (int i = 0; i < 100; ++i)
            overlapping100 +=
                (i ? "," : "") + std::to_string(i * 1000) + "-" + std::to_string(i * 1000 + 50000);
        // Each step adds three characters to the first eight, so the header ends at exactly 8,000
        // characters with 2,665 ranges.
        std::string header8k = "bytes=0-";
        while (header8k.size() < 8000)
            header8k += ",0-";
        bool allMet = true;
        for (const auto &[label, range] : {std::pair{"100 x the whole file", same100},
                                           std::pair{"100 separate ranges", separate100},
                                           std::pair{"100 overlapping ranges", overlapping100},
                                           std::pair{"8 KB of \"0-,\"", header8k}}) {
            httplib::Client client("127.0.0.1", server.port());
            // Counts the body alone. In a multipart answer that includes the headers between the
            // parts, but not the response's own head.
            std::uint64_t received = 0;
            const auto t0 = Clock::now();
            const auto result = client.Get("/app/2014/photos/large.jpg", {{"Range", range}},
                                           [&](const char *, size_t n) {
                                               received += n;
                                               return true;
                                           });
            // A refusal with a short body meets the goal too: what counts is that an answer came
            // and how many bytes it had, not its status.
            const double ratio = double(received) / fileBytes;
            allMet = allMet && result && ratio <= 2;
            std::printf("  %-24s status %d, %llu bytes, %.2f x the file, %.1f ms; goal <= 2 -> "
                        "%s\n",
                        label, result ? result->status : 0,
                        static_cast<unsigned long long>(received), ratio, msSince(t0),
                        verdict(result && ratio <= 2));
        }
    }

    // --- Memory under repeated large comparisons
    {
        // About 18 MB of form: 100 folders of 2,200 files the server does not have.
        QJsonObject values;
        // 220,000 entries. The folder number in each file name keeps the names different across
        // folders as well.
        for (int f = 0; f < 100; ++f) {
            QJsonObject files;
            for (int i = 0; i < 2200; ++i)
                files.insert(QString("design-%1-picture-%2.jpg").arg(f).arg(i, 5, 10, QChar('0')),
                             "2020-01-01 10:00:00");
            values.insert(QString("folder%1").arg(f), files);
        }
        const QJsonObject data{
            {"action", "compare"},
            {"basepath", "/app/2014/"},
            {"values", QString::fromUtf8(QJsonDocument(values).toJson(QJsonDocument::Compact))}};
        // Built once and shared by all client threads, which only read it. Encoding JSON within
        // JSON makes up much of its size.
        const std::string form =
            ("data=" + QUrl::toPercentEncoding(
                           QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact))))
                .toStdString();

        // A fresh process, so its peak memory figure covers this section and nothing from the
        // earlier ones.
        ContentServerProcess server;
        if (!server.start(scratch.path(), {"--quiet"})) {
            std::fprintf(stderr, "cannot start the content server\n");
            return 1;
        }
        const qint64 pid = server.process().processId();
        constexpr int rounds = 6, clients = 8;
        // In kB, the unit statusKb returns. It has to match the server's default, since no memory
        // option is passed at the start below.
        constexpr long budgetKb = 512 * 1024; // the default --comparison-memory
        std::printf("\nComparisons of %.1f MB, %d at a time, %d rounds (budget %ld MB)\n",
                    form.size() / 1e6, clients, rounds, budgetKb / 1024);
        std::printf("  resident at start: %ld MB\n", statusKb(pid, "VmRSS") / 1024);
        long firstRound = 0, lastRound = 0;
        int errors = 0;
        for (int round = 0; round < rounds; ++round) {
            std::vector<std::thread> threads;
            // Atomic because the client threads may add to it at the same time; it is read after
            // they have been joined.
            std::atomic<int> failed = 0;
            const auto t0 = Clock::now();
            for (int c = 0; c < clients; ++c) {
                threads.emplace_back([&] {
                    // Each thread has its own client and so its own connection, which lets the
                    // eight requests reach the server together.
                    httplib::Client client("127.0.0.1", server.port());
                    client.set_read_timeout(300);
                    client.set_write_timeout(300);
                    const auto result = client.Post("/compareFilesController.php", form,
                                                    "application/x-www-form-urlencoded");
                    if (!result || result->status != 200)
                        ++failed;
                });
            }
            // Joining first means that no comparison of this round is still being answered when
            // the memory is read.
            for (auto &t : threads)
                t.join();
            errors += failed;
            // The first round's figure is kept, and each later round overwrites lastRound, which
            // ends up holding round 6. Growth is measured from the first round and not from the
            // start, so memory the server takes once and keeps does not count as growth.
            const long rss = statusKb(pid, "VmRSS");
            (round == 0 ? firstRound : lastRound) = rss;
            std::printf("  round %d: %.1f s, resident after it %ld MB\n", round + 1,
                        msSince(t0) / 1000, rss / 1024);
        }
        // The kernel's highest resident size over the process's life, which catches peaks between
        // the readings taken after the rounds.
        const long peak = statusKb(pid, "VmHWM");
        // In kB: a peak of at most 512 + 128 = 640 MB, and at most 64 MB more after the last round
        // than after the first. The margins leave room for memory outside the budget and for what
        // the allocator holds back.
        const bool bounded = peak <= budgetKb + 128 * 1024 && lastRound <= firstRound + 64 * 1024;
        std::printf("  peak %ld MB (goal <= budget + 128 MB = %ld MB); after the last round %ld "
                    "MB, after the first %ld MB (goal: no more than 64 MB growth); errors %d -> "
                    "%s\n",
                    peak / 1024, budgetKb / 1024 + 128, lastRound / 1024, firstRound / 1024, errors,
                    verdict(bounded && errors == 0));
    }
    // Verdicts do not change the exit code; 1 means a server could not be found or started.
    return 0;
}
