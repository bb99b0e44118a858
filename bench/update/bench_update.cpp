// A full content update of the sample catalogue (about 30 MB in 525 files) from the
// local content server, from the user's Continue to the completion, against curl
// fetching the same files with three parallel connections in the same run (goal: ratio
// at most 1.3); and the peak memory above idle during an update that includes a 200 MB
// file (goal: at most 50 MB). Prints where the time goes: the UI thread's and the other
// threads' processor time, the server's processor time for either client, the requests
// and connections, and what hashing and the temporary files cost on this machine.
//
// bench_update [--rounds N] [--cores N] [--skip-large] [--no-curl]
//   --cores N  runs everything (this process, the server, curl) on N processors only.
#include "core/datastore.h"
#include "platform/securestore.h"
#include "platform/settings.h"
#include "server/contentserverprocess.h"
#include "update/httptransfer.h"
#include "update/sha256stream.h"
#include "update/updatemanager.h"
#include "update/updaterevent.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// Reads the current resident set size from the VmRSS line, which the kernel gives in kB: "VmRSS:
// 51200 kB" is cut to "51200 kB", and 51200 * 1024 gives 52428800 bytes. A status file that cannot
// be opened, or one without that line, gives 0.
qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

// Adds user and system time, each split into whole seconds and microseconds: 1 s 500000 us of user
// time and 0 s 250000 us of system time give 1.75.
double seconds(const struct timeval &user, const struct timeval &system)
{
    return user.tv_sec + user.tv_usec / 1e6 + system.tv_sec + system.tv_usec / 1e6;
}

// Covers all threads of this process but not its child processes, so curl and the content server
// stay out of the figure.
double processCpu()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return seconds(usage.ru_utime, usage.ru_stime);
}

// Counts the calling thread only, so it has to be called on the thread being measured; runUpdate
// calls it on the thread that runs the event loop.
double threadCpu()
{
    struct rusage usage;
    getrusage(RUSAGE_THREAD, &usage);
    return seconds(usage.ru_utime, usage.ru_stime);
}

// The system adds a child's time here only once the child has ended and been waited for. runCurl
// therefore reads it again after waitForFinished, and a server that is still running adds nothing.
double childrenCpu()
{
    struct rusage usage;
    getrusage(RUSAGE_CHILDREN, &usage);
    return seconds(usage.ru_utime, usage.ru_stime);
}

// Processor time of another running process (the content server), from /proc.
double cpuOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return 0;
    // The search is for the last parenthesis because the command name may itself contain one.
    const QByteArray text = stat.readAll();
    // The fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double ticks = double(sysconf(_SC_CLK_TCK));
    // The list starts at the process state, the third field of the stat line, so indexes 11 and 12
    // are fields 14 and 15, the user and system time. Both are in clock ticks: at 100 ticks a
    // second, 250 ticks are 2.5 s, and differences below 10 ms do not show.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / ticks;
}

// Lists the files below root as paths relative to it, leaving out the database folder and files
// lying directly in root. The root must come without a trailing slash, since one character more
// than its length is cut off: for "/a/2014", "/a/2014/images/x.jpg" becomes "images/x.jpg".
QStringList contentFiles(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = it.next().mid(root.size() + 1);
        if (!relative.startsWith(QLatin1String("_database/")) && relative.contains('/'))
            files << relative;
    }
    // A directory is walked in no fixed order; sorting gives curl the same sequence in each round.
    files.sort();
    return files;
}

// Runs the event loop on the calling thread until done() holds, or returns false once more than ms
// milliseconds have passed. The condition is tested before the first wait, so one that already
// holds returns at once.
bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    QTimer wake; // so that the time limit is seen when nothing else happens
    wake.start(50);
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        // This call sleeps until an event arrives; without the 50 ms timer a silent failure would
        // leave it asleep past the limit.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The figures of one runUpdate call. They start at zero and stay there when the check offers no
// update, apart from what was filled in before the return.
struct UpdateRun
{
    double seconds = 0;
    double cpu = 0;       // the whole process
    double uiCpu = 0;     // its UI thread
    double serverCpu = 0; // the content server
    // In bytes, against the resident size just before the download starts; never negative, because
    // the peak starts at the idle value.
    qint64 peakAboveIdle = 0;
    int files = 0;
    int failed = 0;
    double checkSeconds = 0;
    HttpTransfer::Counters transfers;
};

