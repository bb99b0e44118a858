/*
 * Shows a pixmap as an item that takes presses only on request. The pixmap determines the bounding
 * rectangle, so an empty button has no area and paints nothing. Built from artwork, the button
 * also gets an accessible name when the file name contains a known word.
 */
#include "toolkit/picturebutton.h"

#include "artwork/artwork.h"
#include "platform/accessibleitem.h"

#include <QCursor>
#include <QPainter>

PictureButton::PictureButton(QGraphicsItem *parent) : TapButton(parent)
{
    // Graphics items accept all mouse buttons by default, so without this a plain picture would
    // catch presses meant for items below it.
    setTappable(false);
}

PictureButton::PictureButton(const QString &artwork, QSize size, QGraphicsItem *parent)
    : PictureButton(parent)
{
    setPixmap(Artwork::pixmap(artwork, size));
    // Arrows and media controls are named by what their artwork shows; other pictures
    // (logos) by the screen that knows where they lead.
    const QString file = artwork.section(QLatin1Char('/'), -1);
    // The first match wins, so "replay" has to be tested before "play", which it contains. Only
    // the part after the last slash counts; without a match no name is set.
    QString name;
    if (file.contains(QLatin1String("prev")))
        name = tr("Previous");
    else if (file.contains(QLatin1String("next")))
        name = tr("Next");
    else if (file.contains(QLatin1String("close")))
        name = tr("Close");
    else if (file.contains(QLatin1String("replay")))
        name = tr("Replay");
    else if (file.contains(QLatin1String("pause")))
        name = tr("Pause");
    else if (file.contains(QLatin1String("play")))
        name = tr("Play");
    if (!name.isEmpty())
        AccessibleItem::of(this)->setName(name);
}

void PictureButton::setPixmap(const QPixmap &pixmap)
{
    prepareGeometryChange();
    _pixmap = pixmap;
    update();
}

void PictureButton::clear()
{
    setPixmap(QPixmap());
}

void PictureButton::setTappable(bool tappable)
{
    setTakesTaps(tappable);
    setAcceptedMouseButtons(tappable ? Qt::LeftButton : Qt::NoButton);
    if (tappable)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

QRectF PictureButton::boundingRect() const
{
    if (_pixmap.isNull())
        return {};
    // Logical size: a pixmap of 200 by 100 pixels with a device pixel ratio of 2 covers 100 by 50.
    // Painting therefore passes the source rectangle separately, in raw pixels.
    return QRectF(QPointF(0, 0), _pixmap.deviceIndependentSize());
}

void PictureButton::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (_pixmap.isNull())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(boundingRect(), _pixmap, QRectF(_pixmap.rect()));
}
