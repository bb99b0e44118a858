#pragma once

#include "platform/displayobject.h"

#include <QSize>
#include <QVideoFrame>

// The live camera picture of the scan screen, at the size the camera delivers. It shows
// the latest frame it was given (converted for painting only when the scene draws it)
// over a dark backdrop; without frames it shows the backdrop, and, on a device that
// cannot scan, a crossed-out camera in its middle.
class ScanCameraView : public DisplayObject
{
    Q_OBJECT
public:
    explicit ScanCameraView(QSize size, QGraphicsItem *parent = nullptr);

    QSize size() const { return _size; }
    void setSize(QSize size);

    void setFrame(const QVideoFrame &frame);
    QVideoFrame frame() const { return _frame; }
    void clearFrame();

    void setUnavailable(bool unavailable);
    bool isUnavailable() const { return _unavailable; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QSize _size;
    QVideoFrame _frame;
    bool _unavailable = false;
};
