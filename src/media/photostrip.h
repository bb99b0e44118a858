#pragma once

#include "media/galleryevent.h"
#include "platform/displayobject.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QStringList>
#include <QVariantList>

class GalleryItem;
class QGraphicsPixmapItem;

// The endless strip of a design's photographs in the gallery overlay.
//
// The photographs stand side by side, one screen width (W) apart, in the order in which
// their pictures arrived (p0, p1, ...). Once a second one has arrived, bitmap copies of
// p0 and p1 follow the last photograph, so the strip reads p0 at -W, p1 at 0, ...,
// p(n-1) at (n-2)W, copy of p0 at (n-1)W, copy of p1 at nW. The window (what the screen
// shows) starts at 0. Whenever it settles, the wrap rule jumps from the copy of p1 to p1
// and from p0 to the copy of p0, where the same picture stands, so paging goes round in
// both directions. Only the two copies are ever made, whatever the number of photographs.
// With a single photograph there are no copies and no wrapping: the window stays on it
// (at -W). When the second arrives, the window goes home to 0 unless the strip is on
// screen, where it stays on the photograph in view.
//
// A drag moves the window with the finger; a release past DRAG_SENSITIVITY of W turns to
// the photograph in that direction, anything less springs back. Presses and moves are
// ignored while the window is moving; a release still settles it. While the photograph on
// show is zoomed, drags pan it instead and the page does not turn.
class PhotoStrip : public DisplayObject
{
    Q_OBJECT
public:
    static constexpr qreal DRAG_SENSITIVITY = 0.15;
    static constexpr int MOVE_MS = 250;

    explicit PhotoStrip(QGraphicsItem *parent = nullptr);
    ~PhotoStrip() override;

    // Forgets the photographs and copies, then makes an item for each "photo" or "video"
    // record, in order; the photographs start loading their pictures.
    void setData(const QVariantList &media);

    // Ids of the photographs that have arrived since the last setData, in arrival order.
    QStringList loadedIds() const { return _loadedIds; }
    GalleryItem *item(const QString &id) const { return _items.value(id); }
    // Photographs and copies, left to right.
    QList<QGraphicsItem *> stripChildren() const { return _children; }
    bool hasCopies() const { return _copiesPlaced; }

    qreal windowX() const { return _windowX; }
    int page() const { return _page; }
    bool isMoving() const { return _moving; }

    // The photograph on show (a copy stands for its original); null before any arrived.
    GalleryItem *currentItem() const;
    // Its place in arrival order, -1 when none.
    int currentIndex() const;

    // Moves the window at once to the photograph of that record.
    void gotoSlide(const QString &id);

    // Touch input in screen coordinates.
    void pressAt(QPointF pos);
    void moveTo(QPointF pos);
    void releaseAt(QPointF pos);
    void doubleTapAt(QPointF pos);
    void pinchAt(QPointF centre, qreal factor);

    // Screen-sized rectangle.
    QRectF boundingRect() const override;

signals:
    void galleryLoad(const GalleryEvent &event);
    // The window has come to rest on a page (after a drag, a spring-back or gotoSlide).
    void settled();

private:
    void clear();
    void onArrived(GalleryItem *item);
    void placeChildren();
    void drawCopy(QGraphicsPixmapItem *copy, const GalleryItem *item);
    void setWindowX(qreal x);
    void moveWindowTo(qreal target);
    void onMoveEnded();
    void applyWrapRule();
    qreal screenWidth() const;
    // The page range the window may settle on.
    int firstPage() const;
    int lastPage() const;

    DisplayObject *_rail;
    QHash<QString, GalleryItem *> _items;
    QList<GalleryItem *> _arrived;
    QList<QGraphicsItem *> _children;
    QGraphicsPixmapItem *_copies[2];
    bool _copiesPlaced = false;
    QStringList _loadedIds;

    qreal _windowX = 0;
    int _page = 0;
    bool _moving = false;
    bool _dragging = false;
    bool _panning = false;
    QPointF _dragStartTouch;
    qreal _dragStartWindow = 0;
    QPointF _lastTouch;
};
