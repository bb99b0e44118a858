/*
 * Draws a rounded track and, over it, a fill whose width follows a clamped percentage; a repaint
 * is requested only when that percentage changes.
 */
#include "update/progressbar.h"

#include "update/popupstyle.h"

#include <QPainter>

ProgressBar::ProgressBar(qreal width, QGraphicsItem *parent) : DisplayObject(parent), _width(width)
{
    // Qt does not call paint() while this flag is set.
    setFlag(ItemHasNoContents, false);
    setAcceptedMouseButtons(Qt::NoButton);
}

void ProgressBar::setPercent(int percent)
{
    // Clamped before the comparison, so 130 after 100 counts as no change.
    percent = qBound(0, percent, 100);
    if (percent == _percent)
        return;
    _percent = percent;
    update();
}

QRectF ProgressBar::boundingRect() const
{
    return QRectF(0, 0, _width, HEIGHT);
}

// For a width of 300, 50 % fills 150, while 1 % would give 3 and is raised to 12. At 0 the early
// return keeps that minimum from showing as a dot.
void ProgressBar::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    const qreal radius = HEIGHT / 2;
    painter->setBrush(PopupStyle::TRACK);
    painter->drawRoundedRect(boundingRect(), radius, radius);
    if (_percent <= 0)
        return;
    // Never narrower than its own rounded ends, so that 1 % still shows.
    const qreal filled = qMax(HEIGHT, _width * _percent / 100.0);
    painter->setBrush(PopupStyle::ACCENT);
    painter->drawRoundedRect(QRectF(0, 0, filled, HEIGHT), radius, radius);
}
