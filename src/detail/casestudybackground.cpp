#include "detail/casestudybackground.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>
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

void CaseStudyBackground::drawPicture(const QImage &picture, qreal scale)
{
    QPainter painter(&_bitmap);
    painter.fillRect(_bitmap.rect(), Qt::white);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setTransform(QTransform::fromScale(scale, scale));
    // Only the part that lands in the bitmap is drawn: the photograph is cut at the
    // bitmap's size, and what it does not cover stays white.
    const QRectF source(0, 0, std::min<qreal>(picture.width(), _bitmap.width() / scale),
                        std::min<qreal>(picture.height(), _bitmap.height() / scale));
    painter.drawImage(source, picture, source);
    painter.end();
    update();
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
    event->setAccepted(_pressed);
}

void CaseStudyBackground::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (!_pressed)
        return;
    _pressed = false;
    const QPointF moved = event->scenePos() - _pressPos;
    if (std::abs(moved.x()) >= SWIPE_DISTANCE && std::abs(moved.x()) > 2 * std::abs(moved.y()))
        emit swiped(moved.x() > 0 ? 1 : -1);
    else if (std::hypot(moved.x(), moved.y()) < TAP_SLOP)
        emit tapped();
}
