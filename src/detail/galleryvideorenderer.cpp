/*
 * Draws a video tile and finds a picture for it in up to two attempts. setData() chooses the first
 * path and load() fetches it; a failed load comes back to load() with the fallback, while a
 * success goes to onLoaded(), which sizes the picture and fades it in. _fallback is the state that
 * ends the chain: it is emptied as it is used, so a second failure finds nothing left to try.
 */
#include "detail/galleryvideorenderer.h"

#include "artwork/artwork.h"
#include "detail/logging.h"
#include "platform/accessibleitem.h"
#include "platform/imageloader.h"
#include "platform/tween.h"
#include "toolkit/picturebutton.h"
#include "update/localimageresolver.h"

#include <QPainter>
#include <QPixmap>
#include <cmath>

GalleryVideoRenderer::GalleryVideoRenderer(QGraphicsItem *parent)
    : TapButton(parent), _picture(new PictureButton(this))
{
    setAcceptedMouseButtons(Qt::LeftButton);
    _picture->setPos(3, 4);
    _picture->setVisible(false);
    _play = new PictureButton(QStringLiteral("media/video_thumbnail_play.svg"), QSize(), this);
    // Centres the mark on the picture area, not on the whole tile, whose borders are uneven.
    _play->setPos(3 + (PICTURE_WIDTH - _play->width()) / 2,
                  4 + (PICTURE_HEIGHT - _play->height()) / 2);
    _play->setZValue(1);
    // One control: the tile plays its video; the mark on it is a part of it.
    AccessibleItem::of(this)->setName(tr("Play video"));
    AccessibleItem::of(_play)->setName(QString());
}

GalleryVideoRenderer::~GalleryVideoRenderer() = default;

QString GalleryVideoRenderer::widePath(const QString &thumbnailUrl)
{
    QString path = thumbnailUrl;
    // "a.jpg" becomes "a-w.jpg" and "a.jpg.jpg" becomes "a-w.jpg.jpg"; "a.png" stays as it is. An
    // empty path stays empty, which setData() relies on to go straight to the fallback.
    const qsizetype at = path.indexOf(QLatin1String(".jpg"));
    if (at >= 0)
        path.replace(at, 4, QStringLiteral("-w.jpg"));
    return path;
}

void GalleryVideoRenderer::setData(const QVariantMap &record, const QString &fallbackThumbnail)
{
    _url = record.value(QStringLiteral("url")).toString();
    // Must be set before load(), whose failure handler reads it.
    _fallback = fallbackThumbnail;
    _picture->clear();
    _picture->setVisible(false);
    const QString wide = widePath(record.value(QStringLiteral("thumbnail_url")).toString());
    if (!wide.isEmpty())
        load(wide);
    else if (!_fallback.isEmpty())
        load(std::exchange(_fallback, QString()));
}

void GalleryVideoRenderer::load(const QString &path)
{
    // load() can run again for the same tile, from a new record or from its own failure handler,
    // so the earlier loader is dropped first.
    ImageLoader::discard(_loader, this);
    _picturePath = path;
    _loader = new ImageLoader(this);
    connect(_loader, &ImageLoader::loaded, this, &GalleryVideoRenderer::onLoaded);
    connect(_loader, &ImageLoader::failed, this, [this](const QString &error) {
        qCDebug(lcDetail) << "video picture" << _picturePath << "not loaded:" << error;
        ImageLoader::discard(_loader, this);
        // The design's own thumbnail is tried once.
        if (!_fallback.isEmpty())
            load(std::exchange(_fallback, QString()));
    });
    const qreal dpr = Artwork::displayRatio();
    // In device pixels: 588 by 328 at a display ratio of 2.
    _loader->load(LocalImageResolver::resolve(path),
                  QSize(int(std::ceil(PICTURE_WIDTH * dpr)), int(std::ceil(PICTURE_HEIGHT * dpr))));
}

void GalleryVideoRenderer::onLoaded(const QImage &image)
{
    ImageLoader::discard(_loader, this);
    if (image.isNull())
        return;
    QPixmap pixmap = QPixmap::fromImage(image);
    // Its own size, shrunk only where it would leave the tile's picture area.
    QSizeF shown = image.size();
    // The image's pixels are compared with tile units: 588 by 328 is shrunk to 294 by 164, while
    // 200 by 100 keeps its size and leaves grey around it.
    if (shown.width() > PICTURE_WIDTH || shown.height() > PICTURE_HEIGHT)
        shown = shown.scaled(PICTURE_WIDTH, PICTURE_HEIGHT, Qt::KeepAspectRatio);
    // The shrinking is done by the pixel ratio alone, 588 / 294 = 2 here, so no pixels are thrown
    // away. The height follows because the proportions were kept.
    pixmap.setDevicePixelRatio(image.width() / shown.width());
    _picture->setPixmap(pixmap);
    // Starts the fade from nothing, so the picture does not flash at full strength first.
    _picture->setOpacity(0);
    Tween::fadeIn(_picture, FADE_MS);
    emit complete();
}

QRectF GalleryVideoRenderer::boundingRect() const
{
    return QRectF(0, 0, WIDTH, HEIGHT);
}

void GalleryVideoRenderer::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(QColor(15, 34, 54, 46), 1));
    painter->setBrush(Qt::white);
    painter->drawRoundedRect(boundingRect().adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0x67, 0x67, 0x67));
    painter->drawRect(QRectF(3, 4, PICTURE_WIDTH, PICTURE_HEIGHT));
}
