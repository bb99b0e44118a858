#pragma once

#include "toolkit/tapbutton.h"

#include <QPixmap>
#include <QString>

// One button of the navigation strip: a line icon with a short label above the strip's
// colour. It has three looks, each reached by a 0.25 s fade:
// - enable(): normal colours, fully opaque, hand cursor;
// - setActive(): drawn entirely in white, fully opaque; taps still come through;
// - remove(): faded to transparent and hidden; takes no taps from the moment it is
//   removed.
// Taps are reported with clicked() (TapButton).
// Both colourings are rendered once into cached bitmaps; painting only blends them.
class SidebarButton : public TapButton
{
    Q_OBJECT
    Q_PROPERTY(qreal tint READ tint WRITE setTint)
public:
    enum class Look { Normal, Active, Removed };

    static constexpr int WIDTH = 55;
    static constexpr int HEIGHT = 60;
    static constexpr int FADE_MS = 250;

    // icon is the artwork name ("shell/home.svg"); label may be empty.
    SidebarButton(const QString &icon, const QString &label, QGraphicsItem *parent = nullptr);

    void enable();
    void setActive();
    void remove();

    // Shows a look at once, without a fade (used while building the strip).
    void setLookImmediately(Look look);

    Look look() const { return _look; }
    QString label() const { return _label; }

    // 0 draws the normal colours, 1 draws white.
    qreal tint() const { return _tint; }
    void setTint(qreal tint);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QPixmap render(const QColor &colour, bool withMarker) const;
    void applyLook();

    QString _icon;
    QString _label;
    QPixmap _normal;
    QPixmap _white;
    Look _look = Look::Normal;
    qreal _tint = 0;
};
