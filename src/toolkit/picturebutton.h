#pragma once

#include "toolkit/tapbutton.h"

#include <QPixmap>

// A picture that can take taps: the previous and next buttons, the certification logos,
// the partner logo. Until setTappable(true) it lets presses through to what lies below.
class PictureButton : public TapButton
{
    Q_OBJECT
public:
    explicit PictureButton(QGraphicsItem *parent = nullptr);
    // A picture of the bundled artwork at its natural size (or the given size).
    explicit PictureButton(const QString &artwork, QSize size = {},
                           QGraphicsItem *parent = nullptr);

    void setPixmap(const QPixmap &pixmap);
    QPixmap pixmap() const { return _pixmap; }
    void clear();
    bool isEmpty() const { return _pixmap.isNull(); }

    void setTappable(bool tappable);

    qreal width() const { return boundingRect().width(); }
    qreal height() const { return boundingRect().height(); }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QPixmap _pixmap;
};
