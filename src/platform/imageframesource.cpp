/*
 * Plays a folder of pictures, a single picture or a video file as looping camera frames. The
 * constructor settles the kind or an error, while full decoding and the media player wait for
 * start(). Pictures become _frames once, and deliverNext() then hands out one per timer shot, with
 * scheduleNext() timing the shots from _startedAt. Video frames come from the sink through
 * onVideoFrame() instead. Both routes test isActive(), so a frame that turns up after stop() goes
 * nowhere. Once fail() has stored an error, isAvailable() is false and start() does nothing more.
 */
#include "platform/imageframesource.h"

#include "platform/clock.h"
#include "platform/logging.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QMediaPlayer>
#include <QPainter>
#include <QUrl>
#include <QVideoSink>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cmath>

namespace {

// Entries are lower case and without the dot, because isVideoFile() lowers the suffix before it
// compares: "CLIP.MP4" matches "mp4".
const QStringList VIDEO_SUFFIXES = {
    QStringLiteral("mp4"), QStringLiteral("m4v"), QStringLiteral("mov"),
    QStringLiteral("avi"), QStringLiteral("mkv"), QStringLiteral("webm"),
    QStringLiteral("ogv"), QStringLiteral("mpg"), QStringLiteral("mpeg")};

// Video suffixes are ruled out before any file is opened. canRead() does not decode the whole
// picture, so a damaged file can pass here and still fail in decode().
bool isPictureFile(const QString &path)
{
    if (ImageFrameSource::isVideoFile(path))
        return false;
    QImageReader reader(path);
    return reader.canRead();
}

QImage decode(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // Pictures larger than the frame are decoded near frame size: the fit only shrinks.
    const QSize size = reader.size();
    // A format that cannot tell its size before decoding is read in full. Otherwise 4000 x 3000
    // has the target 640 x 480 and is decoded at 1280 x 960, which leaves detail for the smooth
    // fit afterwards; 1000 x 750 is less than twice the target and stays as it is.
    if (size.isValid()) {
        QSize target = size;
        target.scale(FrameSource::CAPTURE_WIDTH, FrameSource::CAPTURE_HEIGHT, Qt::KeepAspectRatio);
        if (target.width() * 2 <= size.width())
            reader.setScaledSize(target * 2);
    }
    QImage image;
    // A failed read gives a null image, which frameOf() turns into an invalid frame and
    // decodePictures() leaves out.
    if (!reader.read(&image)) {
        qCWarning(lcPlatform).noquote()
            << "camera frames: cannot read" << path << ":" << reader.errorString();
        return {};
    }
    return image;
}

inline uchar clampByte(double v)
{
    // The clamp comes before the narrowing cast: 256 cast straight to uchar would wrap to 0.
    return uchar(std::clamp(int(std::lround(v)), 0, 255));
}

} // namespace

ImageFrameSource::ImageFrameSource(const QString &path, QObject *parent)
    : FrameSource(parent), _path(path)
{
    const QFileInfo info(path);
    if (info.isDir()) {
        const QDir dir(path);
        // The names sort as text, so "10.png" plays before "2.png"; numbered sequences need
        // leading zeros.
        const QStringList names = dir.entryList(QDir::Files | QDir::Readable, QDir::Name);
        for (const QString &name : names) {
            const QString file = dir.filePath(name);
            if (isPictureFile(file))
                _files.append(file);
        }
        if (_files.isEmpty()) {
            //: Shown on the scan screen; %1 is a folder
            _error = tr("There are no pictures to play as camera frames in %1.")
                         .arg(QDir::toNativeSeparators(path));
            return;
        }
        if (_files.size() > MAX_PICTURES) {
            qCWarning(lcPlatform) << "camera frames: playing the first" << MAX_PICTURES << "of"
                                  << _files.size() << "pictures in" << path;
            _files = _files.mid(0, MAX_PICTURES);
        }
        _kind = Kind::Pictures;
    } else if (info.isFile() && isVideoFile(path)) {
        _kind = Kind::Video;
    } else if (info.isFile() && isPictureFile(path)) {
        _files = {path};
        _kind = Kind::Pictures;
    } else {
        _error =
            info.exists()
                ? tr("%1 is neither a picture nor a video.").arg(QDir::toNativeSeparators(path))
                : tr("There is nothing to play as camera frames at %1.")
                      .arg(QDir::toNativeSeparators(path));
    }
}

