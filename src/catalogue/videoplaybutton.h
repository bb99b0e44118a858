#pragma once

#include "toolkit/tapbutton.h"

#include <QPixmap>

class TapGate;

// The play control of a video tile (artwork media/video_thumbnail_play.svg), dimmed while
// the finger is on it. clicked() follows a tap; the list's gate switches its taps off
// while the list moves.
class VideoPlayButton : public TapButton
{
    Q_OBJECT
public:
    explicit VideoPlayButton(QGraphicsItem *parent = nullptr);

    void setTapGate(TapGate *gate);
    qreal width() const { return boundingRect().width(); }
    qreal height() const { return boundingRect().height(); }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QPixmap _pixmap;
};
