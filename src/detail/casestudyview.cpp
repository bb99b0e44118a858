#include "detail/casestudyview.h"

#include <QEvent>
#include <QGraphicsSceneMouseEvent>

CaseStudyView::CaseStudyView(QGraphicsItem *parent) : DisplayObject(parent)
{
    setFiltersChildEvents(true);
    // Presses on the view's empty parts belong to the view (and so to its scroller),
    // not to the photograph below.
    setAcceptedMouseButtons(Qt::LeftButton);
}

void CaseStudyView::setChildrenTakeTouches(bool take)
{
    _childrenTakeTouches = take;
}

QRectF CaseStudyView::boundingRect() const
{
    return QRectF(0, 0, viewWidth(), viewHeight());
}

void CaseStudyView::sizeChanged()
{
    prepareGeometryChange();
}

bool CaseStudyView::sceneEventFilter(QGraphicsItem *, QEvent *event)
{
    if (_childrenTakeTouches)
        return false;
    switch (event->type()) {
    case QEvent::GraphicsSceneMousePress:
    case QEvent::GraphicsSceneMouseRelease:
    case QEvent::GraphicsSceneMouseDoubleClick:
    case QEvent::GraphicsSceneMouseMove:
        return true;
    default:
        return false;
    }
}

void CaseStudyView::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // Taken here so that a press between the view's texts neither reaches the
    // photograph (a tap there returns home) nor anything else below.
    event->accept();
}
