/*
 * Frosted pictures are produced here and reused between layers through one cache image with one
 * id, both file-level state. A frost first records the source size in _rect, then on a miss draws,
 * blurs and copies the result into the cache, and on a hit copies the cached pixels back. Painting
 * shows the part of the layer's bitmap under _maskRect, which resizing changes without touching
 * pixels. Every position request ends in resize(), since the item itself stays at its origin.
 */
#include "toolkit/glassfroster.h"

#include "core/constants.h"
#include "platform/tween.h"
#include "toolkit/displaygeometry.h"
#include "toolkit/frostfilter.h"
#include "toolkit/itempainter.h"
#include "toolkit/logging.h"

#include <QPainter>
#include <cstring>

namespace {

// Id of the picture last written to the cache. It changes on every miss, even when the caller
// passed useCache as false, so it stays in step with the pixels.
QString g_id;
// Made on first use: screen-sized, the veil until a frost writes into it.
QImage g_cachedBitmapData;

// Copies srcRect of src into dst with its top-left at dstPoint, clipped to both images:
// what falls outside either is left out and dst keeps its pixels there.
void copyPixels(QImage &dst, const QImage &src, QRect srcRect, QPoint dstPoint)
{
    const QRect clipped = srcRect.intersected(src.rect());
    if (clipped.isEmpty())
        return;
    // Pixels clipped off the left or top of the source shift the destination too: a srcRect
    // starting at x = -5 is clipped to 0, so dstPoint moves 5 to the right.
    dstPoint += clipped.topLeft() - srcRect.topLeft();
    QRect target(dstPoint, clipped.size());
    target = target.intersected(dst.rect());
    if (target.isEmpty())
        return;
    // The same in the other direction: with dstPoint at x = -3 the target starts at 0, so reading
    // starts 3 pixels into the clipped source.
    const QPoint from = clipped.topLeft() + (target.topLeft() - dstPoint);
    // Four bytes per pixel: both images must be 32-bit with the same channel layout, so callers
    // convert other formats first.
    const size_t bytes = size_t(target.width()) * 4;
    for (int row = 0; row < target.height(); ++row) {
        const uchar *s = src.constScanLine(from.y() + row) + from.x() * 4;
        // The non-const scanLine() detaches dst when it shares its pixels, so a prepared picture
        // held elsewhere is not altered.
        uchar *d = dst.scanLine(target.y() + row) + target.x() * 4;
        std::memmove(d, s, bytes);
    }
}

QImage veil(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // The fill premultiplies VEIL: alpha 192 with white channels is stored as 192 in all four. An
    // empty size or failed allocation returns a null image, which resetBitmap() tests for.
    if (!image.isNull())
        image.fill(QColor::fromRgba(GlassFroster::VEIL));
    return image;
}

QImage &cachedBitmap()
{
    if (g_cachedBitmapData.isNull())
        g_cachedBitmapData = veil(QSize(Constants::SCREEN_WIDTH_FULL, Constants::SCREEN_HEIGHT));
    return g_cachedBitmapData;
}

} // namespace

GlassFroster::GlassFroster(QGraphicsItem *parent) : DisplayObject(parent)
{
    // Qt calls paint() only without ItemHasNoContents, and reports position changes to
    // itemChange() only with ItemSendsGeometryChanges.
    setFlag(ItemHasNoContents, false);
    setFlag(ItemSendsGeometryChanges, true);
    setAcceptedMouseButtons(Qt::NoButton);
    const QSize screen(Constants::SCREEN_WIDTH_FULL, Constants::SCREEN_HEIGHT);
    _screenClip = QRect(QPoint(0, 0), screen);
    _rect = QRectF(_screenClip);
    _frostedRegion = _screenClip;
    _maskRect = QRectF(_screenClip);
}

const QImage &GlassFroster::bitmap() const
{
    if (_veilPending) {
        _veilPending = false;
        _blurredBitmapData = veil(_screenClip.size());
    }
    return _blurredBitmapData;
}

QString GlassFroster::sharedId()
{
    return g_id;
}

const QImage &GlassFroster::sharedBitmap()
{
    return cachedBitmap();
}

