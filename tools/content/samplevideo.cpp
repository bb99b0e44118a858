#include "samplevideo.h"

#include "playgroundmodel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <algorithm>
#ifdef Q_OS_LINUX
#include <sched.h>
#endif

bool SampleVideo::write(const QString &file, const PlaygroundModel &model, const SceneView &view,
                        Result *result, QString *error)
{
    // One wide panorama, through which a window travels: the camera pans, and a slow
    // push-in makes it feel hand-held rather than scanned.
    const int panoramaWidth = WIDTH * 2;
    SceneView wide = view;
    wide.zoom = view.zoom / 2;
    wide.grain = false;
    const QImage panorama = SceneRenderer::render(model, wide, QSize(panoramaWidth, HEIGHT))
                                .convertToFormat(QImage::Format_RGB888);
    const cv::Mat rgb(panorama.height(), panorama.width(), CV_8UC3,
                      const_cast<uchar *>(panorama.constBits()), size_t(panorama.bytesPerLine()));
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    // A touch of softness, as a moving camera gives; it also halves the encoder's work.
    cv::GaussianBlur(bgr, bgr, cv::Size(0, 0), 0.8);

    // The writer picks its container from the name; write beside the target and move
    // it into place so that a failed run leaves no half-written video behind.
    const QString partial = file + QStringLiteral(".part.mp4");
    QFile::remove(partial);
#ifdef Q_OS_LINUX
    // The encoder sizes its own thread pool from the processors the opening thread may
    // run on. The sample already runs one job per core, so each encoder gets one thread
    // (and the same output on every machine): open while bound to the current processor.
    cpu_set_t allowed, one;
    const bool bound = sched_getaffinity(0, sizeof allowed, &allowed) == 0;
    if (bound) {
        CPU_ZERO(&one);
        CPU_SET(std::max(0, sched_getcpu()), &one);
        sched_setaffinity(0, sizeof one, &one);
    }
#endif
    cv::VideoWriter writer(QFile::encodeName(partial).toStdString(),
                           cv::VideoWriter::fourcc('a', 'v', 'c', '1'), FPS,
                           cv::Size(WIDTH, HEIGHT));
#ifdef Q_OS_LINUX
    if (bound)
        sched_setaffinity(0, sizeof allowed, &allowed);
#endif
    if (!writer.isOpened()) {
        *error = QStringLiteral("cannot open an H.264 video writer for %1").arg(file);
        return false;
    }
    const int frames = FPS * SECONDS;
    cv::Mat frame;
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / (frames - 1);
        const double eased = t * t * (3 - 2 * t);
        const double crop = 1.0 - 0.08 * t;
        const int w = int(WIDTH * crop), h = int(HEIGHT * crop);
        const int x = int((panoramaWidth - WIDTH) * eased + (WIDTH - w) / 2.0);
        const int y = (HEIGHT - h) / 2;
        cv::resize(bgr(cv::Rect(x, y, w, h)), frame, cv::Size(WIDTH, HEIGHT), 0, 0, cv::INTER_AREA);
        writer.write(frame);
    }
    writer.release();
    QFile::remove(file);
    if (!QFileInfo(partial).size() || !QFile::rename(partial, file)) {
        QFile::remove(partial);
        *error = QStringLiteral("the video writer produced nothing for %1").arg(file);
        return false;
    }

    const QImage middle = panorama.copy((panoramaWidth - WIDTH) / 2, 0, WIDTH, HEIGHT)
                              .convertToFormat(QImage::Format_RGB32);
    result->thumbnail = middle.copy((WIDTH - HEIGHT) / 2, 0, HEIGHT, HEIGHT);
    result->wide = middle.scaled(294, 164, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return true;
}
