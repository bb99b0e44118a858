/*
 * Keeps a scale and an offset that map fitted content to its zoomed place, as point * _scale +
 * _offset. Changes to either end in clamp(), which corrects the offset. setFrame() must come
 * first, since empty content cannot be zoomed.
 */
#include "media/zoomstate.h"

#include <algorithm>

void ZoomState::setFrame(const QRectF &viewport, const QRectF &content)
{
    _viewport = viewport;
    _content = content;
    reset();
}

void ZoomState::reset()
{
    _scale = 1;
    _offset = QPointF();
    clamp();
}

void ZoomState::zoomAt(QPointF point, qreal factor)
{
    setScaleAt(point, _scale * factor);
}

void ZoomState::setScaleAt(QPointF point, qreal scale)
{
    // The ratio below uses the limited scale, so nothing drifts at the limit. From scale 1 and
    // offset 0, zooming to 2.5 at (100, 50) gives offset (-150, -75), and 100 * 2.5 - 150 is 100
    // again.
    const qreal next = std::clamp(scale, 1.0, MAX_SCALE);
    // The content point under `point` stays under it.
    _offset = point - (point - _offset) * (next / _scale);
    _scale = next;
    clamp();
}

void ZoomState::toggleAt(QPointF point)
{
    setScaleAt(point, isZoomed() ? 1.0 : DOUBLE_TAP_SCALE);
}

void ZoomState::panBy(QPointF delta)
{
    _offset += delta;
    clamp();
}

QTransform ZoomState::transform() const
{
    return QTransform(_scale, 0, 0, _scale, _offset.x(), _offset.y());
}

QRectF ZoomState::contentRect() const
{
    return transform().mapRect(_content);
}

void ZoomState::clamp()
{
    // Fitted content stays exactly where its owner placed it.
    if (_content.isEmpty() || !isZoomed()) {
        // Snaps a scale within 0.001 of 1 to exactly 1 and drops any pan, so panBy() has no effect
        // on fitted content.
        _scale = 1;
        _offset = QPointF();
        return;
    }
    const QRectF r = contentRect();
    QPointF shift;
    if (r.width() > _viewport.width()) {
        // Content from 20 to 1020 in a viewport from 0 to 800 moves by -20, which closes the gap
        // at the left.
        if (r.left() > _viewport.left())
            shift.rx() = _viewport.left() - r.left();
        else if (r.right() < _viewport.right())
            shift.rx() = _viewport.right() - r.right();
    } else {
        shift.rx() = _viewport.center().x() - r.center().x();
    }
    if (r.height() > _viewport.height()) {
        if (r.top() > _viewport.top())
            shift.ry() = _viewport.top() - r.top();
        else if (r.bottom() < _viewport.bottom())
            shift.ry() = _viewport.bottom() - r.bottom();
    } else {
        shift.ry() = _viewport.center().y() - r.center().y();
    }
    _offset += shift;
}
