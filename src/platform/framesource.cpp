/*
 * Turns video frames into 8-bit grey pictures and keeps the latest frame for the sources built on
 * it. grayFrame() maps a frame, has lumaPlaneOf() find where its brightness bytes lie, and copies
 * or halves that plane; a frame that cannot be mapped or has no such plane is converted through
 * QImage instead. deliver() is the path by which a subclass passes a frame on, and create()
 * chooses the subclass.
 */
#include "platform/framesource.h"

#include "platform/cameraframesource.h"
#include "platform/imageframesource.h"

#include <QPainter>

#include <algorithm>
#include <array>

namespace {

// Where the luminance of a mapped frame lies: every step bytes from offset in each row
// of plane 0.
struct LumaPlane
{
    const uchar *bits = nullptr;
    int stride = 0;
    // The defaults fit a planar format, with one brightness byte per pixel from the row's start.
    int step = 1;
    int offset = 0;
    bool videoRange = false;
};

bool isYuv(QVideoFrameFormat::PixelFormat format)
{
    switch (format) {
    case QVideoFrameFormat::Format_YUV420P:
    case QVideoFrameFormat::Format_YUV422P:
    case QVideoFrameFormat::Format_YV12:
    case QVideoFrameFormat::Format_NV12:
    case QVideoFrameFormat::Format_NV21:
    case QVideoFrameFormat::Format_IMC1:
    case QVideoFrameFormat::Format_IMC2:
    case QVideoFrameFormat::Format_IMC3:
    case QVideoFrameFormat::Format_IMC4:
    case QVideoFrameFormat::Format_YUYV:
    case QVideoFrameFormat::Format_UYVY:
    case QVideoFrameFormat::Format_P010:
    case QVideoFrameFormat::Format_P016:
        return true;
    default:
        return false;
    }
}

// Only for a mapped frame; false for formats whose grey has to be converted.
bool lumaPlaneOf(const QVideoFrame &mapped, LumaPlane &plane)
{
    const QVideoFrameFormat::PixelFormat format = mapped.pixelFormat();
    plane.bits = mapped.bits(0);
    plane.stride = mapped.bytesPerLine(0);
    if (!plane.bits || plane.stride <= 0)
        return false;
    switch (format) {
    case QVideoFrameFormat::Format_YUYV:
        // The bytes run Y U Y V, so pixel 3 is read from byte 6; in UYVY the same pixel is at byte
        // 7.
        plane.step = 2;
        break;
    case QVideoFrameFormat::Format_UYVY:
        plane.step = 2;
        plane.offset = 1;
        break;
    case QVideoFrameFormat::Format_P010:
    case QVideoFrameFormat::Format_P016:
    case QVideoFrameFormat::Format_Y16:
        // Little-endian 16-bit samples: the high byte is the 8-bit value.
        plane.step = 2;
        plane.offset = 1;
        break;
    case QVideoFrameFormat::Format_Y8:
        break;
    default:
        if (!isYuv(format))
            return false;
        break;
    }
    // Camera YUV is video range (16..235) unless it says otherwise; grey formats are full.
    plane.videoRange =
        isYuv(format) && mapped.surfaceFormat().colorRange() != QVideoFrameFormat::ColorRange_Full;
    return true;
}

const std::array<uchar, 256> &stretchTable()
{
    static const std::array<uchar, 256> table = [] {
        // Level 16 becomes 0, 126 becomes 110 * 255 / 219 = 128 and 235 becomes 255. Levels
        // outside 16..235 are clamped, as they would otherwise wrap around in a uchar.
        std::array<uchar, 256> t{};
        for (int v = 0; v < 256; ++v)
            t[size_t(v)] = uchar(std::clamp((v - 16) * 255 / 219, 0, 255));
        return t;
    }();
    return table;
}

std::array<uchar, 256> identityTable()
{
    std::array<uchar, 256> t{};
    for (int v = 0; v < 256; ++v)
        t[size_t(v)] = uchar(v);
    return t;
}

QImage copyPlane(const LumaPlane &plane, QSize size)
{
    static const std::array<uchar, 256> identity = identityTable();
    const std::array<uchar, 256> &lut = plane.videoRange ? stretchTable() : identity;
    QImage out(size, QImage::Format_Grayscale8);
    for (int y = 0; y < size.height(); ++y) {
        // Rows are found by the stride, which may be longer than the pixels in it; the product is
        // taken in qsizetype.
        const uchar *src = plane.bits + qsizetype(y) * plane.stride + plane.offset;
        uchar *dst = out.scanLine(y);
        for (int x = 0; x < size.width(); ++x)
            dst[x] = lut[src[x * plane.step]];
    }
    return out;
}

// The plane averaged over 2 x 2 blocks into size (half the frame's).
QImage halvePlane(const LumaPlane &plane, QSize size)
{
    static const std::array<uchar, 256> identity = identityTable();
    const std::array<uchar, 256> &lut = plane.videoRange ? stretchTable() : identity;
    QImage out(size, QImage::Format_Grayscale8);
    const int step = plane.step;
    for (int y = 0; y < size.height(); ++y) {
        // Reads rows 2y and 2y + 1, so the frame must have at least twice the rows and columns of
        // size; grayFrame() checks this before the call.
        const uchar *r0 = plane.bits + qsizetype(2 * y) * plane.stride + plane.offset;
        const uchar *r1 = r0 + plane.stride;
        uchar *dst = out.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            const int i = 2 * x * step;
            // The added 2 rounds to nearest: 10, 11, 11 and 11 sum to 43 and give 45 >> 2 = 11,
            // where 43 >> 2 would give 10. The average is at most 255, so it stays inside the
            // table.
            dst[x] = lut[(r0[i] + r0[i + step] + r1[i] + r1[i + step] + 2) >> 2];
        }
    }
    return out;
}

