#pragma once

#include "platform/displayobject.h"

#include <QImage>
#include <QSizeF>

// The glass of a dialog: a rounded panel showing a blurred, whitened copy of what lies
// behind it, with a soft shadow and a light edge. refresh() takes the copy of the
// display item below (the application) where the panel now stands on screen; the copy
// is kept until the next refresh.
class FrostedPanel : public DisplayObject
{
    Q_OBJECT
public:
    static constexpr qreal RADIUS = 16;

    explicit FrostedPanel(QGraphicsItem *parent = nullptr);

    void setSize(QSizeF size);
    QSizeF size() const { return _size; }

    // background is drawn in scene coordinates (it is the display's root).
    void refresh(QGraphicsItem *background);
    const QImage &glass() const { return _glass; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QSizeF _size;
    QImage _glass;     // the blurred copy, with a margin around the panel
    QPointF _glassPos; // where its top-left lies in panel coordinates
};