// One device with an empty storage: a forced check up to the prompt, then Continue to
// the completion, timed.
UpdateRun runUpdate(ContentServerProcess &server, const QString &packagedDb)
{
    UpdateRun run;
    // Declared before the store, so it is destroyed after it and the folder outlives the object
    // that keeps its file there.
    QTemporaryDir device;
    Settings &settings = Settings::current();
    settings.appDir = device.filePath(QStringLiteral("app"));
    settings.storageDir = device.filePath(QStringLiteral("storage"));
    // QFile::copy does not create missing folders, so the path has to exist first.
    QDir().mkpath(settings.appDir + QStringLiteral("/app/2014/_database"));
    QFile::copy(packagedDb, settings.appDir + QStringLiteral("/app/2014/_database/orv-db.db"));
    SecureStore store(device.filePath(QStringLiteral("store/store.bin")));
    // The global pointer refers to a local object, so both ways out of this function set it back
    // to null.
    SecureStore::setInstance(&store);
    DataStore::clear();
    DataStore::set(QStringLiteral("database_name"), QStringLiteral("orv-db.db"));
    DataStore::set(
        QStringLiteral("update_data"),
        QVariantMap{{QStringLiteral("app_update_delay_hours"), 0},
                    {QStringLiteral("domain"), QStringLiteral("127.0.0.1:%1").arg(server.port())}});

    // Flags rather than a list of events, so that waiting costs the same however many
    // progress events come.
    bool offered = false;
    bool ended = false;
    QStringList seen;
    // The handler writes to local variables by reference, which is why both returns disconnect it
    // first. It keeps up to 20 event types, without progress events, for the message printed when
    // no update is offered.
    const auto connection =
        QObject::connect(UpdaterEvent::target(), &UpdaterEvent::raised, [&](const QString &type) {
            if (type == UpdaterEvent::UPDATE_ALERT)
                offered = true;
            else if (type == UpdaterEvent::UPDATE_COMPLETED ||
                     type == UpdaterEvent::UPDATE_IO_ERROR)
                ended = true;
            if (type != UpdaterEvent::UPDATE_PROGRESS && seen.size() < 20)
                seen << type;
        });
    UpdateManager *manager = UpdateManager::getInstance();
    QElapsedTimer check;
    check.start();
    manager->checkForUpdate(true);
    // The offer alone does not end the wait: the manager must also have stopped being busy before
    // the files update is started on it.
    if (!waitFor([&] { return offered && !manager->isBusy(); }, 60000)) {
        std::printf("  the check did not offer an update: %s\n",
                    qPrintable(seen.join(QStringLiteral(", "))));
        QObject::disconnect(connection);
        UpdateManager::destroyInstance();
        SecureStore::setInstance(nullptr);
        return run;
    }
    // Less the comparison's fixed 500 ms delay.
    run.checkSeconds = check.elapsed() / 1000.0 - UpdateManager::COMPARISON_DELAY_MS / 1000.0;
    run.files = manager->updateData()->files.size();

    // Taken after the check, so memory the check still holds counts as idle and only the growth
    // during the download is measured.
    const qint64 idle = residentBytes();
    qint64 peak = idle;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout,
                     [&peak] { peak = std::max(peak, residentBytes()); });
    // The timer fires only while waitFor runs the event loop, so growth that comes and goes
    // between two samples is not seen.
    sampler.start(5);
    // An ending event raised during the check would otherwise end the wait below at once.
    ended = false;
    const qint64 serverPid = server.process().processId();
    // The counters run on for the whole process; subtracting this snapshot keeps the check and
    // earlier rounds out of the result.
    const HttpTransfer::Counters before = HttpTransfer::counters();
    const double cpuBefore = processCpu();
    const double uiBefore = threadCpu();
    const double serverBefore = cpuOf(serverPid);
    QElapsedTimer timer;
    timer.start();
    manager->startFilesUpdate();
    waitFor([&] { return ended; }, 600000);
    // The clock is read first, so collecting the other figures does not lengthen the measured
    // time.
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.cpu = processCpu() - cpuBefore;
    run.uiCpu = threadCpu() - uiBefore;
    run.serverCpu = cpuOf(serverPid) - serverBefore;
    const HttpTransfer::Counters after = HttpTransfer::counters();
    run.transfers.requests = after.requests - before.requests;
    run.transfers.connections = after.connections - before.connections;
    run.transfers.pipelined = after.pipelined - before.pipelined;
    run.transfers.resent = after.resent - before.resent;
    sampler.stop();
    // One more reading after the last sample, for growth since the timer last fired.
    peak = std::max(peak, residentBytes());
    run.peakAboveIdle = peak - idle;
    run.failed = manager->failedFileCount();

    QObject::disconnect(connection);
    UpdateManager::destroyInstance();
    SecureStore::setInstance(nullptr);
    // Kept connections of this device are not reused by the next one.
    HttpTransfer::closeIdleConnections();
    return run;
}

