/*
 * Picks an age emblem from a design's type and ages and paints it from a cached picture. setIcon()
 * goes through stateFor() to setState(), which keeps only states that artworkFor() knows; paint()
 * looks the artwork up again from the kept state.
 */
#include "catalogue/ageicon.h"

#include "artwork/artwork.h"
#include "content/contentschema.h"

#include <QPainter>

AgeIcon::AgeIcon(QGraphicsItem *parent) : DisplayObject(parent)
{
    setFlag(ItemHasNoContents, false);
    // Presses go through the emblem to whatever lies below it.
    setAcceptedMouseButtons(Qt::NoButton);
}

QString AgeIcon::stateFor(const QString &designType, const QString &ages)
{
    if (designType.toLower() == FEATURED)
        return FEATURED;
    const QString first = ages.section(ContentSchema::LIST_SEPARATOR, 0, 0);
    if (first == AGE_5_12 || first == AGE_2_5 || first == AGE_6_23)
        return first;
    return {};
}

QString AgeIcon::artworkFor(const QString &state)
{
    if (state == FEATURED)
        return QStringLiteral("catalogue/age_featured.svg");
    if (state == AGE_5_12)
        return QStringLiteral("catalogue/age_5_12.svg");
    if (state == AGE_2_5)
        return QStringLiteral("catalogue/age_2_5.svg");
    if (state == AGE_6_23)
        return QStringLiteral("catalogue/age_6_23.svg");
    return {};
}

void AgeIcon::setIcon(const QString &designType, const QString &ages)
{
    setState(stateFor(designType, ages));
}

void AgeIcon::setState(const QString &state)
{
    // Unknown names all become the empty state, so going from one to another repaints nothing.
    const QString known = artworkFor(state).isEmpty() ? QString() : state;
    if (known == _state)
        return;
    _state = known;
    update();
}

void AgeIcon::setSize(QSizeF size)
{
    if (size == _size)
        return;
    // Must come before _size changes, as the scene still needs the old bounds.
    prepareGeometryChange();
    _size = size;
}

QRectF AgeIcon::boundingRect() const
{
    return QRectF(QPointF(0, 0), _size);
}

void AgeIcon::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QString artwork = artworkFor(_state);
    if (artwork.isEmpty())
        return;
    // Drawn from a picture rendered once per state and device size: lists show hundreds
    // of icons, and rendering the vector artwork each time is slow.
    const QRectF device = painter->deviceTransform().mapRect(boundingRect());
    // At least one pixel each way: for an empty size Artwork::pixmap() would render the natural
    // size instead.
    const QSize pixels = device.size().toSize().expandedTo(QSize(1, 1));
    // The size is already in device pixels, hence the ratio of 1: 30 by 30 points under a scale of
    // 2 ask for 60 by 60.
    const QPixmap picture = Artwork::pixmap(artwork, pixels, 1.0);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(boundingRect(), picture, QRectF(picture.rect()));
}