ImageFrameSource::~ImageFrameSource()
{
    // The player is a child object, deleted only in the QObject destructor after this class's
    // members are gone, so playback ends here first.
    if (_player)
        _player->stop();
}

bool ImageFrameSource::isVideoFile(const QString &path)
{
    return VIDEO_SUFFIXES.contains(QFileInfo(path).suffix().toLower());
}

void ImageFrameSource::start()
{
    if (!isAvailable() || isActive())
        return;
    // Set before anything can fail: the stop() inside fail() returns early on an inactive source
    // and would leave this one marked active.
    setActive(true);
    if (_kind == Kind::Video) {
        // Built at the first start and kept. stop() merely pauses it, so a later start goes on
        // from the same position.
        if (!_player) {
            _player = new QMediaPlayer(this);
            _sink = new QVideoSink(this);
            _player->setVideoSink(_sink);
            _player->setLoops(QMediaPlayer::Infinite);
            // The sink reports on the decoder's thread; frames are handed on here.
            connect(_sink, &QVideoSink::videoFrameChanged, this, &ImageFrameSource::onVideoFrame,
                    Qt::QueuedConnection);
            // Connected before setSource(), so that an error raised while the file is opened is
            // heard too.
            connect(_player, &QMediaPlayer::errorOccurred, this,
                    [this](QMediaPlayer::Error, const QString &text) {
                        //: %1 is a video file, %2 the reason the media system gives
                        fail(tr("The video %1 cannot be played: %2")
                                 .arg(QDir::toNativeSeparators(_path), text));
                    });
            _player->setSource(QUrl::fromLocalFile(QFileInfo(_path).absoluteFilePath()));
        }
        _player->play();
        return;
    }
    decodePictures();
    if (_frames.isEmpty()) {
        fail(tr("None of the pictures at %1 can be read.").arg(QDir::toNativeSeparators(_path)));
        return;
    }
    if (!_timer) {
        _timer = new OneShotTimer(this);
        connect(_timer, &OneShotTimer::timeout, this, &ImageFrameSource::deliverNext);
    }
    // The time base starts anew but _next does not, so a restarted source continues with the
    // picture after the last one delivered.
    _startedAt = Clock::now();
    _ticks = 0;
    // The first frame comes at once, as a camera's would on a running stream.
    deliverNext();
}

void ImageFrameSource::stop()
{
    if (!isActive())
        return;
    setActive(false);
    if (_timer)
        _timer->stop();
    if (_player)
        _player->pause();
}

// Blocks the caller until all pictures are converted. Unreadable ones are dropped, so _frames can
// be shorter than _files. _decoded is set up front, so a second call never repeats the work, even
// when nothing could be read.
void ImageFrameSource::decodePictures()
{
    if (_decoded)
        return;
    _decoded = true;
    // Decoded and converted on every core; the frames keep file order.
    const QList<QVideoFrame> frames = QtConcurrent::blockingMapped(
        _files, [](const QString &file) { return frameOf(decode(file)); });
    for (const QVideoFrame &f : frames) {
        if (f.isValid())
            _frames.append(f);
    }
}

// Each due time is reckoned from the start, not from the previous shot, so rounding and late
// timers do not add up. At 30 a second the ticks fall at 33, 67 and 100 ms. A due time already
// past gives a delay of 0, so late frames catch up rather than being skipped.
void ImageFrameSource::scheduleNext()
{
    ++_ticks;
    const qint64 due = _startedAt + (_ticks * 1000 + CAPTURE_FRAME_RATE / 2) / CAPTURE_FRAME_RATE;
    _timer->start(int(std::max<qint64>(0, due - Clock::now())));
}

void ImageFrameSource::deliverNext()
{
    if (!isActive() || _frames.isEmpty())
        return;
    const QVideoFrame frame = _frames[_next];
    _next = (_next + 1) % int(_frames.size());
    // Booked before deliver(), so that a stop() called while the frame is being handled also stops
    // this shot.
    scheduleNext();
    deliver(frame);
}

