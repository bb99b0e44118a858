/*
 * Shows one gallery record as a framed picture that is loaded asynchronously. setData() puts the
 * tile back to its empty frame, chooses a picture path and starts a loader; onLoaded() or the
 * failure handler then drops that loader before it emits complete() or failed(). boundingRect()
 * and paint() both work from the stored picture and its size, so each change of these is announced
 * to the scene first.
 */
#include "detail/gallerythumbnail.h"

#include "artwork/artwork.h"
#include "detail/logging.h"
#include "platform/accessibleitem.h"
#include "platform/imageloader.h"
#include "update/localimageresolver.h"

#include <QPainter>
#include <cmath>

GalleryThumbnail::GalleryThumbnail(QGraphicsItem *parent) : TapButton(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    AccessibleItem::of(this)->setName(tr("Photo"));
}

GalleryThumbnail::~GalleryThumbnail() = default;

QString GalleryThumbnail::url() const
{
    return _record.value(QStringLiteral("url")).toString();
}

bool GalleryThumbnail::isLoading() const
{
    return _loader != nullptr;
}

QString GalleryThumbnail::thumbnailPathFor(const QString &thumbnailUrl, const QString &mediaType)
{
    // The match is case-sensitive and may fall anywhere in the path, not only in its extension:
    // "sets/png/a.gif" is kept as it is. An empty path matches nothing and gets a default.
    if (thumbnailUrl.contains(QLatin1String("png")) ||
        thumbnailUrl.contains(QLatin1String("jpg")) || thumbnailUrl.contains(QLatin1String("jpeg")))
        return thumbnailUrl;
    const QString type = mediaType.toLower();
    if (type == QLatin1String("2d"))
        return QStringLiteral("/app/2014/defaults/2d-thumb.png");
    if (type == QLatin1String("3d"))
        return QStringLiteral("/app/2014/defaults/3d-thumb.png");
    return QStringLiteral("/app/2014/defaults/gallery-thumb.png");
}

void GalleryThumbnail::setData(const QVariantMap &record)
{
    // The tile shrinks or grows back to the empty frame, so the scene must be told before the size
    // is cleared.
    prepareGeometryChange();
    _picture = QPixmap();
    _pictureSize = QSizeF();
    _playIcon = QPixmap();
    // setData() may come again while a picture is still on its way; the old record's loader is
    // given up before a new one takes its place.
    ImageLoader::discard(_loader, this);
    _record = record;
    _type = record.value(QStringLiteral("media_type")).toString().toLower();
    _picturePath =
        thumbnailPathFor(record.value(QStringLiteral("thumbnail_url")).toString(), _type);

    _loader = new ImageLoader(this);
    connect(_loader, &ImageLoader::loaded, this, &GalleryThumbnail::onLoaded);
    connect(_loader, &ImageLoader::failed, this, [this](const QString &error) {
        qCDebug(lcDetail) << "gallery thumbnail" << _picturePath << "not loaded:" << error;
        ImageLoader::discard(_loader, this);
        emit failed();
    });
    const qreal dpr = Artwork::displayRatio();
    // The size is asked for in device pixels: at a display ratio of 2 the width is 174 * 2 = 348.
    // onLoaded() works from the width that really arrives.
    _loader->load(LocalImageResolver::resolve(_picturePath),
                  QSize(int(std::ceil(PICTURE_WIDTH * dpr)), 4096));
    update();
}

void GalleryThumbnail::onLoaded(const QImage &image)
{
    ImageLoader::discard(_loader, this);
    // This also keeps a width of zero out of the division below.
    if (image.isNull() || image.width() <= 0) {
        emit failed();
        return;
    }
    prepareGeometryChange();
    _picture = QPixmap::fromImage(image);
    // A picture 348 pixels wide gets the ratio 2 and so measures 174 on the tile. One of 348 by
    // 261 comes to 130.5 high, rounded to 131, and the tile to 131 + 2 * 3 = 137.
    _picture.setDevicePixelRatio(image.width() / PICTURE_WIDTH);
    _pictureSize =
        QSizeF(PICTURE_WIDTH, std::round(image.height() * PICTURE_WIDTH / image.width()));
    if (_type == QLatin1String("video"))
        _playIcon = Artwork::pixmap(QStringLiteral("media/video_thumbnail_play.svg"));
    update();
    emit complete();
}

QRectF GalleryThumbnail::boundingRect() const
{
    const qreal h = _pictureSize.isEmpty() ? EMPTY_HEIGHT : _pictureSize.height() + 2 * BORDER;
    return QRectF(0, 0, PICTURE_WIDTH + 2 * BORDER, h);
}

void GalleryThumbnail::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF frame = boundingRect();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(QColor(15, 34, 54, 46), 1));
    painter->setBrush(Qt::white);
    // Half a unit of inset keeps the 1 wide outline inside the bounding rectangle.
    painter->drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    if (_picture.isNull()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0xD5, 0xDE, 0xE6));
        painter->drawRect(frame.adjusted(BORDER, BORDER, -BORDER, -BORDER));
        return;
    }
    // The target is in tile units, the source in the pixmap's own pixels.
    painter->drawPixmap(QRectF(QPointF(BORDER, BORDER), _pictureSize), _picture,
                        QRectF(_picture.rect()));
    if (!_playIcon.isNull()) {
        const QSizeF icon = _playIcon.deviceIndependentSize();
        painter->drawPixmap(QPointF(BORDER + (_pictureSize.width() - icon.width()) / 2,
                                    BORDER + (_pictureSize.height() - icon.height()) / 2),
                            _playIcon);
    }
}
