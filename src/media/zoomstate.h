#pragma once

#include <QPointF>
#include <QRectF>
#include <QTransform>

// The zoom and pan of one photograph or document page shown in a viewport. The content
// starts fitted (scale 1, placed by its owner); zooming scales it about a point of the
// viewport between 1 and MAX_SCALE, and panning moves it. After every change the zoomed
// content still covers the viewport along each direction in which it is larger, and is
// centred along a direction in which it is smaller, so it can never be dragged away.
// Pure geometry: the owner applies transform() to what it draws.
class ZoomState
{
public:
    static constexpr qreal MAX_SCALE = 4;
    // A double tap on fitted content zooms to this scale; on zoomed content back to 1.
    static constexpr qreal DOUBLE_TAP_SCALE = 2.5;

    // viewport: the visible area; content: the fitted content in the same coordinates.
    // Resets the zoom.
    void setFrame(const QRectF &viewport, const QRectF &content);

    qreal scale() const { return _scale; }
    bool isZoomed() const { return _scale > 1.0 + 1e-3; }

    void zoomAt(QPointF point, qreal factor);
    void setScaleAt(QPointF point, qreal scale);
    void toggleAt(QPointF point);
    void panBy(QPointF delta);
    void reset();

    // Maps the fitted content's coordinates to the viewport's.
    QTransform transform() const;
    // The content's rectangle as zoomed.
    QRectF contentRect() const;

private:
    void clamp();

    QRectF _viewport;
    QRectF _content;
    qreal _scale = 1;
    QPointF _offset;
};
