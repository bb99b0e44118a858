#pragma once

#include "toolkit/tapbutton.h"

class QGraphicsSimpleTextItem;
class ToggleSwitch;

// A switch of the info page with what it does written beside it: a label, a short hint
// under it and the ToggleSwitch at the right. A tap anywhere on the row flips the switch,
// as a tap on the switch does, so the small switch is not the only target.
class InfoSwitchRow : public TapButton
{
    Q_OBJECT
public:
    static constexpr int HEIGHT = 40;

    InfoSwitchRow(const QString &label, const QString &hint, qreal width,
                  QGraphicsItem *parent = nullptr);

    ToggleSwitch *toggle() const { return _toggle; }
    QString label() const;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    ToggleSwitch *_toggle = nullptr;
    QGraphicsSimpleTextItem *_label_txt = nullptr;
    QGraphicsSimpleTextItem *_hint_txt = nullptr;
    qreal _width;
};
