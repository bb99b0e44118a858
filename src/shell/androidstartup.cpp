#include "shell/androidstartup.h"

#include "artwork/artwork.h"

#include <QGraphicsPixmapItem>

AndroidStartup::AndroidStartup(QSizeF screen, bool showLogo, QGraphicsItem *parent)
    : DisplayObject(parent)
{
    _background = new QGraphicsPixmapItem(this);
    _logo =
        new QGraphicsPixmapItem(Artwork::pixmap(QStringLiteral("shell/startup_logo.svg")), this);
    _logo->setVisible(showLogo);
    setScreenSize(screen);
}

void AndroidStartup::setScreenSize(QSizeF screen)
{
    prepareGeometryChange();
    _size = screen;
    _background->setPixmap(
        Artwork::pixmap(QStringLiteral("shell/startup_background.svg"), screen.toSize()));
    const QSize logoSize = Artwork::naturalSize(QStringLiteral("shell/startup_logo.svg"));
    _logo->setPos((screen.width() - logoSize.width()) / 2,
                  (screen.height() - logoSize.height()) / 2);
}

QRectF AndroidStartup::boundingRect() const
{
    return QRectF(QPointF(0, 0), _size);
}

bool AndroidStartup::isLogoVisible() const
{
    return _logo->isVisible();
}
