#pragma once

#include "media/zoomstate.h"
#include "platform/displayobject.h"

#include <QPixmap>
#include <QString>

class DocumentRenderer;
class MediaGestureArea;
class MissingPartNotice;
class OneShotTimer;
class PictureButton;
class QGraphicsPixmapItem;
class QGraphicsSimpleTextItem;

// A document shown in the media overlay: one page at a time, fitted into the pane above
// a bar with the previous and next page buttons and the page counter ("2 / 7"). Pages
// are rendered off the UI thread (DocumentRenderer) on white at the screen's pixel ratio.
//
// A swipe or the buttons turn the page; a pinch, a double tap or the mouse wheel zooms
// about the finger or pointer, and a drag pans a zoomed page. Once a zoom has rested
// the page is rendered again at the new size (up to ZoomState::MAX_SCALE), so zoomed
// text stays sharp. shown() follows the first page on screen; failed() a document that
// cannot be read.
//
// The renderer comes from the playback part (PlaybackModule). When the part cannot be
// had, the page area says so in words (noticeText()) and failed() gives the reason.
class DocumentPane : public DisplayObject
{
    Q_OBJECT
public:
    static constexpr qreal BAR_HEIGHT = 52;
    // A horizontal swipe longer than this share of the pane's width turns the page.
    static constexpr qreal SWIPE_SHARE = 0.15;
    static constexpr int RERENDER_MS = 200;
    // The English text; the pane shows it translated.
    static inline const QString MISSING_TEXT = QStringLiteral(
        QT_TRANSLATE_NOOP("DocumentPane", "Documents cannot be shown: this part of the application "
                                          "is missing. Please reinstall the application."));

    explicit DocumentPane(QSizeF size, QGraphicsItem *parent = nullptr);
    ~DocumentPane() override;

    // kind: "pdf" or "image" (see MediaLaunch::viewerKind).
    void open(const QString &nativePath, const QString &kind);
    void close();

    bool isShown() const { return _shown; }
    int page() const { return _page; }
    int pageCount() const;
    void gotoPage(int page);
    QString counterText() const;
    // The text standing in the page's place while the playback part is missing; empty
    // otherwise.
    QString noticeText() const;
    qreal zoomScale() const { return _zoom.scale(); }
    // The page picture on show and where it stands (fitted) in the pane.
    QPixmap pagePixmap() const { return _pixmap; }
    QRectF pageRect() const { return _fitted; }

    PictureButton *previousButton() const { return _prev; }
    PictureButton *nextButton() const { return _next; }
    MediaGestureArea *gestureArea() const { return _gestures; }

    QRectF boundingRect() const override;

signals:
    void shown();
    void pageChanged(int page);
    void failed(const QString &error);

private:
    QRectF pageArea() const;
    void onOpened(const QString &error);
    void requestRender();
    void onRendered(int page, const QImage &image);
    void fitPage();
    void applyZoom();
    void onRelease(QPointF pos);
    void zoomChanged();
    void updateBar();
    void showNotice(const QString &text);

    QSizeF _size;
    DocumentRenderer *_renderer = nullptr;
    QGraphicsPixmapItem *_view;
    MediaGestureArea *_gestures;
    PictureButton *_prev;
    PictureButton *_next;
    QGraphicsSimpleTextItem *_counter;
    MissingPartNotice *_notice = nullptr;
    OneShotTimer *_rerender;
    QPixmap _pixmap;
    QRectF _fitted;
    ZoomState _zoom;
    int _page = 0;
    int _renderedPage = -1;
    bool _shown = false;
    QPointF _pressPos;
    QPointF _lastPos;
};
