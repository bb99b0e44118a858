#pragma once

#include "platform/displayobject.h"

class QGraphicsPixmapItem;

// The start-up screen: a background stretched over the whole screen and, on Android
// only, the logo centred on it.
class AndroidStartup : public DisplayObject
{
    Q_OBJECT
public:
    explicit AndroidStartup(QSizeF screen, bool showLogo, QGraphicsItem *parent = nullptr);

    QRectF boundingRect() const override;
    void setScreenSize(QSizeF screen);
    bool isLogoVisible() const;
    QGraphicsItem *background_mc() const { return _background; }
    QGraphicsItem *logo_mc() const { return _logo; }

private:
    QSizeF _size;
    QGraphicsPixmapItem *_background = nullptr;
    QGraphicsPixmapItem *_logo = nullptr;
};
