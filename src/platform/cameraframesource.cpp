/*
 * Runs the device's default camera through a capture session into a video sink and hands its
 * frames to FrameSource. The constructor picks one of the camera's formats and connects the Qt
 * objects but starts nothing; start() and stop() then switch the camera and the active flag
 * together. Frames come from the sink through onFrame() to deliver(), as long as the source is
 * active. Without a camera _camera stays null, and after an error _broken stays set; either makes
 * isAvailable() false, so start() does nothing.
 */
#include "platform/cameraframesource.h"

#include "platform/logging.h"

#include <QCamera>
#include <QCameraDevice>
#include <QCameraFormat>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoSink>

#include <algorithm>
#include <tuple>

namespace {

// 0: the grey is the luminance plane; 1: a conversion from RGB; 2: a picture to decode.
int formatCost(QVideoFrameFormat::PixelFormat format)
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
    case QVideoFrameFormat::Format_Y8:
    case QVideoFrameFormat::Format_P010:
    case QVideoFrameFormat::Format_P016:
        return 0;
    case QVideoFrameFormat::Format_Jpeg:
    case QVideoFrameFormat::Format_Invalid:
        return 2;
    default:
        return 1;
    }
}

} // namespace

int CameraFrameSource::chooseMode(const QList<Mode> &modes, QSize size, int frameRate)
{
    if (modes.isEmpty())
        return -1;
    float best = 0;
    // The best rate lowers the bar for slow cameras: asked for 30, a camera that reaches 60 needs
    // 29.5, one whose modes end at 15 needs 15.
    for (const Mode &m : modes)
        best = std::max(best, m.maxFrameRate);
    // A little below the rate still counts (cameras report 29.97).
    const float needed = std::min(best, float(frameRate) - 0.5f);
    const qint64 wanted = qint64(size.width()) * size.height();
    // Smaller keys are better: size class (exact, larger, smaller), distance in area,
    // format cost.
    auto key = [&](const Mode &m) {
        // For 640 x 480, a mode of 800 x 600 covers the size at a distance of 480000 - 307200 =
        // 172800 and beats 1280 x 720 at 614400; 320 x 240 falls in class 2 and loses to both.
        const qint64 area = qint64(m.size.width()) * m.size.height();
        const bool exact = m.size == size;
        const bool covers = m.size.width() >= size.width() && m.size.height() >= size.height();
        const int sizeClass = exact ? 0 : (covers ? 1 : 2);
        const qint64 distance = covers ? area - wanted : wanted - area;
        // Tuples compare from the left, so the format decides just between modes equal in size
        // class and distance.
        return std::make_tuple(sizeClass, distance, formatCost(m.pixelFormat));
    };
    int chosen = -1;
    for (int i = 0; i < modes.size(); ++i) {
        const Mode &m = modes[i];
        if (m.maxFrameRate < needed || m.size.isEmpty())
            continue;
        // The strict comparison keeps the earlier of two equal modes.
        if (chosen < 0 || key(m) < key(modes[chosen]))
            chosen = i;
    }
    return chosen;
}

CameraFrameSource::CameraFrameSource(QObject *parent) : FrameSource(parent)
{
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull()) {
        qCInfo(lcPlatform) << "no camera on this device";
        return;
    }
    _name = device.description();
    const QList<QCameraFormat> formats = device.videoFormats();
    // Filled in the order of formats, so the chosen index serves both lists.
    QList<Mode> modes;
    for (const QCameraFormat &f : formats)
        modes.append({f.resolution(), f.maxFrameRate(), f.pixelFormat()});
    const int chosen = chooseMode(modes, QSize(CAPTURE_WIDTH, CAPTURE_HEIGHT), CAPTURE_FRAME_RATE);

    _camera = new QCamera(device, this);
    if (chosen >= 0) {
        _mode = modes[chosen];
        _camera->setCameraFormat(formats[chosen]);
    } else {
        // The camera lists no modes: take what it gives and learn the size from frames.
        _mode.size = QSize(CAPTURE_WIDTH, CAPTURE_HEIGHT);
    }
    _session = new QMediaCaptureSession(this);
    _sink = new QVideoSink(this);
    _session->setCamera(_camera);
    _session->setVideoSink(_sink);
    connect(_sink, &QVideoSink::videoFrameChanged, this, &CameraFrameSource::onFrame);
    connect(_camera, &QCamera::errorOccurred, this, &CameraFrameSource::onError);
    qCInfo(lcPlatform).noquote() << "camera" << _name << "in mode" << _mode.size
                                 << _mode.maxFrameRate << "fps, format" << _mode.pixelFormat;
}

CameraFrameSource::~CameraFrameSource()
{
    // The camera, session and sink are children and are deleted after this body, so capture ends
    // while all three still exist.
    if (_camera)
        _camera->stop();
}

QString CameraFrameSource::unavailableText() const
{
    if (!_camera)
        return tr(NO_CAMERA_TEXT.toUtf8().constData());
    return _broken ? tr(CAMERA_FAILED_TEXT.toUtf8().constData()) : QString();
}

void CameraFrameSource::start()
{
    if (!isAvailable() || isActive())
        return;
    // Set before the camera starts, because onFrame() drops what arrives while the source is
    // inactive.
    setActive(true);
    _camera->start();
}

void CameraFrameSource::stop()
{
    if (!_camera || !isActive())
        return;
    setActive(false);
    _camera->stop();
}

void CameraFrameSource::onFrame(const QVideoFrame &frame)
{
    if (!isActive() || !frame.isValid())
        return;
    // Updated before the delivery, so a slot of frameArrived() that asks frameSize() gets the size
    // of this frame.
    _mode.size = frame.size();
    deliver(frame);
}

void CameraFrameSource::onError()
{
    if (!_camera || _camera->error() == QCamera::NoError)
        return;
    qCWarning(lcPlatform).noquote() << "camera failed:" << _camera->errorString();
    // The state is settled before failed() goes out: its slots already find the source unavailable
    // and inactive.
    _broken = true;
    setActive(false);
    _camera->stop();
    emit failed(tr(CAMERA_FAILED_TEXT.toUtf8().constData()));
}
