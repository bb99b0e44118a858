/*
 * Shows download progress by reading the percentage from the update manager whenever an updater
 * event arrives; the event only says when to look, and carries no number here. follow() and
 * stopFollowing() switch the event connection, the taps and the fade together, with _following
 * keeping repeated calls from doing so twice. refresh() stores the percentage that paint() turns
 * into the ring and the label.
 */
#include "shell/updateprogressmark.h"

#include "artwork/artwork.h"
#include "core/updateservice.h"
#include "platform/accessibleitem.h"
#include "platform/tween.h"
#include "update/updatemanager.h"
#include "update/updatepopuptext.h"
#include "update/updaterevent.h"

#include <QCursor>
#include <QPainter>

namespace {
const QColor RING_TRACK(255, 255, 255, 60);
const QColor RING_FILL(0xF2, 0xA9, 0x3B);
const QColor LABEL(0xE6, 0xEE, 0xF5);
constexpr qreal RING_RADIUS = 15;
constexpr qreal RING_Y = 22;
} // namespace

UpdateProgressMark::UpdateProgressMark(QGraphicsItem *parent) : TapButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setVisible(false);
    setOpacity(0);
    setTakesTaps(false);
    connect(this, &TapButton::clicked, this, &UpdateProgressMark::openRequested);
    AccessibleItem::of(this)->setName(tr("Update progress"));
}

UpdateProgressMark::~UpdateProgressMark()
{
    disconnect(_events);
}

void UpdateProgressMark::follow()
{
    // Comes before the early return so that a repeated follow() still updates the figure, and so
    // that a new download does not fade in with the percentage of the last one.
    refresh();
    if (_following)
        return;
    // The guard above keeps this to one connection; a second would call the slot twice per event
    // and overwrite the handle needed to drop the first.
    _following = true;
    _events = connect(UpdaterEvent::target(), &UpdaterEvent::raised, this,
                      &UpdateProgressMark::onUpdaterEvent);
    setTakesTaps(true);
    Tween::fadeIn(this, FADE_MS);
}

void UpdateProgressMark::stopFollowing()
{
    if (!_following)
        return;
    _following = false;
    disconnect(_events);
    // Taps end at once, while the mark is still fading out.
    setTakesTaps(false);
    Tween::fadeOut(this, FADE_MS);
}

void UpdateProgressMark::onUpdaterEvent(const QString &type)
{
    if (type == UpdaterEvent::UPDATE_COMPLETED || type == UpdaterEvent::UPDATE_IO_ERROR)
        stopFollowing();
    else if (type == UpdaterEvent::UPDATE_PROGRESS || type == UpdaterEvent::UPDATE_STARTED)
        refresh();
}

void UpdateProgressMark::refresh()
{
    const auto *manager = qobject_cast<UpdateManager *>(UpdateService::instance());
    // Counts as 0 when the running service is not an UpdateManager; the bounds keep the arc within
    // one full turn.
    const int percent = qBound(0, manager ? manager->progressPercent() : 0, 100);
    if (percent == _percent)
        return;
    _percent = percent;
    update();
}

QRectF UpdateProgressMark::boundingRect() const
{
    return QRectF(0, 0, WIDTH, HEIGHT);
}

void UpdateProgressMark::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // Dividing by 2.0 keeps the half pixel: the centre is at 27.5, not 27.
    const QPointF centre(WIDTH / 2.0, RING_Y);
    const QRectF ring(centre.x() - RING_RADIUS, centre.y() - RING_RADIUS, 2 * RING_RADIUS,
                      2 * RING_RADIUS);

    painter->setPen(QPen(RING_TRACK, 3));
    painter->drawEllipse(ring);
    if (_percent > 0) {
        painter->setPen(QPen(RING_FILL, 3, Qt::SolidLine, Qt::RoundCap));
        // Clockwise from the top, in sixteenths of a degree.
        painter->drawArc(ring, 90 * 16, -int(360 * 16 * _percent / 100));
    }

    // The download arrow.
    QPen arrow(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter->setPen(arrow);
    painter->drawLine(centre + QPointF(0, -7), centre + QPointF(0, 5));
    painter->drawPolyline(
        QPolygonF({centre + QPointF(-5, 0.5), centre + QPointF(0, 5.5), centre + QPointF(5, 0.5)}));
    painter->drawLine(centre + QPointF(-6, 8.5), centre + QPointF(6, 8.5));

    painter->setFont(Artwork::font(11, QFont::DemiBold));
    painter->setPen(LABEL);
    painter->drawText(QRectF(0, RING_Y + RING_RADIUS + 3, WIDTH, 16), Qt::AlignCenter,
                      UpdatePopupText::percentText(_percent));
}
