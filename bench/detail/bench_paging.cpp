// Paging through the case studies of the build's sample catalogue on a 1024x768 screen:
// the time from a paging request (the next button) to the next photograph drawn into
// the background and frosted into the three glass layers. The request includes the
// playground record's five queries and the off-thread decode of the photograph. Run
// twice in one process: with the frost cache (the photograph scaled and blurred once, on
// a worker thread, the UI thread only swapping the results in) and without it (drawn and
// blurred for each layer on the UI thread). Prints p50 and p95 of each and their ratio,
// and the longest the UI thread was busy with one event (the longest stall); the goals
// are p95 at most 40 ms and no stall over 16 ms with the cache.

#include "artwork/artwork.h"
#include "content/database.h"
#include "content/playgrounddata.h"
#include "core/constants.h"
#include "core/datastore.h"
#include "detail/casestudybackdrop.h"
#include "detail/casestudypanel.h"
#include "platform/percentile.h"
#include "platform/securestore.h"
#include "platform/settings.h"
#include "platform/stage.h"
#include "update/localimageresolver.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double kGoalP95Ms = 40;
constexpr double kGoalStallMs = 16;
constexpr int kLaps = 3;

// Times every event the UI thread handles from the event loop (nested deliveries count
// with the one that made them): the longest is the longest stall.
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (_depth++ == 0)
            _clock.start();
        const bool result = QApplication::notify(receiver, event);
        if (--_depth == 0)
            _longestNs = std::max(_longestNs, _clock.nsecsElapsed());
        return result;
    }

    void resetLongest() { _longestNs = 0; }
    double longestMs() const { return double(_longestNs) / 1e6; }

private:
    int _depth = 0;
    QElapsedTimer _clock;
    qint64 _longestNs = 0;
};

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Pages forward through the whole group kLaps times; one time per page.
std::vector<double> pageThrough(CaseStudyPanel &panel, int designs)
{
    std::vector<double> times;
    QString shown;
    QObject::connect(&panel, &CaseStudyPanel::backgroundShown, &panel,
                     [&shown](const QString &id) { shown = id; });
    for (int i = 0; i < designs * kLaps; ++i) {
        shown.clear();
        QElapsedTimer timer;
        timer.start();
        panel.page(1);
        if (!waitFor([&] { return !shown.isEmpty(); }, 10000)) {
            std::fprintf(stderr, "bench_paging: design %d did not show\n", i);
            break;
        }
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    QObject::disconnect(&panel, &CaseStudyPanel::backgroundShown, &panel, nullptr);
    return times;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    QLoggingCategory::setFilterRules(
        QStringLiteral("corvella.*.debug=false\ncorvella.*.info=false"));

    const QString build = qEnvironmentVariable("CORVELLA_BINARY_DIR");
    const QString appDir =
        QDir(build.isEmpty() ? QDir::currentPath() : build).filePath(QStringLiteral("appdir"));
    if (!QFileInfo::exists(QDir(appDir).filePath(QStringLiteral("app/2014/_database/orv-db.db")))) {
        std::fprintf(
            stderr, "bench_paging: no sample catalogue in %s (build the sample_catalogue target)\n",
            qPrintable(appDir));
        return 1;
    }
    QTemporaryDir storage;
    Settings::current().appDir = appDir;
    Settings::current().storageDir = storage.path();
    // Nothing is fetched: every photograph is packaged.
    Settings::current().serverUrl = QStringLiteral("http://127.0.0.1:9");
    LocalImageResolver::init();
    SecureStore store(storage.filePath(QStringLiteral("store.bin")));
    SecureStore::setInstance(&store);
    Artwork::loadFonts();
    Constants::setScreenSize(1024, 768);
    Stage stage(QSize(1024, 768));

    DataStore::set(QStringLiteral("database_name"), QStringLiteral("orv-db.db"));
    Database::connect(QStringLiteral("orv-db.db"));
    QVariantList rows;
    bool answered = false;
    Database::executeSQL(
        QStringLiteral(
            "SELECT cs.*, m.thumbnail_url, m.url FROM case_studies AS cs JOIN media AS m "
            "ON cs.design_id = m.linked_design_id WHERE m.media_type LIKE 'Default' "
            "ORDER BY cs.design_title"),
        [&](const SQLResult &result) {
            rows = result.rows();
            answered = true;
        },
        [&](const SQLError &) { answered = true; });
    if (!waitFor([&] { return answered; }, 20000) || rows.isEmpty()) {
        std::fprintf(stderr, "bench_paging: the catalogue has no designs\n");
        return 1;
    }
    DataStore::set(QStringLiteral("caseStudiesSwipeGroupAll"), rows);
    DataStore::set(QStringLiteral("caseStudiesGroup"), QStringLiteral("all"));

    auto *panel = new CaseStudyPanel;
    panel->setParentItem(stage.root());
    QString first;
    QObject::connect(panel, &CaseStudyPanel::backgroundShown, panel,
                     [&first](const QString &id) { first = id; });
    PlaygroundData::loadPlaygroundData(
        rows.first().toMap().value(QStringLiteral("design_id")).toString(), 0);
    if (!waitFor([&] { return !first.isEmpty(); }, 20000)) {
        std::fprintf(stderr, "bench_paging: the first design did not show\n");
        return 1;
    }
    QObject::disconnect(panel, &CaseStudyPanel::backgroundShown, panel, nullptr);

    const int designs = int(rows.size());
    // One lap to warm the file cache and the decoder.
    pageThrough(*panel, designs / kLaps + 1);

    CaseStudyBackdrop::setFrostCacheEnabled(true);
    app.resetLongest();
    const std::vector<double> cached = pageThrough(*panel, designs);
    const double cachedStall = app.longestMs();
    CaseStudyBackdrop::setFrostCacheEnabled(false);
    app.resetLongest();
    const std::vector<double> uncached = pageThrough(*panel, designs);
    const double uncachedStall = app.longestMs();
    CaseStudyBackdrop::setFrostCacheEnabled(true);
    if (cached.empty() || uncached.empty())
        return 1;

    const double c50 = percentile(cached, 0.5), c95 = percentile(cached, 0.95);
    const double u50 = percentile(uncached, 0.5), u95 = percentile(uncached, 0.95);
    std::printf("paging, %d designs x %d laps, 1024x768: page request to photograph frosted in "
                "three layers\n",
                designs, kLaps);
    std::printf(
        "  frost cache on : p50 %6.1f ms  p95 %6.1f ms  longest stall %5.1f ms  (%zu pages)\n", c50,
        c95, cachedStall, cached.size());
    std::printf(
        "  frost cache off: p50 %6.1f ms  p95 %6.1f ms  longest stall %5.1f ms  (%zu pages)\n", u50,
        u95, uncachedStall, uncached.size());
    std::printf("  cache saves    : p50 %.2fx  p95 %.2fx\n", u50 / c50, u95 / c95);
    std::printf("  goal p95 <= %.0f ms with the cache: %s\n", kGoalP95Ms,
                c95 <= kGoalP95Ms ? "met" : "MISSED");
    std::printf("  goal no UI-thread stall over %.0f ms with the cache: %s\n", kGoalStallMs,
                cachedStall <= kGoalStallMs ? "met" : "MISSED");
    std::fflush(stdout);

    delete panel;
    Database::close();
    SecureStore::setInstance(nullptr);
    return 0;
}
