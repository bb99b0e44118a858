#pragma once

#include <QGraphicsObject>
#include <QImage>
#include <QPointF>

// The photograph behind the case-study screen: one opaque bitmap, allocated once and
// redrawn for each design, that takes taps and horizontal swipes.
//
// A swipe is a press and release that moved at least SWIPE_DISTANCE mostly sideways;
// its offset is +1 towards the right and -1 towards the left. A press and release that
// moved less than TAP_SLOP is a tap.
class CaseStudyBackground : public QGraphicsObject
{
    Q_OBJECT
public:
    static constexpr qreal SWIPE_DISTANCE = 60;
    static constexpr qreal TAP_SLOP = 12;

    explicit CaseStudyBackground(QSize size, QGraphicsItem *parent = nullptr);

    QImage &bitmap() { return _bitmap; }
    const QImage &bitmap() const { return _bitmap; }
    void clear(QColor colour = Qt::black);
    // Draws the picture scaled by scale, smoothed, over opaque white.
    void drawPicture(const QImage &picture, qreal scale);
    // Shows a bitmap made by composePicture() or placeholder() (of the bitmap's size and
    // format; anything else is converted and cut or padded with black).
    void setBitmap(const QImage &bitmap);

    // What drawPicture() draws, as a new bitmap of that size: safe on any thread.
    static QImage composePicture(const QImage &picture, QSize size, qreal scale);
    // The picture shown when a design's photograph cannot be loaded: a soft, dark
    // blue-grey gradient with the logo (any picture with alpha) in its middle, faint.
    // Safe on any thread.
    static QImage placeholder(QSize size, const QImage &logo);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    void tapped();
    void swiped(int offsetX);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    QImage _bitmap;
    QPointF _pressPos;
    bool _pressed = false;
};
