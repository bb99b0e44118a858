// The media overlay on two processors, with the sample catalogue's own files:
// - tap to first video frame: from launchVideo() to the overlay showing the video's
//   first frame, painted (goal p95 at most 300 ms);
// - tap to first document page: from launchFile() to the first page of a drawing
//   painted, against pdftoppm rendering the same page at the same pixel size in the same
//   run (process start included, as an open includes reading the file); goal: the ratio
//   of medians at most 1.0;
// - whole frames while the photo strip is swiped in the application ("frame-times": tick,
//   the callbacks after it and the paint), goal p95 at most 8 ms.

#include "apprun.h"
#include "benchcatalogue.h"

#include "artwork/artwork.h"
#include "core/constants.h"
#include "core/datastore.h"
#include "media/documentpane.h"
#include "media/gallerypanel.h"
#include "media/mediaviewer.h"
#include "platform/percentile.h"
#include "platform/settings.h"
#include "platform/stage.h"
#include "update/localimageresolver.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGraphicsView>
#include <QLoggingCategory>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <sched.h>

namespace {

constexpr int kCpus = 2;
// A series runs kLaps + 1 = 11 times and drops its first lap, which leaves 10 figures.
constexpr int kLaps = 10;
constexpr double kVideoGoalMs = 300;
constexpr double kFrameGoalMs = 8;

// Restricts the calling thread to the first cpus processors it may already use, so a limit set
// from outside is kept. With 4, 5 and 6 allowed and cpus 2, the loop takes 4 and 5. Threads
// started afterwards inherit the setting; those already running do not.
void pin(int cpus)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof(allowed), &allowed);
    cpu_set_t pinned;
    CPU_ZERO(&pinned);
    int taken = 0;
    for (int c = 0; c < CPU_SETSIZE && taken < cpus; ++c) {
        if (CPU_ISSET(c, &allowed)) {
            CPU_SET(c, &pinned);
            ++taken;
        }
    }
    sched_setaffinity(0, sizeof(pinned), &pinned);
}

// Runs the event loop until done() holds or timeoutMs has passed. processEvents returns at once
// when nothing is pending, so this polls without sleeping and notices a change with little delay.
// done() is asked once more at the end, so a condition met by the last batch of events still
// counts.
bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return done();
}

// A content path of the sample catalogue whose file name ends in suffix.
QString sampleContentPath(const QString &appDir, const QString &suffix)
{
    QDirIterator it(QDir(appDir).filePath(QStringLiteral("app/2014")), QDir::Files,
                    QDirIterator::Subdirectories);
    QStringList found;
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(suffix))
            found << path;
    }
    // QDirIterator promises no order; sorting makes repeated runs pick the same file.
    found.sort();
    if (found.isEmpty())
        return {};
    // Relative to appDir but with a leading slash, as in /app/2014/...; main cuts the slash off
    // again before it builds the PDF's path.
    return QLatin1Char('/') + QDir(appDir).relativeFilePath(found.first());
}

// The whole window as the screen would show it.
void paint(QGraphicsView *view)
{
    // Rendering into an image makes the paint happen now, inside the measured time, and not when
    // the event loop next gets to it.
    QImage frame(view->viewport()->size(), QImage::Format_RGB32);
    QPainter painter(&frame);
    view->render(&painter);
}

struct Figures
{
    // A negative figure stands for nothing measured; main asks for p95 >= 0 before it calls the
    // video goal met.
    double p50 = -1, p95 = -1;
};

Figures figures(QList<double> values)
{
    return {percentile(values, 0.5), percentile(values, 0.95)};
}

