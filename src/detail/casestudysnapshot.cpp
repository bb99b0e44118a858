/*
 * Keeps a still image and paints it at the item's origin. capture() renders into a spare bitmap
 * and swaps it with the shown one, so both must have the same size.
 */
#include "detail/casestudysnapshot.h"

#include "toolkit/itempainter.h"

#include <QPainter>

CaseStudySnapshot::CaseStudySnapshot(QSize size, QGraphicsItem *parent)
    : QGraphicsObject(parent), _bitmap(size, QImage::Format_RGB32),
      _scratch(size, QImage::Format_RGB32)
{
    _bitmap.fill(Qt::black);
    setAcceptedMouseButtons(Qt::NoButton);
}

void CaseStudySnapshot::clear(QColor colour)
{
    _bitmap.fill(colour);
    update();
}

void CaseStudySnapshot::capture(QGraphicsItem *item)
{
    // Drawn into the spare bitmap: the snapshot on screen may be part of the picture.
    _scratch.fill(Qt::black);
    QPainter painter(&_scratch);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                           QPainter::TextAntialiasing);
    ItemPainter::paint(&painter, item);
    // The painter must let go of the spare bitmap before the swap.
    painter.end();
    // Exchanges the images without copying pixels; the old picture becomes the spare, which the
    // next capture overwrites.
    _bitmap.swap(_scratch);
    update();
}

QRectF CaseStudySnapshot::boundingRect() const
{
    return QRectF(QPointF(0, 0), QSizeF(_bitmap.size()));
}

void CaseStudySnapshot::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->drawImage(QPointF(0, 0), _bitmap);
}
