#pragma once

#include "platform/displayobject.h"

#include <QPixmap>
#include <QSizeF>

// The full-screen touch blocker under a modal dialog: a dimming veil (the StageBlocker
// artwork) that takes every press, so that nothing below it can be touched while the
// dialog is open. It covers the rectangle (0, 0) to size in its own coordinates; its
// owner places it so that this is the whole screen.
//
// The veil fades (veil, 0 to 1) while the blocker itself stays opaque and ignores its
// parent's opacity: a fully transparent item takes no touches, and the blocker must take
// them from the first moment of a dialog's fade-in to the last of its fade-out.
class StageBlocker : public DisplayObject
{
    Q_OBJECT
    Q_PROPERTY(qreal veil READ veil WRITE setVeil)
public:
    explicit StageBlocker(QSizeF size, QGraphicsItem *parent = nullptr);

    void setSize(QSizeF size);
    QSizeF size() const { return _size; }

    qreal veil() const { return _veilOpacity; }
    void setVeil(qreal opacity);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;

private:
    QSizeF _size;
    QPixmap _veil;
    qreal _veilOpacity = 1;
};
