#pragma once

#include "toolkit/tapbutton.h"

#include <QString>

class TapGate;

// The learn-more button of a video tile: a small rounded button with its label and a
// chevron, darker while the finger is on it. clicked() follows a tap; the list's gate
// switches its taps off while the list moves.
class LearnMoreButton : public TapButton
{
    Q_OBJECT
public:
    static constexpr qreal HEIGHT = 30;

    explicit LearnMoreButton(const QString &label, QGraphicsItem *parent = nullptr);

    QString label() const { return _label; }
    void setTapGate(TapGate *gate);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QString _label;
    qreal _width = 0;
};
