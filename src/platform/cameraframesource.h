#pragma once

#include "platform/framesource.h"

#include <QList>
#include <QVideoFrameFormat>

class QCamera;
class QMediaCaptureSession;
class QVideoSink;

// The device's default camera as a FrameSource: a QCamera in a capture session whose
// QVideoSink hands over every frame as the camera made it (usually YUV, so the grey the
// recognition needs is read from the luminance plane without a conversion).
//
// The capture mode is chosen once, at construction, from the modes the camera offers
// (chooseMode): 30 frames a second first, then the size nearest 640 x 480. A device
// without a camera gives a source that is not available; one whose camera fails after
// starting announces failed() and stops.
class CameraFrameSource : public FrameSource
{
    Q_OBJECT
public:
    struct Mode
    {
        QSize size;
        float maxFrameRate = 0;
        QVideoFrameFormat::PixelFormat pixelFormat = QVideoFrameFormat::Format_Invalid;
    };

    // The English texts; unavailableText() and failed() give them translated.
    static inline const QString NO_CAMERA_TEXT = QStringLiteral(QT_TRANSLATE_NOOP(
        "CameraFrameSource", "No camera was found on this device, so pictures cannot be scanned."));
    static inline const QString CAMERA_FAILED_TEXT =
        QStringLiteral(QT_TRANSLATE_NOOP("CameraFrameSource", "The camera could not be started."));

    explicit CameraFrameSource(QObject *parent = nullptr);
    ~CameraFrameSource() override;

    bool isAvailable() const override { return _camera != nullptr && !_broken; }
    QString unavailableText() const override;
    QSize frameSize() const override { return _mode.size; }
    void start() override;
    void stop() override;

    QString cameraName() const { return _name; }
    Mode mode() const { return _mode; }

    // The index of the mode to use, or -1 for none: among those reaching frameRate,
    // else those with the highest rate, the one nearest size (the smallest at least as
    // large, else the largest), formats with a luminance plane before others.
    static int chooseMode(const QList<Mode> &modes, QSize size, int frameRate);

private:
    void onFrame(const QVideoFrame &frame);
    void onError();

    QCamera *_camera = nullptr;
    QMediaCaptureSession *_session = nullptr;
    QVideoSink *_sink = nullptr;
    Mode _mode;
    QString _name;
    bool _broken = false;
};
