#pragma once

#include "media/galleryevent.h"
#include "media/medialaunch.h"
#include "platform/displayobject.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

class FilledRect;
class MediaGestureArea;
class MediaViewer;
class PhotoStrip;
class PictureButton;

// The full-screen media overlay: a design's photographs in an endless strip over black
// (PhotoStrip), or one video or document in the application's viewer (MediaViewer), with
// a close button at the top right. The case study's gallery, videos and related views
// each keep one; screens that only play videos share shared().
//
// Use: attach() puts the overlay on the stage's top layer (above the screens, below
// dialogs); it stays there hidden until launched. setData() gives it a design's media;
// launch() shows the strip and gotoSlide() moves it to a photograph. launchVideo() and
// launchFile() open a catalogue file by its content path:
// - not on the device (it resolves to the content server): the update manager offers
//   its download (the update dialog) and nothing opens;
// - on Android (data-store isAndroid): a copy in the documents folder's "video-temp" or
//   "pdf-temp" is handed to the system's viewer (SystemServices::openFile);
// - elsewhere: it plays or shows in the overlay (PDFs and pictures; other types go to
//   the system's viewer).
// A video launch reports the design's video view (TrackingPoints::videoLaunched) once
// it has started or its download has been offered.
//
// The close button fades the overlay out over FADE_MS; closing stops a video at once and
// frees its player. While shown the overlay takes every touch.
class GalleryPanel : public DisplayObject
{
    Q_OBJECT
public:
    static constexpr int FADE_MS = 500;
    // Above the screens and the side panel, below the update dialog.
    static constexpr qreal Z_VALUE = 50;

    enum class Mode { None, Photos, Video, Document };

    explicit GalleryPanel(QGraphicsItem *parent = nullptr);
    ~GalleryPanel() override;

    // One overlay for screens that share it (made and attached on first use).
    static GalleryPanel *shared();
    // The overlay on show (shown or fading in), else null.
    static GalleryPanel *shownOverlay();

    void attach();
    bool isAttached() const;

    void setData(const QVariantList &media);
    QStringList loadedIds() const;
    void launch();
    void gotoSlide(const QString &id);
    MediaLaunch::Outcome launchVideo(const QString &url, const QString &playgroundID);
    MediaLaunch::Outcome launchFile(const QString &url);
    void close();

    Mode mode() const { return _mode; }
    bool isShown() const;
    bool isClosing() const { return _closing; }
    // For scripts and tests: "photo", "video", "document" or "none"; the state of what is
    // on show ("shown", "playing", "paused", "ended" or "none"); a video's position in
    // milliseconds, a document's page (from 1) or the place of the photograph on show in
    // the strip (from 0).
    QString kindName() const;
    QString stateName() const;
    qint64 position() const;
    // The medium asked for last is on screen, the overlay faded in (a video: playing).
    bool isMediumShown() const;

    PhotoStrip *strip() const { return _strip; }
    MediaViewer *viewer() const { return _viewer; }
    PictureButton *closeButton() const { return _closeButton; }
    MediaGestureArea *stripGestures() const { return _stripGestures; }

    QRectF boundingRect() const override;

signals:
    void galleryLoad(const GalleryEvent &event);
    // The medium of the last launch is on screen.
    void mediumShown();
    void closed();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void wheelEvent(QGraphicsSceneWheelEvent *event) override;

private:
    MediaLaunch::Outcome launchMedium(const QString &url, MediaLaunch::Kind kind);
    void fitScreen();
    void showOverlay();
    void setMode(Mode mode);

    Mode _mode = Mode::None;
    bool _closing = false;
    FilledRect *_background;
    PhotoStrip *_strip;
    MediaGestureArea *_stripGestures;
    MediaViewer *_viewer;
    PictureButton *_closeButton;
};