struct CurlRun
{
    double seconds = 0;
    double cpu = 0;
    double serverCpu = 0;
};

// Writes one url and output pair per file into a config file and lets a single curl process fetch
// them all. The time includes starting that process, but not writing the config or removing the
// downloaded files.
CurlRun runCurl(ContentServerProcess &server, const QStringList &files)
{
    CurlRun run;
    QTemporaryDir out;
    QFile config(out.filePath(QStringLiteral("curl.config")));
    config.open(QIODevice::WriteOnly);
    for (const QString &file : files) {
        // The slash is exempt from encoding so that folders stay folders: "images/a b.jpg" becomes
        // "images/a%20b.jpg".
        const QByteArray url =
            server.baseUrl().toUtf8() + "/app/2014/" + QUrl::toPercentEncoding(file, "/");
        config.write("url = \"" + url + "\"\noutput = \"" +
                     out.filePath(QStringLiteral("files/") + file).toUtf8() + "\"\n");
    }
    // Closing writes out what QFile still buffers; curl would otherwise read a shortened list.
    config.close();
    const qint64 serverPid = server.process().processId();
    const double cpuBefore = childrenCpu();
    const double serverBefore = cpuOf(serverPid);
    QElapsedTimer timer;
    timer.start();
    QProcess curl;
    // With --fail an HTTP error becomes a nonzero exit code, which is checked below; without it
    // curl would save the error page as if it were the file. The output folders do not exist yet,
    // hence --create-dirs.
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("--parallel"), QStringLiteral("--parallel-max"), QStringLiteral("3"),
                QStringLiteral("--create-dirs"), QStringLiteral("-sS"), QStringLiteral("--fail"),
                QStringLiteral("--config"), config.fileName()});
    curl.waitForFinished(600000);
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.serverCpu = cpuOf(serverPid) - serverBefore;
    run.cpu = childrenCpu() - cpuBefore;
    if (curl.exitCode() != 0)
        std::printf("  curl failed: %s\n", curl.readAllStandardError().constData());
    return run;
}

// Takes a copy, so the caller's order is kept. With an even count the upper of the two middle
// values is returned: 1, 2, 3, 4 gives index 2, which is 3. No values give 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The member pointer chooses the figure. Each figure gets its own median, so numbers printed side
// by side may come from different rounds.
template <typename Run> double medianOf(const std::vector<Run> &runs, double Run::*field)
{
    std::vector<double> values;
    for (const Run &run : runs)
        values.push_back(run.*field);
    return median(values);
}

// What the work besides the transfer costs on this machine: the SHA-256 of every file
// in the pieces a download hands over, writing every file through a temporary name and
// a rename (as the update does) and straight under its name (as curl does), and what a
// sync of every file before its rename would add.
void printCosts(const QString &root, const QStringList &files)
{
    // All files are read into memory first, so that reading the disk is not part of the hashing
    // and writing times.
    std::vector<QByteArray> bodies;
    qint64 bytes = 0;
    for (const QString &file : files) {
        QFile f(root + QLatin1Char('/') + file);
        f.open(QIODevice::ReadOnly);
        bodies.push_back(f.readAll());
        bytes += bodies.back().size();
    }
    QElapsedTimer timer;
    timer.start();
    Sha256Stream hash;
    for (const QByteArray &body : bodies) {
        // The last piece is whatever remains: 150000 bytes are hashed as 65536, 65536 and 18928.
        for (qint64 at = 0; at < body.size(); at += 64 * 1024)
            hash.add(body.constData() + at, std::min<qint64>(64 * 1024, body.size() - at));
        hash.hexResult();
    }
    const double hashing = timer.nsecsElapsed() / 1e9;

    // The folder is created before the clock starts and removed after the return value is
    // computed, so neither is timed.
    const auto writeAll = [&](bool renamed, bool synced) {
        QTemporaryDir dir;
        QElapsedTimer clock;
        clock.start();
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            const QString name = dir.filePath(QStringLiteral("f%1").arg(i));
            const QString temporary =
                renamed ? dir.filePath(QStringLiteral(".f%1.part").arg(i)) : name;
            QFile f(temporary);
            // Unbuffered, so the bytes have reached the system when fdatasync is called; it cannot
            // sync what still sits in a QFile buffer.
            f.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
            f.write(bodies[i]);
            if (synced)
                ::fdatasync(f.handle());
            f.close();
            if (renamed)
                std::rename(QFile::encodeName(temporary).constData(),
                            QFile::encodeName(name).constData());
        }
        return clock.nsecsElapsed() / 1e9;
    };
    const double direct = writeAll(false, false);
    const double throughRename = writeAll(true, false);
    // The run with syncs includes the renames too, so subtracting the run without syncs leaves the
    // syncs alone.
    const double syncing = writeAll(true, true) - throughRename;
    std::printf("  SHA-256 of %.1f MB in 64 KB pieces, as downloads hash them: %.3f s\n",
                bytes / 1048576.0, hashing);
    std::printf("  writing the %lld files: %.3f s through a temporary name and a rename, %.3f s "
                "straight under their names\n",
                qlonglong(files.size()), throughRename, direct);
    std::printf("  a sync before each rename would add %.3f s (only the database is synced)\n",
                syncing);
}