QImage GlassFroster::prepareFrost(const QImage &picture)
{
    if (picture.isNull())
        return {};
    // An opaque picture drawn over any premultiplied pixels leaves exactly its own.
    QImage frosted = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (frosted.isNull())
        return {};
    // Cropped before the blur, to the same limit as resetBitmap(), so edge pixels repeat at the
    // cropped border as they do in frost().
    if (frosted.width() > MAX_BITMAP_SIZE || frosted.height() > MAX_BITMAP_SIZE)
        frosted = frosted.copy(0, 0, std::min(frosted.width(), int(MAX_BITMAP_SIZE)),
                               std::min(frosted.height(), int(MAX_BITMAP_SIZE)));
    FrostFilter::frost(frosted, frosted.rect());
    return frosted;
}

bool GlassFroster::frostPrepared(const QImage &prepared, const QString &id, bool useCache,
                                 std::optional<QPoint> point)
{
    _rect = QRectF(0, 0, prepared.width(), prepared.height());
    _matrix = QTransform();
    const QPoint at = point.value_or(QPoint(0, 0));
    // A null picture takes this branch on purpose: its _rect is 0 by 0, so resetBitmap() fails and
    // sets the error.
    if (prepared.isNull() || (useCache && id == g_id)) {
        // A hit copies the cached pixels into a bitmap of the picture's size.
        if (!resetBitmap())
            return false;
        copyPixels(_blurredBitmapData, cachedBitmap(), sourcePixels(), at);
    } else {
        g_id = id;
        _veilPending = false;
        _error.clear();
        // The prepared picture becomes the bitmap (shared until either is written to).
        _blurredBitmapData = prepared.format() == QImage::Format_ARGB32_Premultiplied
                                 ? prepared
                                 : prepared.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        copyPixels(cachedBitmap(), _blurredBitmapData, sourcePixels(), at);
    }
    update();
    return true;
}

bool GlassFroster::frost(QGraphicsItem *target, const QString &id, qreal scale, bool useCache,
                         std::optional<QPoint> point)
{
    if (!target) {
        qCWarning(lcToolkit) << "GlassFroster: frost without a target";
        return false;
    }
    const QRectF shown = DisplayGeometry::displayedRect(target);
    _rect = QRectF(0, 0, shown.width(), shown.height());
    if (!resetBitmap())
        return false;
    if (scale == 1)
        scale = DisplayGeometry::horizontalScale(target);
    _matrix = QTransform::fromScale(scale, scale);
    // render() runs the lambda before it returns, and only on a cache miss, so capturing locals by
    // reference is sound.
    render(
        [&] {
            // Drawn over what the bitmap holds, in the target's own coordinates.
            QPainter painter(&_blurredBitmapData);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            painter.setClipRect(_rect);
            painter.setTransform(_matrix);
            ItemPainter::paint(&painter, target);
        },
        id, useCache, point.value_or(QPoint(0, 0)));
    return true;
}

bool GlassFroster::frost(const QImage &target, const QString &id, qreal scale, bool useCache,
                         std::optional<QPoint> point)
{
    _rect = QRectF(0, 0, target.width(), target.height());
    if (!resetBitmap())
        return false;
    // A bitmap's pixels are copied unscaled; the drawing transform is kept for the record.
    _matrix = QTransform::fromScale(scale, scale);
    const QPoint at = point.value_or(QPoint(0, 0));
    render(
        [&] {
            // RGB32 has the same layout with opaque alpha; other formats are converted.
            const bool direct = target.format() == QImage::Format_ARGB32_Premultiplied ||
                                target.format() == QImage::Format_RGB32;
            copyPixels(_blurredBitmapData,
                       direct ? target
                              : target.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                       sourcePixels(), at);
        },
        id, useCache, at);
    return true;
}

void GlassFroster::render(const std::function<void()> &draw, const QString &id, bool useCache,
                          QPoint point)
{
    // May exceed the bitmap when the source is larger than 4000 pixels; copyPixels() and the
    // filter both clip it.
    const QRect source = sourcePixels();
    if (useCache && id == g_id) {
        copyPixels(_blurredBitmapData, cachedBitmap(), source, point);
    } else {
        g_id = id;
        draw();
        FrostFilter::frost(_blurredBitmapData, source);
        copyPixels(cachedBitmap(), _blurredBitmapData, source, point);
    }
    // One screen update for the whole rendering.
    update();
}

