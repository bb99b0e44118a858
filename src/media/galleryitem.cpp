/*
 * Loads one photograph, fits it to the screen and draws it through a child pixmap item whose
 * transform carries both the fitted place and the zoom. Setting a record clears the old picture
 * and loader before a new load starts; the arriving image then gives the fitted rectangle, which
 * is also the zoom state's frame. Zooming and panning change only that state, so applyZoom() has
 * to follow for the change to be seen.
 */
#include "media/galleryitem.h"

#include "artwork/artwork.h"
#include "core/constants.h"
#include "media/logging.h"
#include "platform/imageloader.h"
#include "update/localimageresolver.h"

#include <QGraphicsPixmapItem>
#include <QImage>
#include <cmath>

GalleryItem::GalleryItem(QGraphicsItem *parent)
    : DisplayObject(parent), _view(new QGraphicsPixmapItem(this))
{
    setAcceptedMouseButtons(Qt::NoButton);
    _view->setAcceptedMouseButtons(Qt::NoButton);
    _view->setTransformationMode(Qt::SmoothTransformation);
}

GalleryItem::~GalleryItem() = default;

QString GalleryItem::imageId() const
{
    return _record.value(QStringLiteral("id")).toString();
}

QRectF GalleryItem::boundingRect() const
{
    return QRectF(0, 0, Constants::SCREEN_WIDTH_FULL, Constants::SCREEN_HEIGHT);
}

QSizeF GalleryItem::fittedSize(QSizeF picture, QSizeF screen)
{
    if (picture.isEmpty())
        return picture;
    // The smaller ratio makes both sides fit. A 4000 x 3000 picture on a 2000 x 1000 screen has
    // ratios 0.5 and 0.333 and becomes about 1333 x 1000; a 400 x 300 one has ratios above 1 and
    // stays as it is.
    const qreal s = std::min(screen.width() / picture.width(), screen.height() / picture.height());
    return s < 1 ? picture * s : picture;
}

void GalleryItem::setData(const QVariantMap &record)
{
    _record = record;
    // With the picture emptied, hasArrived() is false and zoomAt() and toggleZoomAt() do nothing
    // until the next one loads.
    _picture = QPixmap();
    _view->setPixmap(QPixmap());
    // Done ahead of the early returns, so the old loader is dropped for a video or an empty
    // address too.
    ImageLoader::discard(_loader, this);
    if (record.value(QStringLiteral("media_type")).toString().toLower() != QLatin1String("photo"))
        return;
    const QString url = record.value(QStringLiteral("url")).toString();
    if (url.isEmpty())
        return;
    _loader = new ImageLoader(this);
    connect(_loader, &ImageLoader::loaded, this, &GalleryItem::onLoaded);
    connect(_loader, &ImageLoader::failed, this, [this](const QString &error) {
        qCDebug(lcMedia) << "gallery photograph" << imageId() << "not loaded:" << error;
        ImageLoader::discard(_loader, this);
    });
    // Decoded no larger than the screen in device pixels: a large photograph never sits
    // in memory at full size, and zooming still has the screen's own sharpness.
    const qreal dpr = Artwork::displayRatio();
    // Rounded up so that a fractional pixel ratio loses no pixel: 1001 units at 1.5 make 1501.5,
    // hence 1502.
    const QSize most(int(std::ceil(Constants::SCREEN_WIDTH_FULL * dpr)),
                     int(std::ceil(Constants::SCREEN_HEIGHT * dpr)));
    _loader->load(LocalImageResolver::resolve(url), most);
}

void GalleryItem::onLoaded(const QImage &image)
{
    ImageLoader::discard(_loader, this);
    if (image.isNull())
        return;
    const QSizeF screen(Constants::SCREEN_WIDTH_FULL, Constants::SCREEN_HEIGHT);
    const QSizeF size = fittedSize(image.size(), screen);
    _picture = QPixmap::fromImage(image);
    // Makes the pixmap as wide in item units as the fitted size while keeping its pixels: 2000
    // pixels fitted into 1000 units give a ratio of 2.
    _picture.setDevicePixelRatio(image.width() / size.width());
    _fitted =
        QRectF(std::floor((screen.width() - size.width()) / 2),
               std::floor((screen.height() - size.height()) / 2), size.width(), size.height());
    _view->setPixmap(_picture);
    _zoom.setFrame(boundingRect(), _fitted);
    applyZoom();
    emit complete();
}

void GalleryItem::applyZoom()
{
    // Qt applies the left factor first, so the picture is moved to its fitted place and then
    // zoomed. With an offset of 100 and a plain scale of 2 the edge lands at 200; in the other
    // order it would stay at 100.
    _view->setTransform(QTransform::fromTranslate(_fitted.x(), _fitted.y()) * _zoom.transform());
}

void GalleryItem::zoomAt(QPointF point, qreal factor)
{
    if (!hasArrived())
        return;
    _zoom.zoomAt(point, factor);
    applyZoom();
}

void GalleryItem::toggleZoomAt(QPointF point)
{
    if (!hasArrived())
        return;
    _zoom.toggleAt(point);
    applyZoom();
}

void GalleryItem::panBy(QPointF delta)
{
    _zoom.panBy(delta);
    applyZoom();
}

void GalleryItem::resetZoom()
{
    _zoom.reset();
    applyZoom();
}
