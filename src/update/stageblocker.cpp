/*
 * Covers a rectangle with a veil picture and ends mouse presses that land on it. The veil's
 * strength is applied in paint() alone, so presses are still taken at veil 0.
 */
#include "update/stageblocker.h"

#include "artwork/artwork.h"
#include "platform/accessibleitem.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>

StageBlocker::StageBlocker(QSizeF size, QGraphicsItem *parent) : DisplayObject(parent)
{
    setFlag(ItemHasNoContents, false);
    setFlag(ItemIgnoresParentOpacity, true);
    setAcceptedMouseButtons(Qt::AllButtons);
    setSize(size);
    // Whatever lies beneath is out of reach, for assistive technology too.
    AccessibleItem::describe(this, QAccessible::NoRole)->setBlocker(true);
}

void StageBlocker::setSize(QSizeF size)
{
    // Announced before _size changes, because boundingRect() reads it.
    prepareGeometryChange();
    _size = size;
    // toSize() rounds to whole numbers, so the picture can differ slightly from _size; paint()
    // stretches it over the exact rectangle.
    _veil = Artwork::pixmap(QStringLiteral("update/stage_blocker.svg"), size.toSize());
}

void StageBlocker::setVeil(qreal opacity)
{
    _veilOpacity = qBound(0.0, opacity, 1.0);
    update();
}

QRectF StageBlocker::boundingRect() const
{
    return QRectF(QPointF(0, 0), _size);
}

void StageBlocker::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setOpacity(_veilOpacity);
    painter->drawPixmap(boundingRect(), _veil, QRectF(_veil.rect()));
}

void StageBlocker::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // Taken and dropped: the press ends here.
    event->accept();
}
