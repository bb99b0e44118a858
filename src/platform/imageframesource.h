#pragma once

#include "platform/framesource.h"

#include <QList>
#include <QStringList>

class OneShotTimer;
class QMediaPlayer;
class QVideoSink;

// Pictures or a video file played as camera frames, looping, for demos and tests
// (corvella --camera-frames PATH). PATH is a folder (its pictures in name order, one
// per frame, as an image sequence), one picture, or a video file.
//
// Every picture is fitted into 640 x 480, aspect kept, centred on grey, and turned
// once into a YUV 4:2:0 frame as a camera would deliver it; the frames follow each other
// at 30 a second on the Clock, so tests that move time by hand get them in step. A
// video plays through Qt Multimedia and hands on its frames as they are decoded
// (fitted the same way when not 640 x 480), from the start again at its end.
//
// Pictures are decoded at the first start(); a source whose pictures all fail to decode
// or whose video cannot be played announces failed() and delivers nothing.
class ImageFrameSource : public FrameSource
{
    Q_OBJECT
public:
    enum class Kind { Nothing, Pictures, Video };

    // A folder with more pictures plays its first MAX_PICTURES.
    static constexpr int MAX_PICTURES = 300;

    explicit ImageFrameSource(const QString &path, QObject *parent = nullptr);
    ~ImageFrameSource() override;

    bool isAvailable() const override { return _kind != Kind::Nothing && _error.isEmpty(); }
    QString unavailableText() const override { return _error; }
    QSize frameSize() const override { return QSize(CAPTURE_WIDTH, CAPTURE_HEIGHT); }
    void start() override;
    void stop() override;

    Kind kind() const { return _kind; }
    QString path() const { return _path; }
    QStringList pictureFiles() const { return _files; }

    // The camera frame of a picture: fitted into 640 x 480 (aspect kept, centred on
    // BACKDROP_GREY), as 8-bit YUV 4:2:0 in video range (BT.601).
    static QVideoFrame frameOf(const QImage &picture);
    // The picture as that frame shows it, in colour.
    static QImage fittedPicture(const QImage &picture);

    static bool isVideoFile(const QString &path);

private:
    void decodePictures();
    void scheduleNext();
    void deliverNext();
    void onVideoFrame(const QVideoFrame &frame);
    void fail(const QString &error);

    QString _path;
    Kind _kind = Kind::Nothing;
    QStringList _files;
    QString _error;

    QList<QVideoFrame> _frames;
    bool _decoded = false;
    int _next = 0;
    qint64 _startedAt = 0;
    qint64 _ticks = 0;
    OneShotTimer *_timer = nullptr;

    QMediaPlayer *_player = nullptr;
    QVideoSink *_sink = nullptr;
};
