#pragma once

#include "media/videopane.h"
#include "platform/displayobject.h"

#include <QRectF>
#include <QString>

class AbstractVideoPane;
class DocumentPane;
class MissingPartNotice;

// The part of the media overlay that plays a video or shows a document inside the
// application, each in its own viewport of the screen: a video in a 16:9 area of 960 by
// 540 on the 1024 by 768 design screen, centred; a document in the screen less 20 at the
// sides, 60 at the top and 30 at the bottom. Both follow the screen's real size.
//
// One medium at a time: showing another closes the first. close() stops a video and
// frees its player, and releases a document and its render thread. shown() follows once
// the medium is on screen (a video playing with its first frame, a document's first page);
// failed() a file that cannot be played or read.
//
// The video pane comes from the playback part (PlaybackModule). When the part cannot be
// had, the video's viewport says so in words (noticeText()) and failed() gives the
// reason; photographs and the rest of the application go on as before.
class MediaViewer : public DisplayObject
{
    Q_OBJECT
public:
    enum class Kind { None, Video, Document };

    // The English text; the viewer shows it translated.
    static inline const QString VIDEO_MISSING_TEXT = QStringLiteral(
        QT_TRANSLATE_NOOP("MediaViewer", "Videos cannot be played: this part of the application is "
                                         "missing. Please reinstall the application."));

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

    // The text standing in the video's place while the playback part is missing; empty
    // otherwise.
    QString noticeText() const;

    // The playback part's pane: for code that has the part linked in (tests, tools).
    VideoPane *video() const { return qobject_cast<VideoPane *>(_video); }
    DocumentPane *document() const { return _document; }

signals:
    void shown();
    void failed(const QString &error);

private:
    void showNotice(const QRectF &viewport, const QString &text);

    Kind _kind = Kind::None;
    AbstractVideoPane *_video = nullptr;
    MissingPartNotice *_notice = nullptr;
    DocumentPane *_document = nullptr;
    QRectF _videoRect;
    QRectF _documentRect;
};
