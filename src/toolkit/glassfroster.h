#pragma once

#include "platform/displayobject.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTransform>
#include <optional>

// A layer that shows a blurred, whitened copy of another picture, clipped to a movable
// rectangle, the frosted region.
//
// The frosted picture is rendered into the layer's own bitmap once per frost() and shared
// through one class-wide cache keyed by a caller-given id: layers that frost the same id
// with the cache allowed copy the cached pixels instead of drawing, blurring and whitening
// again. Only the last rendered picture is cached, whichever layer rendered it.
//
// A layer that was never frosted shows the veil: a screen-sized, three-quarter white
// picture that is made the first time it is drawn or asked for, not at construction,
// since most layers are frosted before they are ever drawn.
//
// The frosted picture of an opaque picture can also be made ahead, on any thread, by
// prepareFrost(), and handed to frostPrepared() on the layer's thread, which then only
// copies pixels: the result is the same as frost() of an item that draws that picture at
// its origin.
//
// The region is set by resize(), at once or animated over 0.25 s, and announced by
// resized() when it has arrived; a new request replaces a running animation, starting
// from where the region is. Resizing never re-renders and frosting never moves the region.
// The layer itself stays at its parent's origin: assigning its x or y moves the region's
// left or top edge instead. It takes no pointer input, so what lies below stays tappable.
class GlassFroster : public DisplayObject
{
    Q_OBJECT
    Q_PROPERTY(qreal x READ x WRITE setX)
    Q_PROPERTY(qreal y READ y WRITE setY)
    Q_PROPERTY(QRectF maskRect READ maskRect WRITE setMaskRect)
public:
    static inline const QString RESET_BITMAP_ERROR =
        QStringLiteral("GlassFroster.resetBitmap\t Errored");
    static constexpr int MAX_BITMAP_SIZE = 4000;
    static constexpr int RESIZE_TWEEN_MS = 250;
    static constexpr QRgb VEIL = 0xC0FFFFFF;

    explicit GlassFroster(QGraphicsItem *parent = nullptr);

    // Renders (or takes from the shared cache) the frosted picture of target. A display
    // object is drawn with its children in its own coordinates through a uniform scale
    // (1 stands for the target's own horizontal scale); a bitmap's pixels are copied to
    // point. False, with errorString(), when the layer's bitmap could not be made (a
    // target of zero width or height); the layer then shows nothing until a later frost.
    bool frost(QGraphicsItem *target, const QString &id, qreal scale = 1, bool useCache = true,
               std::optional<QPoint> point = std::nullopt);
    bool frost(const QImage &target, const QString &id, qreal scale = 1, bool useCache = true,
               std::optional<QPoint> point = std::nullopt);
    QString errorString() const { return _error; }

    // The frosted picture frost() renders for a target that draws the opaque picture at
    // its origin (blurred and whitened over its whole size, premultiplied ARGB32).
    // Touches no layer and no shared state: safe on any thread. Null for a null picture.
    static QImage prepareFrost(const QImage &picture);
    // Shows a picture made by prepareFrost() as the layer's frosted picture, through the
    // shared cache like frost() (a hit copies the cached pixels instead); point as for a
    // display-object target. False, with errorString(), for a null picture.
    bool frostPrepared(const QImage &prepared, const QString &id, bool useCache = true,
                       std::optional<QPoint> point = std::nullopt);

    // Sets the frosted region (layer coordinates), at once or over 0.25 s; then resized().
    void resize(int xp, int yp, int w, int h, bool tween = false);
    QRect frostedRegion() const { return _frostedRegion; }

    // Position assignments move the frosted region; the layer stays at (0, 0).
    void setX(qreal x);
    void setY(qreal y);

    // The mask as drawn now (between two regions while animating).
    QRectF maskRect() const { return _maskRect; }
    void setMaskRect(const QRectF &rect);

    // The layer's picture: the veil until the first frost (made on this call if needed).
    const QImage &bitmap() const;
    QRectF sourceRect() const { return _rect; }
    QTransform matrix() const { return _matrix; }
    QRect screenClip() const { return _screenClip; }

    static QString sharedId();
    static const QImage &sharedBitmap();

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    void resized();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    bool resetBitmap();
    // _rect in whole pixels: the source rectangle of every copy and of the blur.
    QRect sourcePixels() const;
    void render(const std::function<void()> &draw, const QString &id, bool useCache, QPoint point);

    mutable QImage _blurredBitmapData;
    // No picture yet: the veil is made when the layer is first drawn or asked for.
    mutable bool _veilPending = true;
    QRectF _rect;
    QTransform _matrix;
    QRect _screenClip;
    QRectF _maskRect;
    QRect _frostedRegion;
    QString _error;
};
