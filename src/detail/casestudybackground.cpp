/*
 * Holds one opaque bitmap, paints it pixel for pixel and turns presses on it into taps or swipes.
 * The bitmap is either drawn in place from a picture or handed over ready made by the static
 * functions, which work only on their arguments and a new image and so can run on a worker. Both
 * ways of drawing a photograph share one helper, so they give the same pixels. The gesture is
 * judged at the release, from its distance to the remembered press.
 */
#include "detail/casestudybackground.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <cmath>

CaseStudyBackground::CaseStudyBackground(QSize size, QGraphicsItem *parent)
    : QGraphicsObject(parent), _bitmap(size, QImage::Format_RGB32)
{
    _bitmap.fill(Qt::black);
    setAcceptedMouseButtons(Qt::LeftButton);
}

void CaseStudyBackground::clear(QColor colour)
{
    _bitmap.fill(colour);
    update();
}

namespace {

// The painter does the scaling, so one rectangle in picture pixels serves as both target and
// source. At scale 0.5 a bitmap 900 wide takes at most 1800 pixels of the picture's width.
void paintPicture(QImage &bitmap, const QImage &picture, qreal scale)
{
    QPainter painter(&bitmap);
    painter.fillRect(bitmap.rect(), Qt::white);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setTransform(QTransform::fromScale(scale, scale));
    // Only the part that lands in the bitmap is drawn: the photograph is cut at the
    // bitmap's size, and what it does not cover stays white.
    const QRectF source(0, 0, std::min<qreal>(picture.width(), bitmap.width() / scale),
                        std::min<qreal>(picture.height(), bitmap.height() / scale));
    painter.drawImage(source, picture, source);
}

} // namespace

void CaseStudyBackground::drawPicture(const QImage &picture, qreal scale)
{
    paintPicture(_bitmap, picture, scale);
    update();
}

void CaseStudyBackground::setBitmap(const QImage &bitmap)
{
    // A matching bitmap is shared without copying its pixels. Any other is drawn unscaled from the
    // top left into the existing one, which keeps the item's size.
    if (bitmap.size() == _bitmap.size() && bitmap.format() == QImage::Format_RGB32) {
        _bitmap = bitmap;
    } else {
        _bitmap.fill(Qt::black);
        QPainter painter(&_bitmap);
        painter.drawImage(QPointF(0, 0), bitmap);
    }
    update();
}

QImage CaseStudyBackground::composePicture(const QImage &picture, QSize size, qreal scale)
{
    QImage bitmap(size, QImage::Format_RGB32);
    // An image is null for an empty size or when its memory cannot be had; a painter could not
    // open on it.
    if (bitmap.isNull())
        return bitmap;
    paintPicture(bitmap, picture, scale);
    return bitmap;
}

QImage CaseStudyBackground::placeholder(QSize size, const QImage &logo)
{
    QImage bitmap(size, QImage::Format_RGB32);
    if (bitmap.isNull())
        return bitmap;
    QPainter painter(&bitmap);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // Lighter towards the upper middle, where the titles stand, darker at the edges.
    const QPointF centre(size.width() * 0.5, size.height() * 0.42);
    // At 800 by 600 the diagonal is 1000, so the glow has radius 600 around (400, 252).
    QRadialGradient glow(centre, std::hypot(size.width(), size.height()) * 0.6);
    glow.setColorAt(0, QColor(0x3A, 0x4C, 0x5E));
    glow.setColorAt(0.55, QColor(0x22, 0x2F, 0x3C));
    glow.setColorAt(1, QColor(0x12, 0x19, 0x21));
    painter.fillRect(bitmap.rect(), glow);
    if (!logo.isNull()) {
        // The logo, at most a third of the width, a little below the middle.
        QSizeF shown = QSizeF(logo.size())
                           .scaled(size.width() / 3.0, size.height() / 4.0, Qt::KeepAspectRatio);
        // Never enlarged: on 900 by 600 the box is 300 by 150, but a logo of 200 by 100 stays at
        // 200 by 100.
        if (shown.width() > logo.width())
            shown = logo.size();
        const QRectF at(
            QPointF(centre.x() - shown.width() / 2, size.height() * 0.56 - shown.height() / 2),
            shown);
        painter.setOpacity(0.6);
        painter.drawImage(at, logo);
    }
    return bitmap;
}

QRectF CaseStudyBackground::boundingRect() const
{
    return QRectF(QPointF(0, 0), QSizeF(_bitmap.size()));
}

void CaseStudyBackground::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    // The bitmap is already at screen size: drawn on whole pixels, even when the
    // container sits at a half pixel, it stays sharp.
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QTransform t = painter->worldTransform();
    // Holds for no transform or a pure shift. An offset of 100.5 is floored to 100, which avoids
    // resampling; scaled or rotated views take the ordinary path.
    if (t.type() <= QTransform::TxTranslate) {
        painter->save();
        painter->resetTransform();
        painter->drawImage(QPointF(std::floor(t.dx()), std::floor(t.dy())), _bitmap);
        painter->restore();
    } else {
        painter->drawImage(QPointF(0, 0), _bitmap);
    }
}

void CaseStudyBackground::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    _pressed = event->button() == Qt::LeftButton;
    _pressPos = event->scenePos();
    // Accepting makes this item the mouse grabber, which is what brings it the release.
    event->setAccepted(_pressed);
}

void CaseStudyBackground::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (!_pressed)
        return;
    _pressed = false;
    const QPointF moved = event->scenePos() - _pressPos;
    // A move of (80, 30) is a swipe to the right. (80, 45) is not, as 80 does not exceed 90, and
    // it is too long for a tap, so nothing is emitted.
    if (std::abs(moved.x()) >= SWIPE_DISTANCE && std::abs(moved.x()) > 2 * std::abs(moved.y()))
        emit swiped(moved.x() > 0 ? 1 : -1);
    else if (std::hypot(moved.x(), moved.y()) < TAP_SLOP)
        emit tapped();
}
