#pragma once

#include <QGraphicsObject>

// Base of every display container and widget: a graphics object that draws nothing
// itself (its children do) and tells when it joins or leaves the displayed scene.
// Subclasses that draw override boundingRect() and paint().
class DisplayObject : public QGraphicsObject
{
    Q_OBJECT
public:
    explicit DisplayObject(QGraphicsItem *parent = nullptr);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    bool isOnStage() const { return scene() != nullptr; }

signals:
    void addedToStage();
    void removedFromStage();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
};