// Keeps this process and everything it starts on the first n processors it may use.
bool pinToCores(int n)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // Starts from the processors already allowed, which need not begin at 0: with 2, 3 and 6
    // allowed, n = 2 chooses 2 and 3.
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return false;
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < n; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &chosen);
            ++taken;
        }
    }
    // Fewer than n allowed processors count as failure. The mask applies to the calling thread and
    // is inherited by threads and processes started later, so main calls this before starting the
    // server.
    return taken == n && sched_setaffinity(0, sizeof chosen, &chosen) == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Index 0 is the program name, hence at > 0. A value that is missing or not a number reads as
    // 0, which becomes one round for --rounds and no pinning for --cores.
    const auto option = [&args](const char *name, int fallback) {
        const int at = args.indexOf(QLatin1String(name));
        return at > 0 ? args.value(at + 1).toInt() : fallback;
    };
    const int rounds = std::max(1, option("--rounds", 7));
    const int cores = option("--cores", 0);
    const bool withCurl = !args.contains(QStringLiteral("--no-curl"));
    if (cores > 0 && !pinToCores(cores)) {
        std::printf("bench_update: cannot keep to %d processors\n", cores);
        return 1;
    }
    double load[1] = {0};
    cpu_set_t usable;
    CPU_ZERO(&usable);
    sched_getaffinity(0, sizeof usable, &usable);
    // The two processor counts differ when the process is pinned: the first is what the machine
    // has online, the second what this process may use.
    if (getloadavg(load, 1) == 1)
        std::printf("load average %.1f on %ld processors, running on %d (figures are noisy when "
                    "the load is high)\n",
                    load[0], sysconf(_SC_NPROCESSORS_ONLN), CPU_COUNT(&usable));
    const QString build = qEnvironmentVariable(
        "CORVELLA_BINARY_DIR", QCoreApplication::applicationDirPath() + QStringLiteral("/../.."));
    const QString sample = build + QStringLiteral("/appdir");
    const QString packagedDb = sample + QStringLiteral("/app/2014/_database/orv-db.db");
    if (!QFile::exists(packagedDb)) {
        std::printf("bench_update: no sample catalogue at %s\n", qPrintable(sample));
        return 1;
    }
    // This list is both what curl fetches and the count each update is checked against, so the two
    // clients are compared on the same files.
    const QStringList files = contentFiles(sample + QStringLiteral("/app/2014"));
    qint64 total = 0;
    for (const QString &file : files)
        total += QFileInfo(sample + QStringLiteral("/app/2014/") + file).size();

    ContentServerProcess server;
    if (!server.start(sample, {QStringLiteral("--quiet")})) {
        std::printf("bench_update: the content server did not start\n");
        return 1;
    }
    std::printf("full content update of the sample: %lld files, %.1f MB, %d rounds\n",
                qlonglong(files.size()), total / 1048576.0, rounds);
    std::vector<UpdateRun> ours;
    std::vector<CurlRun> theirs;
    std::vector<double> paired;
    // Taking turns, so both meet the same machine state.
    for (int round = 0; round < rounds; ++round) {
        ours.push_back(runUpdate(server, packagedDb));
        const UpdateRun &run = ours.back();
        if (run.failed > 0 || run.files != files.size())
            std::printf("  round %d: %d files listed, %d failed\n", round, run.files, run.failed);
        if (withCurl) {
            theirs.push_back(runCurl(server, files));
            // A slow phase of the machine that hits both clients cancels out within a round: 1.2 s
            // against 1.0 s and 2.4 s against 2.0 s both give 1.2.
            paired.push_back(run.seconds / theirs.back().seconds);
        }
    }
    // The check time, request counts and memory are printed from the last round only; the times
    // are medians over all rounds.
    const UpdateRun &last = ours.back();
    const double oursSeconds = medianOf(ours, &UpdateRun::seconds);
    std::printf("  update manager: %.3f s median (%.1f MB/s), check before it %.3f s\n",
                oursSeconds, total / 1048576.0 / oursSeconds, last.checkSeconds);
    std::printf("    processor: %.3f s median, of it %.3f s on the UI thread; the server %.3f s\n",
                medianOf(ours, &UpdateRun::cpu), medianOf(ours, &UpdateRun::uiCpu),
                medianOf(ours, &UpdateRun::serverCpu));
    std::printf("    %lld requests (%lld sent behind another on its connection, %lld sent again) "
                "on %lld connections\n",
                qlonglong(last.transfers.requests), qlonglong(last.transfers.pipelined),
                qlonglong(last.transfers.resent), qlonglong(last.transfers.connections));
    if (withCurl) {
        const double curlSeconds = medianOf(theirs, &CurlRun::seconds);
        std::printf("  curl, 3 connections: %.3f s median, processor %.3f s; the server %.3f s\n",
                    curlSeconds, medianOf(theirs, &CurlRun::cpu),
                    medianOf(theirs, &CurlRun::serverCpu));
        printCosts(sample + QStringLiteral("/app/2014"), files);
        // The goal is judged on the ratio of the two medians; the median of the per-round ratios
        // is printed beside it for comparison.
        const double ratio = oursSeconds / curlSeconds;
        std::printf("  ratio %.2f (goal at most 1.3): %s; round by round %.2f median\n", ratio,
                    ratio <= 1.3 ? "met" : "NOT met", median(paired));
    }
    std::printf("  memory above idle during the update: %.1f MB\n", last.peakAboveIdle / 1048576.0);
    if (args.contains(QStringLiteral("--skip-large")))
        return 0;

    // The same with one 200 MB video in the tree: memory must not follow the file size.
    QTemporaryDir bigTree;
    QDir().mkpath(bigTree.filePath(QStringLiteral("app/2014/_database")));
    // The same database that runUpdate puts on the device, so the video is what the server has and
    // the device lacks.
    QFile::copy(packagedDb, bigTree.filePath(QStringLiteral("app/2014/_database/orv-db.db")));
    QDir().mkpath(bigTree.filePath(QStringLiteral("app/2014/videos")));
    {
        // The enclosing block closes the file, and so writes it out completely, before the server
        // starts on this tree.
        QFile big(bigTree.filePath(QStringLiteral("app/2014/videos/large.mp4")));
        big.open(QIODevice::WriteOnly);
        // One block of 1048576 bytes, filled once and written 200 times, keeps this process from
        // ever holding the whole 200 MB itself, which would blur the idle reading.
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (int i = 0; i < block.size(); ++i)
            block[i] = char(i * 131 + 7);
        for (int i = 0; i < 200; ++i)
            big.write(block);
    }
    ContentServerProcess bigServer;
    if (!bigServer.start(bigTree.path(), {QStringLiteral("--quiet")})) {
        std::printf("bench_update: the content server did not start\n");
        return 1;
    }
    const UpdateRun bigRun = runUpdate(bigServer, packagedDb);
    const double mb = bigRun.peakAboveIdle / 1048576.0;
    // A failed file rules out success, because a download that broke off could keep memory low
    // without proving anything.
    std::printf("update with one 200 MB file: %.3f s, memory above idle %.1f MB (goal at most "
                "50): %s\n",
                bigRun.seconds, mb, mb <= 50 && bigRun.failed == 0 ? "met" : "NOT met");
    // The exit status tells whether the benchmark could run, not whether the goals were met; those
    // appear only in the printed text.
    return 0;
}