QRect GlassFroster::sourcePixels() const
{
    // Fractions are cut off: a width of 100.7 gives 100.
    return QRect(0, 0, int(_rect.width()), int(_rect.height()));
}

bool GlassFroster::resetBitmap()
{
    // A 5000 by 300 source gets a 4000 by 300 bitmap.
    const QSize wanted(std::min(int(_rect.width()), MAX_BITMAP_SIZE),
                       std::min(int(_rect.height()), MAX_BITMAP_SIZE));
    if (!_veilPending && !_blurredBitmapData.isNull() && _blurredBitmapData.size() == wanted)
        return true;
    _veilPending = false;
    // Dropped before the new one is made, so a size of zero or less leaves it null and reaches the
    // error below.
    _blurredBitmapData = QImage();
    if (wanted.width() > 0 && wanted.height() > 0)
        _blurredBitmapData = veil(wanted);
    update();
    if (_blurredBitmapData.isNull()) {
        _error = RESET_BITMAP_ERROR;
        qCWarning(lcToolkit).noquote() << _error << "for a target of" << _rect.size();
        return false;
    }
    _error.clear();
    return true;
}

void GlassFroster::resize(int xp, int yp, int w, int h, bool tween)
{
    // Set to the destination at once, so during an animation frostedRegion() is already the end
    // value while maskRect() is still on its way.
    _frostedRegion = QRect(xp, yp, w, h);
    if (tween) {
        Tween::to(this, "maskRect", QRectF(_frostedRegion), RESIZE_TWEEN_MS,
                  [this] { emit resized(); });
        return;
    }
    // A running tween would otherwise go on overwriting the mask set below.
    Tween::kill(this, "maskRect");
    setMaskRect(QRectF(_frostedRegion));
    emit resized();
}

void GlassFroster::setX(qreal x)
{
    // Fractions are cut towards zero, 10.9 to 10. The other three values come from the destination
    // region, so a running animation ends there at once.
    resize(int(x), _frostedRegion.y(), _frostedRegion.width(), _frostedRegion.height());
}

void GlassFroster::setY(qreal y)
{
    resize(_frostedRegion.x(), int(y), _frostedRegion.width(), _frostedRegion.height());
}

void GlassFroster::setMaskRect(const QRectF &rect)
{
    if (rect == _maskRect)
        return;
    // Must precede the assignment: boundingRect() depends on _maskRect, and the scene needs the
    // old bounds to update its index and repaint.
    prepareGeometryChange();
    _maskRect = rect;
}

QRectF GlassFroster::boundingRect() const
{
    return _maskRect.intersected(QRectF(_screenClip));
}

void GlassFroster::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    // Null with no veil pending means the last frost failed, so nothing is drawn.
    if (_blurredBitmapData.isNull() && !_veilPending)
        return;
    const QImage &picture = bitmap();
    const QRectF shown = boundingRect().intersected(QRectF(picture.rect()));
    if (shown.isEmpty())
        return;
    // Source and destination are the same rectangle, so the picture stays fixed while the mask
    // moves over it like a window.
    painter->drawImage(shown, picture, shown);
}

QVariant GlassFroster::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange) {
        // Moved through QGraphicsItem (setPos and the like): move the region instead.
        const QPointF p = value.toPointF();
        // The item's own position is always 0, so a zero coordinate counts as not assigned:
        // setPos(30, 0) moves the left edge to 30 and keeps the top.
        QRect region = _frostedRegion;
        if (p.x() != 0)
            region.moveLeft(int(p.x()));
        if (p.y() != 0)
            region.moveTop(int(p.y()));
        if (region != _frostedRegion)
            resize(region.x(), region.y(), region.width(), region.height());
        // Returning the origin replaces the requested position, so the item never moves.
        return QPointF(0, 0);
    }
    return DisplayObject::itemChange(change, value);
}
