/*
 * Flows children left to right in one pass, breaking rows by where a child would start, and
 * reports the extent they cover. Each setter lays out again at once.
 */
#include "toolkit/tilelayout.h"

#include "toolkit/displaygeometry.h"

TileLayout::TileLayout(qreal width, QGraphicsItem *parent) : LayoutContainer(parent), _w(width)
{}

void TileLayout::setRowWidth(qreal width)
{
    _w = width;
    layout();
}

void TileLayout::setHorizontalGap(qreal gap)
{
    _horizontalGap = gap;
    layout();
}

void TileLayout::setVerticalGap(qreal gap)
{
    _verticalGap = gap;
    layout();
}

QSizeF TileLayout::layoutChildren()
{
    qreal x = 0;
    qreal y = 0;
    QRectF used;
    for (QGraphicsItem *child : children()) {
        const QRectF shown = DisplayGeometry::displayedRect(child);
        // At a row width of 200, a child starting at 200 stays and one at 201 opens a new row.
        if (x > _w) {
            x = 0;
            y += shown.height() + _verticalGap;
        }
        placeChild(child, x, y);
        used |= QRectF(x, y, shown.width(), shown.height());
        x += shown.width() + _horizontalGap;
    }
    return QSizeF(std::max<qreal>(0, used.right()), std::max<qreal>(0, used.bottom()));
}
