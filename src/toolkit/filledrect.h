/*
 * Offers a rectangle whose width, height and colour are Qt properties, so that they can be set by
 * name, as a property animation does. Width and height are not stored separately: their setters
 * combine the new value with the other side and go through setSize().
 */
#pragma once

#include <QColor>
#include <QGraphicsObject>
#include <QSizeF>

// A filled rectangle from (0, 0), optionally with rounded corners: list backgrounds,
// the measure of a scroller's visible area, the parts of small controls.
class FilledRect : public QGraphicsObject
{
    Q_OBJECT
    Q_PROPERTY(qreal width READ width WRITE setWidth)
    Q_PROPERTY(qreal height READ height WRITE setHeight)
    Q_PROPERTY(QColor color READ color WRITE setColor)
public:
    // A default QSizeF is -1 by -1, not zero, so width() and height() return -1 until they are
    // set, and both sides need a value before the rectangle has an area.
    explicit FilledRect(QSizeF size = {}, QColor color = Qt::white,
                        QGraphicsItem *parent = nullptr);

    QSizeF size() const { return _size; }
    void setSize(QSizeF size);
    qreal width() const { return _size.width(); }
    void setWidth(qreal width) { setSize(QSizeF(width, _size.height())); }
    qreal height() const { return _size.height(); }
    void setHeight(qreal height) { setSize(QSizeF(_size.width(), height)); }

    QColor color() const { return _color; }
    void setColor(QColor color);
    qreal cornerRadius() const { return _radius; }
    void setCornerRadius(qreal radius);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QSizeF _size;
    QColor _color;
    qreal _radius = 0;
};
