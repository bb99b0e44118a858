#pragma once

#include "platform/displayobject.h"

#include <QRectF>
#include <QString>

class DocumentPane;
class VideoPane;

// The part of the media overlay that plays a video or shows a document inside the
// application, each in its own viewport of the screen: a video in a 16:9 area of 960 by
// 540 on the 1024 by 768 design screen, centred; a document in the screen less 20 at the
// sides, 60 at the top and 30 at the bottom. Both follow the screen's real size.
//
// One medium at a time: showing another closes the first. close() stops a video and
// frees its player, and releases a document and its render thread. shown() follows once
// the medium is on screen (a video playing with its first frame, a document's first page);
// failed() a file that cannot be played or read.
class MediaViewer : public DisplayObject
{
    Q_OBJECT
public:
    enum class Kind { None, Video, Document };

    static QRectF videoViewport();
    static QRectF documentViewport();

    explicit MediaViewer(QGraphicsItem *parent = nullptr);
    ~MediaViewer() override;

    void showVideo(const QString &nativePath);
    // kind: "pdf" or "image".
    void showDocument(const QString &nativePath, const QString &kind);
    void close();

    Kind kind() const { return _kind; }
    bool isShown() const;
    // "shown", "playing", "paused", "ended" (videos), "shown" (documents) or "none".
    QString stateName() const;
    // A video's position in milliseconds, a document's page (from 1); 0 without a medium.
    qint64 position() const;

    VideoPane *video() const { return _video; }
    DocumentPane *document() const { return _document; }

signals:
    void shown();
    void failed(const QString &error);

private:
    Kind _kind = Kind::None;
    VideoPane *_video = nullptr;
    DocumentPane *_document = nullptr;
    QRectF _videoRect;
    QRectF _documentRect;
};
