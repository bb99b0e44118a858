#include "toolkit/picturebutton.h"

#include "artwork/artwork.h"

#include <QCursor>
#include <QPainter>

PictureButton::PictureButton(QGraphicsItem *parent) : TapButton(parent)
{
    setTappable(false);
}

PictureButton::PictureButton(const QString &artwork, QSize size, QGraphicsItem *parent)
    : PictureButton(parent)
{
    setPixmap(Artwork::pixmap(artwork, size));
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
    return QRectF(QPointF(0, 0), _pixmap.deviceIndependentSize());
}

void PictureButton::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (_pixmap.isNull())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(boundingRect(), _pixmap, QRectF(_pixmap.rect()));
}
