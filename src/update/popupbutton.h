#pragma once

#include "toolkit/tapbutton.h"

#include <QString>

// A labelled button of a dialog: a rounded key at least 48 points high, filled in the
// accent colour (Primary) or drawn as an outline (Secondary). While it takes no taps it
// is drawn faded. Taps are reported with clicked().
class PopupButton : public TapButton
{
    Q_OBJECT
public:
    enum class Kind { Primary, Secondary };

    static constexpr qreal HEIGHT = 48;
    static constexpr qreal MIN_WIDTH = 120;

    PopupButton(const QString &label, Kind kind, QGraphicsItem *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const { return _label; }

    // A faded button takes no taps.
    void setTappable(bool tappable);
    bool isTappable() const { return _tappable; }

    qreal width() const { return _width; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QString _label;
    Kind _kind;
    qreal _width = MIN_WIDTH;
    bool _tappable = true;
};
