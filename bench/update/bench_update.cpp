// A full content update of the sample catalogue (about 30 MB in 525 files) from the
// local content server, from the user's Continue to the completion, against curl
// fetching the same files with three parallel connections in the same run (goal: ratio
// at most 1.3); and the peak memory above idle during an update that includes a 200 MB
// file (goal: at most 50 MB). Prints where the time goes.
#include "core/datastore.h"
#include "platform/securestore.h"
#include "platform/settings.h"
#include "server/contentserverprocess.h"
#include "update/updatemanager.h"
#include "update/updaterevent.h"

#include <QCoreApplication>
#include <QCryptographicHash>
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
#include <sys/resource.h>
#include <unistd.h>

namespace {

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

double cpuSeconds()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

QStringList contentFiles(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = it.next().mid(root.size() + 1);
        if (!relative.startsWith(QLatin1String("_database/")) && relative.contains('/'))
            files << relative;
    }
    files.sort();
    return files;
}

bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    QTimer wake; // so that the time limit is seen when nothing else happens
    wake.start(50);
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

struct UpdateRun
{
    double seconds = 0;
    double cpu = 0;
    qint64 peakAboveIdle = 0;
    int files = 0;
    int failed = 0;
    double checkSeconds = 0;
};

// One device with an empty storage: a forced check up to the prompt, then Continue to
// the completion, timed.
UpdateRun runUpdate(const ContentServerProcess &server, const QString &packagedDb)
{
    UpdateRun run;
    QTemporaryDir device;
    Settings &settings = Settings::current();
    settings.appDir = device.filePath(QStringLiteral("app"));
    settings.storageDir = device.filePath(QStringLiteral("storage"));
    QDir().mkpath(settings.appDir + QStringLiteral("/app/2014/_database"));
    QFile::copy(packagedDb, settings.appDir + QStringLiteral("/app/2014/_database/orv-db.db"));
    SecureStore store(device.filePath(QStringLiteral("store/store.bin")));
    SecureStore::setInstance(&store);
    DataStore::clear();
    DataStore::set(QStringLiteral("database_name"), QStringLiteral("orv-db.db"));
    DataStore::set(
        QStringLiteral("update_data"),
        QVariantMap{{QStringLiteral("app_update_delay_hours"), 0},
                    {QStringLiteral("domain"), QStringLiteral("127.0.0.1:%1").arg(server.port())}});

    QStringList events;
    const auto connection = QObject::connect(UpdaterEvent::target(), &UpdaterEvent::raised,
                                             [&events](const QString &type) { events << type; });
    UpdateManager *manager = UpdateManager::getInstance();
    QElapsedTimer check;
    check.start();
    manager->checkForUpdate(true);
    if (!waitFor([&] { return events.contains(UpdaterEvent::UPDATE_ALERT) && !manager->isBusy(); },
                 60000)) {
        std::printf("  the check did not offer an update: %s\n",
                    qPrintable(events.join(QStringLiteral(", "))));
        QObject::disconnect(connection);
        UpdateManager::destroyInstance();
        SecureStore::setInstance(nullptr);
        return run;
    }
    // Less the comparison's fixed 500 ms delay.
    run.checkSeconds = check.elapsed() / 1000.0 - UpdateManager::COMPARISON_DELAY_MS / 1000.0;
    run.files = manager->updateData()->files.size();

    const qint64 idle = residentBytes();
    qint64 peak = idle;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout,
                     [&peak] { peak = std::max(peak, residentBytes()); });
    sampler.start(5);
    events.clear();
    const double cpuBefore = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    manager->startFilesUpdate();
    waitFor(
        [&] {
            return events.contains(UpdaterEvent::UPDATE_COMPLETED) ||
                   events.contains(UpdaterEvent::UPDATE_IO_ERROR);
        },
        600000);
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.cpu = cpuSeconds() - cpuBefore;
    sampler.stop();
    peak = std::max(peak, residentBytes());
    run.peakAboveIdle = peak - idle;
    run.failed = manager->failedFileCount();

    QObject::disconnect(connection);
    UpdateManager::destroyInstance();
    SecureStore::setInstance(nullptr);
    return run;
}

double childCpuSeconds()
{
    struct rusage usage;
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

double g_curlCpu = 0;

double runCurl(const ContentServerProcess &server, const QStringList &files)
{
    QTemporaryDir out;
    QFile config(out.filePath(QStringLiteral("curl.config")));
    config.open(QIODevice::WriteOnly);
    for (const QString &file : files) {
        const QByteArray url =
            server.baseUrl().toUtf8() + "/app/2014/" + QUrl::toPercentEncoding(file, "/");
        config.write("url = \"" + url + "\"\noutput = \"" +
                     out.filePath(QStringLiteral("files/") + file).toUtf8() + "\"\n");
    }
    config.close();
    const double cpuBefore = childCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("--parallel"), QStringLiteral("--parallel-max"), QStringLiteral("3"),
                QStringLiteral("--create-dirs"), QStringLiteral("-sS"), QStringLiteral("--fail"),
                QStringLiteral("--config"), config.fileName()});
    curl.waitForFinished(600000);
    const double seconds = timer.nsecsElapsed() / 1e9;
    g_curlCpu = childCpuSeconds() - cpuBefore;
    if (curl.exitCode() != 0)
        std::printf("  curl failed: %s\n", curl.readAllStandardError().constData());
    return seconds;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// What the work besides the transfer costs on this machine: reading every file back for
