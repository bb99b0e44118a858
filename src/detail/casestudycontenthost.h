#pragma once

#include "platform/displayobject.h"

// The container of the case-study screen that holds the view on show: it clips the view
// to the mask rectangle (the clip area) and takes no pointer input itself.
class CaseStudyContentHost : public DisplayObject
{
    Q_OBJECT
public:
    explicit CaseStudyContentHost(QGraphicsItem *parent = nullptr);

    void setMaskRect(const QRectF &rect);
    QRectF maskRect() const { return _mask; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;

private:
    QRectF _mask;
};