void ImageFrameSource::onVideoFrame(const QVideoFrame &frame)
{
    if (!isActive() || !frame.isValid())
        return;
    // A frame of the right size is passed on in the pixel format the decoder gave it; others go
    // through an image and are fitted and converted by frameOf().
    if (frame.size() == frameSize()) {
        deliver(frame);
        return;
    }
    deliver(frameOf(frame.toImage()));
}

void ImageFrameSource::fail(const QString &error)
{
    // The first error is the one kept. It is stored before stop() and the signal, so whoever
    // handles failed() already finds the source unavailable.
    if (!_error.isEmpty())
        return;
    qCWarning(lcPlatform).noquote() << "camera frames:" << error;
    _error = error;
    stop();
    emit failed(error);
}

QImage ImageFrameSource::fittedPicture(const QImage &picture)
{
    // frameOf() reads these rows as QRgb, which relies on a 32-bit format.
    QImage out(CAPTURE_WIDTH, CAPTURE_HEIGHT, QImage::Format_RGB32);
    out.fill(QColor(BACKDROP_GREY, BACKDROP_GREY, BACKDROP_GREY));
    if (picture.isNull())
        return out;
    // Small pictures are enlarged as well: 100 x 100 becomes 480 x 480 at x = 80, and 1000 x 500
    // becomes 640 x 320 at y = 80.
    const QSize size = picture.size().scaled(out.size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((out.width() - size.width()) / 2, (out.height() - size.height()) / 2),
                       size);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture);
    return out;
}

QVideoFrame ImageFrameSource::frameOf(const QImage &picture)
{
    if (picture.isNull())
        return {};
    const QImage rgb = fittedPicture(picture);
    QVideoFrameFormat format(rgb.size(), QVideoFrameFormat::Format_YUV420P);
    format.setColorSpace(QVideoFrameFormat::ColorSpace_BT601);
    format.setColorRange(QVideoFrameFormat::ColorRange_Video);
    QVideoFrame frame(format);
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    uchar *yPlane = frame.bits(0);
    uchar *uPlane = frame.bits(1);
    uchar *vPlane = frame.bits(2);
    // Rows may be padded, so they are addressed by stride and not by width.
    const int yStride = frame.bytesPerLine(0);
    const int uStride = frame.bytesPerLine(1);
    const int vStride = frame.bytesPerLine(2);
    const int w = rgb.width();
    const int h = rgb.height();
    for (int y = 0; y < h; ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        uchar *yRow = yPlane + qsizetype(y) * yStride;
        for (int x = 0; x < w; ++x) {
            const QRgb p = row[x];
            // The three weights add up to 219, so black gives 16 and white gives 235, the ends of
            // the video range.
            yRow[x] = clampByte(16 + (65.481 * qRed(p) + 128.553 * qGreen(p) + 24.966 * qBlue(p)) /
                                         255.0);
        }
    }
    // Chroma of each 2 x 2 block from its mean colour.
    for (int y = 0; y < h / 2; ++y) {
        const QRgb *r0 = reinterpret_cast<const QRgb *>(rgb.constScanLine(2 * y));
        const QRgb *r1 = reinterpret_cast<const QRgb *>(rgb.constScanLine(2 * y + 1));
        uchar *uRow = uPlane + qsizetype(y) * uStride;
        uchar *vRow = vPlane + qsizetype(y) * vStride;
        for (int x = 0; x < w / 2; ++x) {
            const QRgb a = r0[2 * x], b = r0[2 * x + 1], c = r1[2 * x], d = r1[2 * x + 1];
            const double r = (qRed(a) + qRed(b) + qRed(c) + qRed(d)) / 4.0;
            const double g = (qGreen(a) + qGreen(b) + qGreen(c) + qGreen(d)) / 4.0;
            const double bl = (qBlue(a) + qBlue(b) + qBlue(c) + qBlue(d)) / 4.0;
            // In both chroma formulas the weights sum to zero, so any grey gives 128; pure blue
            // gives U = 240 and pure red V = 240.
            uRow[x] = clampByte(128 + (-37.797 * r - 74.203 * g + 112.0 * bl) / 255.0);
            vRow[x] = clampByte(128 + (112.0 * r - 93.786 * g - 18.214 * bl) / 255.0);
        }
    }
    // The write mapping has to end before the frame is handed on for others to map.
    frame.unmap();
    return frame;
}