// Opens the same medium again and again and gives the milliseconds from launch to the end of the
// first paint after it is shown. If one lap does not show within 15 s the list is empty: the laps
// before it are dropped too.
QList<double> launchTimes(GalleryPanel &panel, QGraphicsView *view, const QString &path, bool video)
{
    QList<double> times;
    for (int lap = 0; lap < kLaps + 1; ++lap) {
        QElapsedTimer timer;
        timer.start();
        if (video)
            panel.launchVideo(path, QString());
        else
            panel.launchFile(path);
        // The medium on screen: the first frame (or page) has arrived; the fade-in of the
        // overlay is not counted.
        const bool shown = waitFor(
            [&] {
                return video ? panel.viewer()->video() && panel.viewer()->isShown()
                             : panel.viewer()->document() && panel.viewer()->isShown();
            },
            15000);
        paint(view);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (!shown) {
            std::fprintf(stderr, "bench_media: %s did not show\n", qPrintable(path));
            return {};
        }
        if (lap > 0) // the first lap warms up the player and the font caches
            times << ms;
        panel.close();
        // The next lap must start from a closed overlay, or its wait could find the last medium
        // still shown and end at once.
        waitFor([&] { return !panel.isVisible(); }, 3000);
    }
    return times;
}

// Gives the milliseconds from starting pdftoppm to its end, with page 1 alone rendered and written
// as PNG. Both scale options are given, so the page comes out at exactly size. -1 stands for a
// failed start, a time-out or a non-zero exit code.
double pdftoppmMs(const QString &pdf, QSize size, const QString &scratch)
{
    QElapsedTimer timer;
    timer.start();
    QProcess p;
    p.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
             QStringLiteral("-scale-to-x"), QString::number(size.width()),
             QStringLiteral("-scale-to-y"), QString::number(size.height()), QStringLiteral("-png"),
             pdf, QDir(scratch).filePath(QStringLiteral("page"))});
    if (!p.waitForFinished(15000) || p.exitCode() != 0)
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

