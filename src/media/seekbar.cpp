/*
 * Draws a horizontal slider and turns left-button presses and drags into seek requests from 0 to
 * 1. A press starts a drag, each move repeats the request, and a release or a lost mouse grab ends
 * it with dragFinished(). While _dragging is set, progress pushed in from outside is dropped, so
 * the knob follows the pointer.
 */
#include "media/seekbar.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <algorithm>

namespace {
constexpr qreal TRACK = 4;
constexpr qreal KNOB = 14;
} // namespace

SeekBar::SeekBar(qreal width, QGraphicsItem *parent) : QGraphicsObject(parent), _width(width)
{
    setAcceptedMouseButtons(Qt::LeftButton);
}

void SeekBar::setWidth(qreal width)
{
    // Must come before _width changes, since boundingRect() depends on it.
    prepareGeometryChange();
    _width = width;
}

void SeekBar::setProgress(qreal progress)
{
    if (_dragging)
        return;
    _progress = std::clamp(progress, 0.0, 1.0);
    update();
}

QRectF SeekBar::boundingRect() const
{
    return QRectF(0, 0, _width, HEIGHT);
}

// Measures to the knob's centre, so half a knob at either end is out of range: at width 100, x =
// 50 gives (50 - 7) / 86 = 0.5 and x = 3 gives 0. A bar no wider than the knob gives 0 instead of
// dividing by zero.
qreal SeekBar::progressAt(qreal x) const
{
    const qreal usable = _width - KNOB;
    return usable > 0 ? std::clamp((x - KNOB / 2) / usable, 0.0, 1.0) : 0.0;
}

void SeekBar::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    const qreal usable = _width - KNOB;
    const QRectF track(KNOB / 2, (HEIGHT - TRACK) / 2, usable, TRACK);
    painter->setBrush(QColor(255, 255, 255, 80));
    painter->drawRoundedRect(track, TRACK / 2, TRACK / 2);
    painter->setBrush(QColor(0xF2, 0xB1, 0x34));
    painter->drawRoundedRect(QRectF(track.left(), track.top(), usable * _progress, TRACK),
                             TRACK / 2, TRACK / 2);
    painter->setBrush(Qt::white);
    painter->drawEllipse(QRectF(usable * _progress, (HEIGHT - KNOB) / 2, KNOB, KNOB));
}

void SeekBar::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    _dragging = true;
    _progress = progressAt(event->pos().x());
    update();
    emit seekRequested(_progress);
}

void SeekBar::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (!_dragging)
        return;
    _progress = progressAt(event->pos().x());
    update();
    emit seekRequested(_progress);
}

void SeekBar::mouseReleaseEvent(QGraphicsSceneMouseEvent *)
{
    if (!_dragging)
        return;
    _dragging = false;
    emit dragFinished();
}

bool SeekBar::sceneEvent(QEvent *event)
{
    // A drag whose grab is taken away ends where it was.
    if (event->type() == QEvent::UngrabMouse && _dragging) {
        // A normal release has already cleared the flag when the ungrab arrives, so dragFinished()
        // is not sent twice.
        _dragging = false;
        emit dragFinished();
    }
    return QGraphicsObject::sceneEvent(event);
}
