/*
 * Draws a pixmap as a button and fades it through the tap handler's press state. The button is as
 * large as the pixmap in device-independent units: 100 pixels at a ratio of 2 give 50. That size
 * never changes after construction, so no geometry change has to be announced.
 */
#include "catalogue/videoplaybutton.h"

#include "artwork/artwork.h"
#include "platform/accessibleitem.h"
#include "toolkit/taphandler.h"

#include <QCursor>
#include <QPainter>

VideoPlayButton::VideoPlayButton(QGraphicsItem *parent)
    : TapButton(parent), _pixmap(Artwork::pixmap(QStringLiteral("media/video_thumbnail_play.svg")))
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setCursor(Qt::PointingHandCursor);
    connect(tapHandler(), &TapHandler::pressedChanged, this,
            [this](bool pressed) { setOpacity(pressed ? 0.7 : 1.0); });
    AccessibleItem::of(this)->setName(tr("Play video"));
}

void VideoPlayButton::setTapGate(TapGate *gate)
{
    tapHandler()->setGate(gate);
}

QRectF VideoPlayButton::boundingRect() const
{
    return QRectF(QPointF(0, 0), _pixmap.deviceIndependentSize());
}

void VideoPlayButton::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(QPointF(0, 0), _pixmap);
}
