#pragma once

#include <QGraphicsObject>
#include <QImage>

// A still picture of the whole case-study screen that covers a change of design while
// paging. Its bitmaps are allocated once, at screen size, and redrawn. Like any picture
// it lets presses through to what lies below.
class CaseStudySnapshot : public QGraphicsObject
{
    Q_OBJECT
public:
    explicit CaseStudySnapshot(QSize size, QGraphicsItem *parent = nullptr);

    const QImage &bitmap() const { return _bitmap; }
    void clear(QColor colour = Qt::black);
    // Draws item (with its visible children, in its own coordinates) into the snapshot.
    // The snapshot may itself be part of what is drawn.
    void capture(QGraphicsItem *item);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QImage _bitmap;
    QImage _scratch;
};