// MultilineOption lets ^ and $ match at line ends, so the line is found among other output.
// "frame-samples: frame 4.1 5.3" gives 4.1 and 5.3; the empty part before the first space is
// skipped. Without such a line the list is empty.
QList<double> frameSamples(const QString &out)
{
    QList<double> values;
    const QRegularExpression line(QStringLiteral("^frame-samples: frame(.*)$"),
                                  QRegularExpression::MultilineOption);
    const auto match = line.match(out);
    if (match.hasMatch())
        for (const QString &v : match.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            values.append(v.toDouble());
    return values;
}

bool swipeFrames(const QString &scratch)
{
    QStringList lines{QStringLiteral("wait-ready"),      QStringLiteral("open @0"),
                      QStringLiteral("section gallery"), QStringLiteral("media-open photo"),
                      QStringLiteral("wait 300"),        QStringLiteral("frame-times begin")};
    // Four drags from x 850 to 250, then four from 200 to 800, so the strip moves both ways.
    for (int i = 0; i < 4; ++i)
        lines << QStringLiteral("drag 850 400 250 400 300") << QStringLiteral("wait 400");
    for (int i = 0; i < 4; ++i)
        lines << QStringLiteral("drag 200 400 800 400 300") << QStringLiteral("wait 400");
    lines << QStringLiteral("frame-times end") << QStringLiteral("quit");
    const QString script = writeScript(scratch, QStringLiteral("swipe.script"), lines);
    QList<double> frames;
    // The frames of three runs are pooled before the percentiles are taken. The runs share a
    // storage directory, so the later ones find what the first left there.
    for (int run = 0; run < 3; ++run) {
        const AppRun r = runApp(
            corvellaBinary(),
            {QStringLiteral("--app-dir"), BenchCatalogue::sampleAppDir(),
             QStringLiteral("--storage-dir"), QDir(scratch).filePath(QStringLiteral("storage")),
             QStringLiteral("--no-update-check"), QStringLiteral("--script"), script},
            kCpus);
        if (r.exitCode != 0) {
            std::printf("photo strip swipe: the application failed (exit %d)\n%s\n", r.exitCode,
                        qPrintable(r.err.right(2000)));
            return false;
        }
        frames += frameSamples(r.out);
    }
    const double p95 = percentile(frames, 0.95);
    std::printf("photo strip swipe       frame p50 %5.2f ms  p95 %5.2f ms  max %5.2f ms over %lld "
                "frames  (goal p95 <= %.0f ms: %s)\n",
                percentile(frames, 0.5), p95, percentile(frames, 1.0),
                static_cast<long long>(frames.size()), kFrameGoalMs,
                p95 <= kFrameGoalMs ? "met" : "MISSED");
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Comes before QApplication, so that threads Qt starts inherit the pinning.
    pin(kCpus);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(
        QStringLiteral("corvella.*.debug=false\ncorvella.*.info=false"));
    QTemporaryDir scratch;

    const QString appDir = BenchCatalogue::sampleAppDir();
    Settings &settings = Settings::current();
    settings.appDir = appDir;
    settings.storageDir = QDir(scratch.path()).filePath(QStringLiteral("storage"));
    settings.serverUrl = QStringLiteral("http://127.0.0.1:9");
    LocalImageResolver::init();
    DataStore::set(QStringLiteral("isAndroid"), false);
    Artwork::loadFonts();
    Constants::resetScreenSize();

    const QString video = sampleContentPath(appDir, QStringLiteral("-video-1.mp4"));
    const QString drawing = sampleContentPath(appDir, QStringLiteral("-2d-top-view.pdf"));
    if (video.isEmpty() || drawing.isEmpty()) {
        std::fprintf(stderr, "bench_media: no sample catalogue at %s\n", qPrintable(appDir));
        return 1;
    }

    Stage stage(QSize(1024, 768));
    QGraphicsView *view = stage.createView();
    view->resize(1024, 768);
    GalleryPanel panel;
    panel.attach();
    std::printf("media overlay at 1024x768, %d processors, %d launches each\n", kCpus, kLaps);

    const Figures videoMs = figures(launchTimes(panel, view, video, true));
    std::printf("tap to first video frame  p50 %6.1f ms  p95 %6.1f ms  (goal p95 <= %.0f ms: %s)\n",
                videoMs.p50, videoMs.p95, kVideoGoalMs,
                videoMs.p95 >= 0 && videoMs.p95 <= kVideoGoalMs ? "met" : "MISSED");

    const QList<double> pages = launchTimes(panel, view, drawing, false);
    // The same page at the same pixel size, by pdftoppm.
    panel.launchFile(drawing);
    // Opened once more, untimed, to read the pixel size the page was painted at: launchTimes() has
    // closed the panel by now.
    waitFor([&] { return panel.viewer()->isShown(); }, 15000);
    const QSize pixels = panel.viewer()->document()->pagePixmap().size();
    panel.close();
    const QString pdf = QDir(appDir).filePath(drawing.mid(1));
    QList<double> baseline;
    for (int lap = 0; lap < kLaps + 1; ++lap) {
        const double ms = pdftoppmMs(pdf, pixels, scratch.path());
        if (ms < 0) {
            std::fprintf(stderr, "bench_media: pdftoppm failed (is poppler-utils installed?)\n");
            return 1;
        }
        if (lap > 0)
            baseline << ms;
    }
    const Figures ours = figures(pages);
    const Figures theirs = figures(baseline);
    // 60 ms against 80 ms gives 0.75 and meets the goal. Without a usable baseline the ratio is
    // -1, which the check below counts as missed.
    const double ratio = theirs.p50 > 0 ? ours.p50 / theirs.p50 : -1;
    std::printf("tap to first page %dx%d  p50 %6.1f ms  p95 %6.1f ms\n", pixels.width(),
                pixels.height(), ours.p50, ours.p95);
    std::printf("pdftoppm, same page       p50 %6.1f ms  p95 %6.1f ms\n", theirs.p50, theirs.p95);
    std::printf("ratio of medians %.2f  (goal <= 1.0: %s)\n", ratio,
                ratio >= 0 && ratio <= 1.0 ? "met" : "MISSED");
    // Puts the figures out before the three application runs, which take a while.
    std::fflush(stdout);

    // The exit code tells of failed runs; a missed goal is printed but still ends with 0.
    return swipeFrames(scratch.path()) ? 0 : 1;
}
