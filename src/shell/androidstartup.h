#pragma once

#include "platform/displayobject.h"

#include <QPointer>

class QGraphicsPixmapItem;
class StartupNotice;

// The start-up screen: a background stretched over the whole screen and, on Android
// only, the logo centred on it. It can carry one notice (StartupNotice) saying why the
// catalogue cannot be stored or opened, centred below the logo.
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

    // Shows the notice (taking it), replacing one shown before.
    void showNotice(StartupNotice *notice);
    // Hides the notice and deletes it later (its button may be handling a tap); the
    // start-up screen shows its background alone again.
    void dismissNotice();
    StartupNotice *notice() const;

private:
    QSizeF _size;
    QGraphicsPixmapItem *_background = nullptr;
    QGraphicsPixmapItem *_logo = nullptr;
    QPointer<StartupNotice> _notice;
};
