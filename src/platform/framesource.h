#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QVideoFrame>

// A source of camera frames: the device's camera (CameraFrameSource), or pictures and
// videos played as if a camera delivered them (ImageFrameSource) for demos and tests.
//
// start() asks for frames; each arrives on the UI thread with frameArrived() and stays
// latestFrame() until the next one. stop() ends the delivery; the last frame is kept.
// A source that cannot deliver at all (no camera, nothing readable at the path) says so
// from construction on: isAvailable() is false, unavailableText() is one line for the
// user, and start() does nothing. A failure after a start is announced with failed().
//
// Frames are handed on as the camera made them, usually YUV. grayFrame() takes the
// grey of a frame straight from its luminance plane, with no colour conversion, at the
// size the recognition works on.
class FrameSource : public QObject
{
    Q_OBJECT
public:
    // What every source is asked for: 640 x 480 at 30 frames a second.
    static constexpr int CAPTURE_WIDTH = 640;
    static constexpr int CAPTURE_HEIGHT = 480;
    static constexpr int CAPTURE_FRAME_RATE = 30;
    // The grey a frame is centred on when its shape differs from the size asked for.
    static constexpr int BACKDROP_GREY = 128;

    explicit FrameSource(QObject *parent = nullptr);

    virtual bool isAvailable() const = 0;
    virtual QString unavailableText() const = 0;
    // The size frames arrive in: the capture size once a camera mode is chosen.
    virtual QSize frameSize() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;

    bool isActive() const { return _active; }
    QVideoFrame latestFrame() const { return _latest; }
    // Frames delivered since construction.
    quint64 frameCount() const { return _count; }

    // The grey of frame fitted into size: aspect kept, centred on BACKDROP_GREY. YUV
    // frames give their Y plane (video-range levels stretched to 0..255), halved by
    // averaging 2 x 2 blocks when the frame is twice the size; other formats are
    // converted. Null for an invalid frame or size.
    static QImage grayFrame(const QVideoFrame &frame, QSize size);
    // The grey of frame at its own size.
    static QImage luminance(const QVideoFrame &frame);

    // The source of this run: ImageFrameSource playing replayPath when one is given,
    // else the device's camera.
    static FrameSource *create(const QString &replayPath, QObject *parent = nullptr);

signals:
    void frameArrived(const QVideoFrame &frame);
    void failed(const QString &error);

protected:
    void deliver(const QVideoFrame &frame);
    void setActive(bool active) { _active = active; }

private:
    QVideoFrame _latest;
    quint64 _count = 0;
    bool _active = false;
};
