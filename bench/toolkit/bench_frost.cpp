// Frosting a 1024x768 and a 2048x1536 picture with GlassFroster (copy in, 32-pixel box
// blur, whitening, copy to the shared cache) against an OpenCV baseline in the same run:
// cv::blur with a 32x32 box, then the same colour transform and screen blend written
// with cv::Mat arithmetic. Both on one thread, taking turns run by run; medians of
// several runs and their ratio.

#include "core/constants.h"
#include "platform/percentile.h"
#include "toolkit/frostfilter.h"
#include "toolkit/glassfroster.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <sched.h>
#include <vector>

namespace {

constexpr int kRuns = 41;

// A busy opaque picture: gradients, shapes and fine noise, so no shortcut pays off.
QImage picture(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(70, 130, 200));
    sky.setColorAt(1, QColor(40, 160, 60));
    painter.fillRect(image.rect(), sky);
    QRandomGenerator random(3);
    for (int i = 0; i < 400; ++i) {
        painter.setBrush(QColor::fromRgb(random.generate() | 0xFF000000));
        painter.setPen(Qt::NoPen);
        const int w = random.bounded(10, size.width() / 6);
        painter.drawEllipse(random.bounded(size.width()), random.bounded(size.height()), w, w / 2);
    }
    painter.end();
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] ^= random.generate() & 0x000F0F0F;
    }
    return image;
}

// Medians of several timed runs of each job, the jobs taking turns run by run, so that a
// change in the machine's load while measuring weighs on all of them alike.
template <size_t N>
std::array<double, N> interleavedMedians(std::array<std::function<void()>, N> jobs)
{
    std::array<std::vector<double>, N> times;
    for (auto &job : jobs)
        job(); // warm up: buffers, caches
    for (int i = 0; i < kRuns; ++i) {
        for (size_t j = 0; j < N; ++j) {
            const auto start = std::chrono::steady_clock::now();
            jobs[j]();
            const auto end = std::chrono::steady_clock::now();
            times[j].push_back(std::chrono::duration<double, std::milli>(end - start).count());
        }
    }
    std::array<double, N> medians;
    for (size_t j = 0; j < N; ++j)
        medians[j] = percentile(times[j], 0.5);
    return medians;
}

// The baseline: box blur, then white at 3/4 of the alpha over each pixel (the screen
// blend of the transformed copy), in premultiplied 8-bit channels.
void baselineFrost(const cv::Mat &source, cv::Mat &out, cv::Mat &blurred, cv::Mat &alpha,
                   cv::Mat &white, cv::Mat &keep, cv::Mat &white4, cv::Mat &keep4, cv::Mat &kept)
{
    cv::blur(source, blurred, cv::Size(32, 32), cv::Point(-1, -1), cv::BORDER_REPLICATE);
    cv::extractChannel(blurred, alpha, 3);
    alpha.convertTo(white, CV_8U, 0.75);
    cv::subtract(cv::Scalar::all(255), white, keep);
    cv::merge(std::vector<cv::Mat>{white, white, white, white}, white4);
    cv::merge(std::vector<cv::Mat>{keep, keep, keep, keep}, keep4);
    cv::multiply(blurred, keep4, kept, 1.0 / 255);
    cv::add(kept, white4, out);
}

struct Result
{
    double ours = 0;
    double ratio = 0;
};

Result run(QSize size)
{
    const QImage source = picture(size);
    const QString id = QStringLiteral("bench-%1").arg(size.width());

    GlassFroster layer;
    QImage filterOnly = source.copy();
    const cv::Mat wrapped(size.height(), size.width(), CV_8UC4,
                          const_cast<uchar *>(source.constBits()), size_t(source.bytesPerLine()));
    cv::Mat out, blurred, alpha, white, keep, white4, keep4, kept;
    const auto [ours, filter, baseline] = interleavedMedians<3>({
        [&] { layer.frost(source, id, 1, false); },
        [&] {
            std::memcpy(filterOnly.bits(), source.constBits(), size_t(source.sizeInBytes()));
            FrostFilter::frost(filterOnly, filterOnly.rect());
        },
        [&] { baselineFrost(wrapped, out, blurred, alpha, white, keep, white4, keep4, kept); },
    });

    // Both compute the same picture (rounding aside).
    int worst = 0;
    const QImage &mine = layer.bitmap();
    for (int y = 0; y < size.height(); ++y) {
        const uchar *a = mine.constScanLine(y);
        const uchar *b = out.ptr<uchar>(y);
        for (int i = 0; i < size.width() * 4; ++i)
            worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    }

    std::printf("frost %dx%d: GlassFroster::frost %.2f ms (filter alone %.2f ms), "
                "OpenCV baseline %.2f ms, ratio %.2f, largest channel difference %d\n",
                size.width(), size.height(), ours, filter, baseline, ours / baseline, worst);
    return {ours, ours / baseline};
}

// Keeps the whole run on the core it started on: "one core" in the goal, and no
// migration between cores in the middle of a measurement.
bool pinToOneCore()
{
    const int cpu = sched_getcpu();
    if (cpu < 0)
        return false;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return sched_setaffinity(0, sizeof set, &set) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    cv::setNumThreads(1);
    Constants::resetScreenSize();
    const bool pinned = pinToOneCore();
    std::printf("one thread%s; OpenCV %s, optimised code %s; median of %d runs\n",
                pinned ? " on one core" : "", CV_VERSION, cv::useOptimized() ? "on" : "off", kRuns);
    const Result small = run(QSize(1024, 768));
    const Result large = run(QSize(2048, 1536));
    const bool met = small.ours < 4 && small.ratio <= 1 && large.ratio <= 1;
    std::printf("goal: ratio at most 1.0, and under 4 ms at 1024x768: %s\n",
                met ? "met" : "MISSED");
    return 0;
}
