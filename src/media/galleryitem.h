#pragma once

#include "media/zoomstate.h"
#include "platform/displayobject.h"

#include <QPixmap>
#include <QVariantMap>

class ImageLoader;
class QGraphicsPixmapItem;

// One full-screen photograph of the gallery strip. setData() gives it a media record: a
// photograph loads its picture from the resolved address (decoded off the UI thread,
// never larger than the screen in device pixels); a video record loads nothing and never
// arrives. Once loaded, the picture is shrunk to fit the screen if it is larger (a smaller
// one keeps its size), centred on the screen (offsets rounded down), and complete()
// follows. A picture that cannot be loaded never completes.
//
// The picture zooms about a point and pans while zoomed (ZoomState); resetZoom() brings
// it back to its fitted place. The item's rectangle is the whole screen.
class GalleryItem : public DisplayObject
{
    Q_OBJECT
public:
    explicit GalleryItem(QGraphicsItem *parent = nullptr);
    ~GalleryItem() override;

    void setData(const QVariantMap &record);
    QVariantMap record() const { return _record; }
    // The record's id, as text.
    QString imageId() const;

    bool hasArrived() const { return !_picture.isNull(); }
    QPixmap picture() const { return _picture; }
    // Where the fitted picture lies, in the item's coordinates.
    QRectF pictureRect() const { return _fitted; }

    void zoomAt(QPointF point, qreal factor);
    void toggleZoomAt(QPointF point);
    void panBy(QPointF delta);
    void resetZoom();
    bool isZoomed() const { return _zoom.isZoomed(); }
    qreal zoomScale() const { return _zoom.scale(); }

    // Screen-sized rectangle from (0, 0).
    QRectF boundingRect() const override;

    // Size of a picture of the given size once fitted into the screen: scaled down by
    // min(screen width / width, screen height / height) when that is below 1.
    static QSizeF fittedSize(QSizeF picture, QSizeF screen);

signals:
    void complete();

private:
    void onLoaded(const QImage &image);
    void applyZoom();

    QVariantMap _record;
    ImageLoader *_loader = nullptr;
    QGraphicsPixmapItem *_view;
    QPixmap _picture;
    QRectF _fitted;
    ZoomState _zoom;
};
