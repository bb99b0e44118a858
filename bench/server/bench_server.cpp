// Content server figures, each against nginx serving the same folder in the same run:
// GET throughput of the sample tree, comparison latency with a 20,000-file inventory,
// and a load run of 200 concurrent clients for 10 seconds.
#include "benchtree.h"
#include "loadrun.h"
#include "nginxprocess.h"
#include "platform/percentile.h"
#include "server/contentserverprocess.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Builds the body of a comparison request. The inventory is serialized twice: first to compact
// JSON text, then as the string member "values" of the outer object, so the receiver has to parse
// JSON inside JSON.
QByteArray compareForm(const QJsonObject &values)
{
    const QJsonObject data{
        {"action", "compare"},
        {"basepath", "/app/2014/"},
        {"values", QString::fromUtf8(QJsonDocument(values).toJson(QJsonDocument::Compact))}};
    // Percent-encoding keeps characters such as & and + in the JSON from being read as form
    // syntax. It also makes the body much larger: a quote inside the inventory is escaped to \"
    // and then becomes %5C%22, six bytes.
    return "data=" + QUrl::toPercentEncoding(
                         QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact)));
}

// The inventory a device holding every file of the tree, dated as given, would send.
QJsonObject inventoryOf(const BenchTree &tree, const QString &date)
{
    // Groups the files by folder in one pass and stores a group when the folder name changes.
    // Files of one folder must therefore stand next to each other in tree.files: a folder met
    // again later would replace its earlier group.
    QJsonObject values;
    QJsonObject folder;
    QString current;
    for (const QString &path : tree.files) {
        // Paths start with a slash, so section 0 is empty. In /app/2014/photos/a/b.jpg section 3
        // is "photos", and the file's key below is everything from section 4 on, "a/b.jpg".
        const QString name = path.section('/', 3, 3);
        if (name != current) {
            if (!current.isEmpty())
                values.insert(current, folder);
            folder = QJsonObject();
            current = name;
        }
        folder.insert(path.section('/', 4), date);
    }
    // The loop stores a folder when the next one begins, so the last one is still pending here. An
    // empty tree leaves current empty and gives an empty object.
    if (!current.isEmpty())
        values.insert(current, folder);
    return values;
}

// Creates the parent folders first, since QFile does not. True means the file opened and took the
// whole of data; what is buffered is flushed when file goes out of scope.
bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// A folder for nginx: the content tree linked in, plus the static answers.
QString nginxRoot(const QString &scratch, const QString &name, const QString &contentRoot,
                  const QByteArray &compareReply)
{
    const QString root = scratch + "/" + name;
    QDir().mkpath(root);
    // A link rather than a copy, so nginx reads the very files the content server reads.
    // QFile::link does not replace an existing name, so each root needs a name of its own within
    // scratch.
    QFile::link(contentRoot + "/app", root + "/app");
    writeFile(root + "/metadata.json", "{\"metadata\":{\"major_version_required\":1}}");
    // Despite its name this is a plain file holding a reply computed beforehand. nginx does no
    // comparing, which makes it the floor for the time a transfer of that size takes.
    writeFile(root + "/compareFilesController.php", compareReply);
    return root;
}

// Result of timeCompare, times in milliseconds. The times stay 0 when no timed round succeeded, so
// read them together with errors.
struct Latency
{
    double median = 0, p99 = 0;
    std::size_t replyBytes = 0;
    int errors = 0;
};

// Sends the same form over one kept-alive connection, rounds times after a warm-up, so the timed
// rounds normally carry no connection set-up. With 30 rounds the p99 is close to the slowest one.
Latency timeCompare(int port, const std::string &form, int rounds)
{
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    client.set_read_timeout(60);
    Latency out;
    std::vector<double> ms;
    for (int i = 0; i < rounds + 1; ++i) {
        const auto t0 = Clock::now();
        auto result =
            client.Post("/compareFilesController.php", form, "application/x-www-form-urlencoded");
        const double t = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        // A failed round counts as an error and leaves no time behind, so a quick refusal cannot
        // lower the median. A failed warm-up counts as well.
        if (!result || result->status != 200) {
            ++out.errors;
            continue;
        }
        out.replyBytes = result->body.size();
        if (i > 0) // the first one fills the server's digest cache
            ms.push_back(t);
    }
    if (!ms.empty()) {
        out.median = percentile(ms, 0.5);
        out.p99 = percentile(ms, 0.99);
    }
    return out;
}

// Fetches one reply for nginx to serve later. Any failure, including a status other than 200,
// comes back as an empty string.
std::string postReply(int port, const std::string &form)
{
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(60);
    auto result =
        client.Post("/compareFilesController.php", form, "application/x-www-form-urlencoded");
    return result && result->status == 200 ? result->body : std::string();
}