// its digest, and what a sync of every file before its rename would cost.
void printCosts(const QString &root, const QStringList &files)
{
    QElapsedTimer timer;
    timer.start();
    qint64 bytes = 0;
    for (const QString &file : files) {
        QFile f(root + QLatin1Char('/') + file);
        f.open(QIODevice::ReadOnly);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(&f);
        bytes += f.size();
    }
    const double hashing = timer.nsecsElapsed() / 1e9;
    QTemporaryDir dir;
    timer.restart();
    for (int i = 0; i < files.size(); ++i) {
        const QString temporary = dir.filePath(QStringLiteral(".f%1.part").arg(i));
        QFile f(temporary);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(4096, 'x'));
        f.flush();
        ::fsync(f.handle());
        f.close();
        std::rename(QFile::encodeName(temporary).constData(),
                    QFile::encodeName(dir.filePath(QStringLiteral("f%1").arg(i))).constData());
    }
    const double syncing = timer.nsecsElapsed() / 1e9;
    std::printf("  digests of %.1f MB: %.3f s (on worker threads, beside the transfer)\n",
                bytes / 1048576.0, hashing);
    std::printf("  a sync before each rename would add %.3f s for %lld files (only the "
                "database is synced)\n",
                syncing, qlonglong(files.size()));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    double load[1] = {0};
    if (getloadavg(load, 1) == 1)
        std::printf("load average %.1f on %ld processors (figures are noisy when it is high)\n",
                    load[0], sysconf(_SC_NPROCESSORS_ONLN));
    const QString build = qEnvironmentVariable(
        "CORVELLA_BINARY_DIR", QCoreApplication::applicationDirPath() + QStringLiteral("/../.."));
    const QString sample = build + QStringLiteral("/appdir");
    const QString packagedDb = sample + QStringLiteral("/app/2014/_database/orv-db.db");
    if (!QFile::exists(packagedDb)) {
        std::printf("bench_update: no sample catalogue at %s\n", qPrintable(sample));
        return 1;
    }
    const QStringList files = contentFiles(sample + QStringLiteral("/app/2014"));
    qint64 total = 0;
    for (const QString &file : files)
        total += QFileInfo(sample + QStringLiteral("/app/2014/") + file).size();

    ContentServerProcess server;
    if (!server.start(sample, {QStringLiteral("--quiet")})) {
        std::printf("bench_update: the content server did not start\n");
        return 1;
    }
    std::printf("full content update of the sample: %lld files, %.1f MB\n", qlonglong(files.size()),
                total / 1048576.0);
    std::vector<double> ours, theirs;
    UpdateRun last;
    // Taking turns, so both meet the same machine state.
    for (int round = 0; round < 5; ++round) {
        last = runUpdate(server, packagedDb);
        ours.push_back(last.seconds);
        theirs.push_back(runCurl(server, files));
        if (last.failed > 0 || last.files != files.size())
            std::printf("  round %d: %d files listed, %d failed\n", round, last.files, last.failed);
    }
    const double ratio = median(ours) / median(theirs);
    std::printf("  update manager: %.3f s median (%.1f MB/s), CPU %.3f s, check before it %.3f s\n",
                median(ours), total / 1048576.0 / median(ours), last.cpu, last.checkSeconds);
    std::printf("  curl, 3 connections: %.3f s median, CPU %.3f s\n", median(theirs), g_curlCpu);
    printCosts(sample + QStringLiteral("/app/2014"), files);
    std::printf("  ratio %.2f (goal at most 1.3): %s\n", ratio, ratio <= 1.3 ? "met" : "NOT met");
    std::printf("  memory above idle during the update: %.1f MB\n", last.peakAboveIdle / 1048576.0);

    // The same with one 200 MB video in the tree: memory must not follow the file size.
    QTemporaryDir bigTree;
    QDir().mkpath(bigTree.filePath(QStringLiteral("app/2014/_database")));
    QFile::copy(packagedDb, bigTree.filePath(QStringLiteral("app/2014/_database/orv-db.db")));
    QDir().mkpath(bigTree.filePath(QStringLiteral("app/2014/videos")));
    {
        QFile big(bigTree.filePath(QStringLiteral("app/2014/videos/large.mp4")));
        big.open(QIODevice::WriteOnly);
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
    std::printf("update with one 200 MB file: %.3f s, memory above idle %.1f MB (goal at most "
                "50): %s\n",
                bigRun.seconds, mb, mb <= 50 && bigRun.failed == 0 ? "met" : "NOT met");
    return 0;
}
