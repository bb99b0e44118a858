// Scan benchmark in the whole application: a video of a print brought into view and
// held by a hand (HandheldCamera: a room, a thumb, the window's reflection, motion
// blur, defocus), written as an H.264 file and played as the camera with
// --camera-frames; the app, pinned to two processors, scans it again and again. Each
// scan is timed from the first camera frame it hands to the recognizer to the
// detection, to the result tiles in place and to the end of the paint that shows them
// (the script's scan-times). Scans start at different moments of the looping video, some
// while the print is still coming in, as a user taps.
//
// bench_scan [--scans N] [--print FILE] [--seconds S] [--seed N] [--cpus N] [--keep DIR]
//   --scans N     scans to time (default 20)
//   --print FILE  the print filmed, in the sample's prints/ (default the first design)
//   --seconds S   length of the looping video (default 6: one second coming in, then held)
//   --seed N      another hand and room (default 3)
//   --cpus N      processors the app may use (default 2)
//   --keep DIR    write the video and the script there and keep them

#include "apprun.h"
#include "benchcatalogue.h"
#include "handheldcamera.h"

#include "platform/percentile.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <cstdio>
#include <vector>

namespace {

// The film as a video file a phone would record: H.264 in MP4 at 30 frames a second.
bool writeVideo(const std::vector<QImage> &frames, const QString &path)
{
    cv::VideoWriter writer(QFile::encodeName(path).toStdString(),
                           cv::VideoWriter::fourcc('a', 'v', 'c', '1'), 30,
                           cv::Size(HandheldCamera::WIDTH, HandheldCamera::HEIGHT));
    if (!writer.isOpened())
        return false;
    for (const QImage &frame : frames) {
        const QImage rgb = frame.convertToFormat(QImage::Format_RGB888);
        const cv::Mat view(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar *>(rgb.constBits()),
                           size_t(rgb.bytesPerLine()));
        cv::Mat bgr;
        cv::cvtColor(view, bgr, cv::COLOR_RGB2BGR);
        writer.write(bgr);
    }
    writer.release();
    return QFileInfo(path).size() > 0;
}

void printFigures(const char *name, const std::vector<double> &values)
{
    if (values.empty()) {
        std::printf("  %-34s none\n", name);
        return;
    }
    std::printf("  %-34s p50 %7.1f ms  p95 %7.1f ms  max %7.1f ms\n", name, percentile(values, 0.5),
                percentile(values, 0.95), percentile(values, 1.0));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int scans = 20;
    QString printName;
    double seconds = 6.0;
    quint32 seed = 3;
    int cpus = 2;
    QString keepDir;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--scans") && i + 1 < args.size())
            scans = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--print") && i + 1 < args.size())
            printName = args[++i];
        else if (args[i] == QLatin1String("--seconds") && i + 1 < args.size())
            seconds = std::max(2.0, args[++i].toDouble());
        else if (args[i] == QLatin1String("--seed") && i + 1 < args.size())
            seed = args[++i].toUInt();
        else if (args[i] == QLatin1String("--cpus") && i + 1 < args.size())
            cpus = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--keep") && i + 1 < args.size())
            keepDir = args[++i];
        else {
            std::fprintf(stderr, "bench_scan: unknown argument %s\n", qPrintable(args[i]));
            return 2;
        }
    }

    const QString appDir = BenchCatalogue::sampleAppDir();
    const QDir prints(QDir(appDir).filePath(QStringLiteral("prints")));
    if (printName.isEmpty()) {
        const QStringList designs =
            prints.entryList({QStringLiteral("design-*.jpg")}, QDir::Files, QDir::Name);
        if (!designs.isEmpty())
            printName = designs.first();
    }
    const QImage print(prints.filePath(printName));
    if (print.isNull()) {
        std::fprintf(stderr, "bench_scan: no print %s in %s (build the sample catalogue)\n",
                     qPrintable(printName), qPrintable(prints.path()));
        return 1;
    }

    QTemporaryDir temporary;
    const QString workDir = keepDir.isEmpty() ? temporary.path() : keepDir;
    QDir().mkpath(workDir);
    const QString video = QDir(workDir).filePath(QStringLiteral("handheld-scan.mp4"));
    const std::vector<QImage> film = HandheldCamera::film(print, seconds, seed);
    if (!writeVideo(film, video)) {
        std::fprintf(stderr, "bench_scan: cannot write %s\n", qPrintable(video));
        return 1;
    }

    // Taps at different moments of the looping film: a prime step through its length.
    const int loopMs = int(seconds * 1000);
    QStringList lines{QStringLiteral("wait-ready"), QStringLiteral("state panel_scan"),
                      QStringLiteral("wait 2500")};
    for (int i = 0; i < scans; ++i) {
        lines << QStringLiteral("wait %1").arg(100 + (i * 1733) % loopMs / 4)
              << QStringLiteral("scan") << QStringLiteral("scan-times");
    }
    lines << QStringLiteral("quit");
    const QString script = writeScript(workDir, QStringLiteral("scan-bench.script"), lines);

    std::printf("scan of a filmed print (%s, %.0f s looping, %d frames of 640 x 480, H.264), "
                "the app on %d processors, %d scans\n",
                qPrintable(printName), seconds, int(film.size()), cpus, scans);
    std::fflush(stdout);
    const AppRun run =
        runApp(corvellaBinary(),
               {QStringLiteral("--app-dir"), appDir, QStringLiteral("--no-update-check"),
                QStringLiteral("--camera-frames"), video, QStringLiteral("--script"), script,
                QStringLiteral("--storage-dir"), QDir(workDir).filePath(QStringLiteral("storage")),
                QStringLiteral("--documents-dir"), QDir(workDir).filePath(QStringLiteral("docs"))},
               cpus);
    if (run.exitCode != 0) {
        std::fprintf(stderr, "bench_scan: the app ended with %d\n%s\n", run.exitCode,
                     qPrintable(run.err.right(2000)));
        return 1;
    }

    static const QRegularExpression timesLine(
        QStringLiteral("^scan-times: frames (\\d+) detected (\\S+) ms shown (\\S+) ms drawn "
                       "(\\S+) ms$"));
    std::vector<double> detected, drawn, afterDetection, frames;
    int succeeded = 0, failed = 0;
    for (const QString &line : run.out.split(QLatin1Char('\n'))) {
        if (line == QLatin1String("scan: failed"))
            ++failed;
        const QRegularExpressionMatch m = timesLine.match(line);
        if (!m.hasMatch())
            continue;
        const double d = m.captured(2).toDouble();
        const double w = m.captured(4).toDouble();
        if (d < 0 || w < 0)
            continue;
        ++succeeded;
        frames.push_back(m.captured(1).toDouble());
        detected.push_back(d);
        drawn.push_back(w);
        afterDetection.push_back(w - d);
    }
    std::printf("scans: %d with tiles drawn, %d failed (of %d)\n", succeeded, failed, scans);
    printFigures("first frame to detection", detected);
    printFigures("first frame to result tiles drawn", drawn);
    printFigures("detection to result tiles drawn", afterDetection);
    if (!frames.empty())
        std::printf("  %-34s p50 %7.0f     p95 %7.0f\n", "frames looked at",
                    percentile(frames, 0.5), percentile(frames, 0.95));
    std::printf("app: %lld ms, processor time %lld ms, peak memory %.0f MB\n",
                static_cast<long long>(run.wallMs), static_cast<long long>(run.cpuMs),
                run.peakRssKb / 1024.0);
    return succeeded > 0 ? 0 : 1;
}
