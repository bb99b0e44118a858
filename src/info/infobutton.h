#pragma once

#include "toolkit/tapbutton.h"

#include <QPixmap>
#include <QString>

// A button of the info page: a rounded face with an icon of the bundled artwork and a
// label beside it, brighter while the finger is on it. clicked() follows a tap. While
// switched off (setUsable(false)) it is dimmed and takes no taps.
class InfoButton : public TapButton
{
    Q_OBJECT
public:
    static constexpr int HEIGHT = 40;

    InfoButton(const QString &icon, const QString &label, qreal width,
               QGraphicsItem *parent = nullptr);

    QString label() const { return _label; }
    void setUsable(bool usable);
    bool isUsable() const { return _usable; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QPixmap _icon;
    QString _label;
    qreal _width;
    bool _usable = true;
};
