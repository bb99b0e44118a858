#pragma once

#include "toolkit/tapbutton.h"

#include <QPixmap>
#include <QString>

// A round artwork button of the featured slider (previous, next). It darkens slightly
// while pressed and reports a tap (clicked()) when released over its circle. The press
// is taken, so a tap on the button never reaches the slider's own hit area below it. It
// shows while it is available (the slider can page) and not covered (the list lies over
// it); otherwise it fades out and takes no taps.
class SliderButton : public TapButton
{
    Q_OBJECT
public:
    // artwork is the name below ":/artwork/", for example "catalogue/next_button.svg".
    explicit SliderButton(const QString &artwork, QGraphicsItem *parent = nullptr);

    qreal width() const { return _size.width(); }
    qreal height() const { return _size.height(); }

    void setAvailable(bool available, int fadeMs = 250);
    void setCovered(bool covered, int fadeMs = 250);
    bool isShown() const { return _available && !_covered; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QSizeF _size;
    QPixmap _picture;
    bool _available = true;
    bool _covered = false;
    bool _shown = true;

    void applyShown(int fadeMs);
};
