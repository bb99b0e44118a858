#include "catalogue/slide.h"

#include "catalogue/logging.h"
#include "content/contentschema.h"
#include "core/constants.h"
#include "platform/imageloader.h"
#include "update/localimageresolver.h"

#include <QPainter>

Slide::Slide(QGraphicsItem *parent) : DisplayObject(parent)
{
    setFlag(ItemHasNoContents, false);
    setAcceptedMouseButtons(Qt::NoButton);
    // The picture is made when one arrives: the slide shows nothing until then.
    _size = QSize(Constants::SCREEN_WIDTH, Constants::SCREEN_HEIGHT);
}

Slide::~Slide()
{
    dropLoader();
}

QString Slide::id() const
{
    return _data.value(ContentSchema::Column::LINKED_DESIGN_ID).toString();
}

void Slide::setData(const QVariantMap &data, int index)
{
    _data = data;
    _index = index;
    startLoad();
}

void Slide::startLoad()
{
    dropLoader();
    _loader = new ImageLoader(this);
    connect(_loader, &ImageLoader::loaded, this, &Slide::onLoaded);
    connect(_loader, &ImageLoader::failed, this, &Slide::onFailed);
    // compose() uses only the page-sized corner of the picture at its own size.
    _loader->load(
        LocalImageResolver::resolve(_data.value(ContentSchema::Column::IMAGE_URL).toString()),
        QSize(), QRect(QPoint(0, 0), _size));
}

void Slide::releasePicture()
{
    if (!_shown)
        return;
    dropLoader();
    if (_bitmapData.isNull())
        return;
    _bitmapData = QImage();
    update();
}

void Slide::restorePicture()
{
    if (!_shown || !_bitmapData.isNull() || _loader)
        return;
    startLoad();
}

void Slide::setBitmapData(const QImage &bitmapData, const QVariantMap &data, int index)
{
    _bitmapData = bitmapData;
    _data = data;
    _index = index;
    _shown = true;
    update();
    emit complete();
}

QImage Slide::compose(const QImage &image, QSize page)
{
    // The picture at its own size on a white page, cut to the page. An opaque picture of
    // the page's size (the packaged slides) is that page already: it is kept as decoded
    // rather than drawn into a second page-sized bitmap.
    if (image.size() == page && image.format() == QImage::Format_RGB32 &&
        page.width() == DESIGN_WIDTH)
        return image;
    QImage drawn(page, QImage::Format_RGB32);
    drawn.fill(Qt::white);
    {
        QPainter p(&drawn);
        p.drawImage(QPoint(0, 0), image);
    }
    if (page.width() == DESIGN_WIDTH)
        return drawn;

    // Pages are designed 969 wide: scale by the page width over that, and where the
    // scaled page falls short of the page, let its edge pixels continue. A page scaled up
    // keeps the band's foot where it was designed and loses rows at its top instead: the
    // list covers the page below the foot, and what a slide says (its caption) stands just
    // above it.
    const qreal scale = qreal(page.width()) / DESIGN_WIDTH;
    const QSize scaled(std::max(1, int(std::round(page.width() * scale))),
                       std::max(1, int(std::round(page.height() * scale))));
    const QImage resized = drawn.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const int shift = scale > 1 ? int(std::round(BAND_FOOT * (1 - scale))) : 0;
    QImage out(page, QImage::Format_RGB32);
    QPainter p(&out);
    p.drawImage(QPoint(0, shift), resized);
    const int w = std::min(resized.width(), page.width());
    const int h = std::min(resized.height() + shift, page.height());
    if (w < page.width())
        p.drawImage(QRect(w, 0, page.width() - w, h), resized, QRect(w - 1, 0, 1, h));
    if (h < page.height())
        p.drawImage(QRect(0, h, w, page.height() - h), resized, QRect(0, h - shift - 1, w, 1));
    if (w < page.width() && h < page.height())
        p.fillRect(QRect(w, h, page.width() - w, page.height() - h),
                   resized.pixelColor(w - 1, h - shift - 1));
    return out;
}

void Slide::onLoaded(const QImage &image)
{
    dropLoader();
    _bitmapData = compose(image, _size);
    update();
    if (_shown)
        return; // decoded again after a release
    _shown = true;
    emit complete();
}

void Slide::onFailed()
{
    qCDebug(lcCatalogue) << "slide picture failed:"
                         << _data.value(ContentSchema::Column::IMAGE_URL);
    dropLoader();
    if (!_shown)
        emit failed();
}

void Slide::dropLoader()
{
    ImageLoader::discard(_loader, this);
}

QRectF Slide::boundingRect() const
{
    return QRectF(QPointF(0, 0), QSizeF(_size));
}

void Slide::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (!_shown)
        return;
    if (_bitmapData.isNull())
        painter->fillRect(boundingRect(), Qt::white);
    else
        painter->drawImage(QPointF(0, 0), _bitmapData);
}
