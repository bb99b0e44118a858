/*
 * Lays out the start-up screen from a background, an optional logo and an optional notice.
 * setScreenSize() does all the positioning, so the constructor and showNotice() both end by
 * calling it. The pictures are child items, deleted along with this one.
 */
#include "shell/androidstartup.h"

#include "artwork/artwork.h"
#include "shell/startupnotice.h"

#include <QGraphicsPixmapItem>

AndroidStartup::AndroidStartup(QSizeF screen, bool showLogo, QGraphicsItem *parent)
    : DisplayObject(parent)
{
    // Created before the logo, because sibling items are painted in the order they were added.
    _background = new QGraphicsPixmapItem(this);
    // The logo is drawn only where it shows.
    _logo = new QGraphicsPixmapItem(
        showLogo ? Artwork::pixmap(QStringLiteral("shell/startup_logo.svg")) : QPixmap(), this);
    _logo->setVisible(showLogo);
    setScreenSize(screen);
}

void AndroidStartup::setScreenSize(QSizeF screen)
{
    // Must come before _size changes, since boundingRect() is computed from it and the scene needs
    // the old area.
    prepareGeometryChange();
    _size = screen;
    _background->setPixmap(
        Artwork::pixmap(QStringLiteral("shell/startup_background.svg"), screen.toSize()));
    const QSize logoSize = Artwork::naturalSize(QStringLiteral("shell/startup_logo.svg"));
    _logo->setPos((screen.width() - logoSize.width()) / 2,
                  (screen.height() - logoSize.height()) / 2);
    if (!_notice)
        return;
    // The notice is centred; with the logo, the two are centred together, the logo above.
    constexpr qreal gap = 24;
    _notice->fitWidth(screen.width());
    const QSizeF notice = _notice->boundingRect().size();
    qreal top = (screen.height() - notice.height()) / 2;
    if (_logo->isVisible()) {
        // On a screen 600 high with a logo of 200 and a notice of 100, the logo starts at (600 -
        // 200 - 24 - 100) / 2 = 138 and the notice at 362.
        const qreal logoTop =
            qMax<qreal>(0, (screen.height() - logoSize.height() - gap - notice.height()) / 2);
        _logo->setY(logoTop);
        top = logoTop + logoSize.height() + gap;
    }
    // The inner limit keeps the bottom edge on the screen; the outer one wins for a notice taller
    // than the screen, so its top stays visible.
    _notice->setPos((screen.width() - notice.width()) / 2,
                    qMax<qreal>(0, qMin(top, screen.height() - notice.height())));
}

void AndroidStartup::showNotice(StartupNotice *notice)
{
    dismissNotice();
    _notice = notice;
    _notice->setParentItem(this);
    setScreenSize(_size);
}

StartupNotice *AndroidStartup::notice() const
{
    return _notice;
}

void AndroidStartup::dismissNotice()
{
    if (!_notice)
        return;
    _notice->setVisible(false);
    _notice->deleteLater();
    // Cleared at once, so notice() returns null even though the object lives until the event loop
    // deletes it.
    _notice = nullptr;
}

QRectF AndroidStartup::boundingRect() const
{
    return QRectF(QPointF(0, 0), _size);
}

bool AndroidStartup::isLogoVisible() const
{
    return _logo->isVisible();
}
