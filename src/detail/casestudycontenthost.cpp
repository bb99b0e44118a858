/*
 * One stored rectangle serves as both the bounding box and the shape, so changing it moves the
 * clip edge too.
 */
#include "detail/casestudycontenthost.h"

#include <QPainterPath>

CaseStudyContentHost::CaseStudyContentHost(QGraphicsItem *parent) : DisplayObject(parent)
{
    setFlag(ItemClipsChildrenToShape, true);
    setAcceptedMouseButtons(Qt::NoButton);
}

void CaseStudyContentHost::setMaskRect(const QRectF &rect)
{
    if (rect == _mask)
        return;
    // Qt has to be told while boundingRect() still returns the old rectangle.
    prepareGeometryChange();
    _mask = rect;
}

QRectF CaseStudyContentHost::boundingRect() const
{
    return _mask;
}

QPainterPath CaseStudyContentHost::shape() const
{
    QPainterPath path;
    path.addRect(_mask);
    return path;
}