QImage fitted(const QImage &gray, QSize size)
{
    if (gray.size() == size)
        return gray;
    const QImage scaled = gray.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage out(size, QImage::Format_Grayscale8);
    out.fill(FrameSource::BACKDROP_GREY);
    // A 1280 x 720 frame fitted into 640 x 480 is scaled to 640 x 360, which leaves left = 0 and
    // top = 60, a grey band above and below.
    const int left = (size.width() - scaled.width()) / 2;
    const int top = (size.height() - scaled.height()) / 2;
    // Copied row by row, because QImage pads its rows and the two pictures can differ in width.
    for (int y = 0; y < scaled.height(); ++y)
        std::copy_n(scaled.constScanLine(y), scaled.width(), out.scanLine(top + y) + left);
    return out;
}

} // namespace

FrameSource::FrameSource(QObject *parent) : QObject(parent)
{}

void FrameSource::deliver(const QVideoFrame &frame)
{
    if (!frame.isValid())
        return;
    // Stored and counted before the signal, so slots find this frame in latestFrame() and
    // frameCount().
    _latest = frame;
    ++_count;
    emit frameArrived(frame);
}

QImage FrameSource::luminance(const QVideoFrame &frame)
{
    if (!frame.isValid())
        return {};
    // With the frame's own size as the target, fitted() has nothing to scale or pad.
    return grayFrame(frame, frame.size());
}

QImage FrameSource::grayFrame(const QVideoFrame &frame, QSize size)
{
    if (!frame.isValid() || size.isEmpty() || frame.size().isEmpty())
        return {};
    // map() is not const, so it is called on a copy of the handle, which shares the frame's data.
    QVideoFrame mapped = frame;
    if (mapped.map(QVideoFrame::ReadOnly)) {
        LumaPlane plane;
        if (lumaPlaneOf(mapped, plane)) {
            // A 1280 x 960 frame asked for at 640 x 480 is halved directly; other sizes are copied
            // whole and then fitted.
            QImage gray = mapped.size() == size * 2 ? halvePlane(plane, size)
                                                    : fitted(copyPlane(plane, mapped.size()), size);
            // The grey picture holds its own pixels by now and outlives the mapping.
            mapped.unmap();
            return gray;
        }
        mapped.unmap();
    }
    const QImage image = frame.toImage();
    if (image.isNull())
        return {};
    return fitted(image.convertToFormat(QImage::Format_Grayscale8), size);
}

FrameSource *FrameSource::create(const QString &replayPath, QObject *parent)
{
    if (!replayPath.isEmpty())
        return new ImageFrameSource(replayPath, parent);
    return new CameraFrameSource(parent);
}