// Seconds one client needs to get the files one after another. Errors are added to the caller's
// count, and the time of a failed request stays in the total.
double fetchTreeOnce(int port, const std::vector<LoadRequest> &files, int &errors)
{
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    const auto t0 = Clock::now();
    for (const LoadRequest &file : files) {
        // The receiver counts the body's bytes and drops them, so large files are not gathered in
        // memory. A 200 with a short or overlong body is still an error by the size check below.
        std::uint64_t received = 0;
        auto result = client.Get(file.path.c_str(), [&](const char *, size_t n) {
            received += n;
            return true;
        });
        if (!result || result->status != 200 || received != file.expectedBytes)
            ++errors;
    }
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void printLoad(const char *who, const LoadFigures &f)
{
    std::printf(
        "  %-9s %9.0f req/s %8.1f MB/s  p50 %7.2f ms  p99 %7.2f ms  max %8.2f ms  errors %llu\n",
        who, f.requestsPerSecond(), f.megabytesPerSecond(), f.p50Ms, f.p99Ms, f.maxMs,
        static_cast<unsigned long long>(f.errors));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString serverBinary = ContentServerProcess::binaryPath();
    // Goes two folders up from the binary's own: for /b/x/y/server this gives /b, where appdir is
    // looked for.
    const QString binaryDir = QDir::cleanPath(QFileInfo(serverBinary).absolutePath() + "/../..");
    if (!QFileInfo(serverBinary).isExecutable()) {
        std::fprintf(stderr, "no server binary at %s\n", qPrintable(serverBinary));
        return 1;
    }
    if (!NginxProcess::available()) {
        std::fprintf(stderr, "nginx is not installed (scripts/setup installs nginx-light)\n");
        return 1;
    }
    // Declared before the server processes and so destroyed after them; the folders they serve
    // outlive them.
    QTemporaryDir scratch;
    // hardware_concurrency may return 0 when the number is unknown, hence the lower bound of 1.
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));

    // --- GET throughput of the sample tree
    const BenchTree sample = BenchTree::sampleOrGenerated(binaryDir + "/appdir", scratch.path());
    std::printf("sample tree: %lld files, %.1f MB (%s)\n",
                static_cast<long long>(sample.files.size()), sample.bytes / 1e6,
                sample.generated ? "generated for this run" : qPrintable(sample.root));
    std::vector<LoadRequest> files;
    for (const QString &path : sample.files)
        files.push_back({path.toStdString(), {}, quint64(QFileInfo(sample.root + path).size())});

    // Lists the whole sample tree with a date far in the future, so no entry looks older than the
    // server's file.
    const std::string sampleForm =
        compareForm(inventoryOf(sample, "2099-01-01 00:00:00")).toStdString();
    ContentServerProcess ours;
    if (!ours.start(sample.root, {"--quiet"})) {
        std::fprintf(stderr, "cannot start the content server\n");
        return 1;
    }
    // The content server has to run before nginx's folder is made: its reply becomes nginx's
    // static answer, and its size is the one expected in the load run.
    const std::string sampleReply = postReply(ours.port(), sampleForm);
    NginxProcess nginx;
    if (!nginx.start(nginxRoot(scratch.path(), "nginx-sample", sample.root,
                               QByteArray::fromStdString(sampleReply)),
                     scratch.path() + "/n1", cores)) {
        std::fprintf(stderr, "cannot start nginx\n");
        return 1;
    }

    constexpr int throughputClients = 16;
    // Client c starts at file c * 7919 and moves on by one per request, so clients do not ask for
    // the same file in step. With 1,000 files client 1 starts at 919 and client 2 at 838. The list
    // must not be empty, nor change during a run, because a reference into it is returned.
    const auto pickFile = [&](int c, std::uint64_t n) -> const LoadRequest & {
        return files[(std::size_t(c) * 7919 + n) % files.size()];
    };
    std::printf("\nGET throughput, %d clients for 5 s, every file of the tree in turn\n",
                throughputClients);
    // The two servers are loaded one after the other, so they do not compete for the processor.
    const LoadFigures getOurs = runLoad(ours.port(), throughputClients, 5000ms, pickFile);
    const LoadFigures getNginx = runLoad(nginx.port(), throughputClients, 5000ms, pickFile);
    printLoad("corvella", getOurs);
    printLoad("nginx", getNginx);
    std::printf("  ratio corvella/nginx: %.2f (bytes per second)\n",
                getOurs.megabytesPerSecond() / std::max(1e-9, getNginx.megabytesPerSecond()));

    // The servers take turns and the fastest of three passes counts, which drops passes slowed by
    // cold caches or other work. Errors of all six passes add up.
    int treeErrors = 0;
    double treeOurs = 1e9, treeNginx = 1e9;
    for (int i = 0; i < 3; ++i) {
        treeOurs = std::min(treeOurs, fetchTreeOnce(ours.port(), files, treeErrors));
        treeNginx = std::min(treeNginx, fetchTreeOnce(nginx.port(), files, treeErrors));
    }
    // This ratio compares times, so above 1 means corvella is slower; in the throughput ratio
    // above 1 means it is faster.
    std::printf("\nWhole tree by one client (best of 3): corvella %.3f s, nginx %.3f s, ratio "
                "%.2f, errors %d\n",
                treeOurs, treeNginx, treeOurs / treeNginx, treeErrors);

    // --- Comparison with a 20,000-file inventory
    const QDateTime modified(QDate(2020, 5, 1), QTime(10, 0, 30));
    // 200 folders of 100 files, file000.jpg to file099.jpg, all dated 10:00:30.
    const BenchTree many = BenchTree::manySmallFiles(scratch.path(), 200, 100, modified);
    ContentServerProcess oursMany;
    if (!oursMany.start(many.root, {"--quiet"})) {
        std::fprintf(stderr, "cannot start the content server\n");
        return 1;
    }
    // The format writes the seconds as a literal 00, so the inventory says 10:00:00 while the
    // files on disk say 10:00:30.
    const QString same = modified.toString("yyyy-MM-dd HH:mm:00");
    const QString older = modified.addDays(-1).toString("yyyy-MM-dd HH:mm:00");
    const QJsonObject upToDate = inventoryOf(many, same);
    QJsonObject changed = upToDate;
    // 10 %: 1,800 older device files, 200 the device lacks, 200 only on the device.
    int k = 0;
    for (auto f = changed.begin(); f != changed.end(); ++f, ++k) {
        QJsonObject folder = f.value().toObject();
        // Rewrites the dates of file000, file011 and so on up to file088: 9 in each of 200
        // folders, 1,800 in all.
        for (int i = 0; i < 9; ++i)
            folder.insert(QString("file%1.jpg").arg(i * 11, 3, 10, QChar('0')), older);
        // 99 is the next multiple of 11 after the loop's last, 88, so the removed file is not one
        // of those made older. With one name removed and one added, a folder still lists 100.
        folder.remove("file099.jpg");
        folder.insert("retired.jpg", same);
        // folder is a copy, so the changes reach the inventory only through this assignment.
        f.value() = folder;
    }
    std::printf("\nComparison, inventory of %lld files (%d rounds after one warm-up, one client)\n",
                static_cast<long long>(many.files.size()), 30);
    for (const auto &[label, values] :
         {std::pair{"up to date", upToDate}, std::pair{"10% changed", changed}}) {
        const std::string form = compareForm(values).toStdString();
        const Latency mine = timeCompare(oursMany.port(), form, 30);
        const std::string reply = postReply(oursMany.port(), form);
        // Each inventory gets an nginx of its own, as the static reply differs. Its folder name
        // comes from the label: "10% changed" gives nginx-10-changed.
        NginxProcess staticReply;
        if (!staticReply.start(
                nginxRoot(scratch.path(),
                          QString("nginx-%1").arg(label).replace(' ', '-').remove('%'), many.root,
                          QByteArray::fromStdString(reply)),
                scratch.path() + "/n-" + QString(label).replace(' ', '-').remove('%'), 1)) {
            std::fprintf(stderr, "cannot start nginx\n");
            return 1;
        }
        const Latency base = timeCompare(staticReply.port(), form, 30);
        std::printf(
            "  %-12s request %.2f MB, reply %.2f MB: corvella median %.2f ms p99 %.2f ms | "
            "nginx (same POST, precomputed reply) median %.2f ms | ratio %.2f | errors %d\n",
            label, form.size() / 1e6, mine.replyBytes / 1e6, mine.median, mine.p99, base.median,
            mine.median / std::max(1e-9, base.median), mine.errors + base.errors);
    }

    // --- Load run: 200 clients for 10 s, the mix of a fleet of devices
    const std::vector<LoadRequest> extras = {
        {"/metadata.json", {}, 0},
        {"/compareFilesController.php", sampleForm, sampleReply.size()},
    };
    const auto pickMix = [&](int c, std::uint64_t n) -> const LoadRequest & {
        // Of 20 slots, 0 is a comparison, 1 and 2 are metadata and the other 17 are files: 5, 10
        // and 85 %. Since 31 and 20 share no factor, 200 consecutive clients start evenly, ten on
        // each slot, instead of all sending the costly comparison at once.
        const std::uint64_t slot = (std::uint64_t(c) * 31 + n) % 20;
        if (slot == 0)
            return extras[1]; // 5 % comparisons
        if (slot <= 2)
            return extras[0]; // 10 % version gates
        // n also advances on the other slots, so a client passes over three files in each run of
        // twenty.
        return files[(std::size_t(c) * 7919 + n) % files.size()];
    };
    constexpr int loadClients = 200;
    std::printf("\nLoad run: %d concurrent clients for 10 s on 127.0.0.1 (85%% files, 10%% "
                "metadata, 5%% comparisons)\n",
                loadClients);
    const LoadFigures loadOurs = runLoad(ours.port(), loadClients, 10000ms, pickMix);
    printLoad("corvella", loadOurs);
    const LoadFigures loadNginx = runLoad(nginx.port(), loadClients, 10000ms, pickMix);
    printLoad("nginx", loadNginx);
    std::printf("  ratio corvella/nginx: %.2f (requests per second); goal: 0 errors -> %s\n",
                loadOurs.requestsPerSecond() / std::max(1e-9, loadNginx.requestsPerSecond()),
                loadOurs.errors == 0 ? "met" : "MISSED");
    // A missed goal shows in the printed text alone; exit code 1 is kept for a set-up that failed.
    return 0;
}
