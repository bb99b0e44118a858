#pragma once

#include <QList>
#include <QObject>
#include <QRectF>
#include <QTransform>
#include <functional>
#include <utility>

class DisplayObject;
class QGraphicsItem;
class QGraphicsObject;
class TapGate;
class TileGrid;

// Keeps display objects only for the tiles of a long list that lie near the screen. All
// creations, recyclings and deletions of the list's tiles go through this class.
//
// The list's places are the tiles of its panes (TileGrid), taken in the order given, top
// to bottom: slot 0 is the first tile of the first pane, and the slots run on through
// the panes. The list's geometry is the panes' alone, however few tiles exist. refresh()
// looks at the visible area (the viewport item's rectangle, seen from the scrolled
// content) and gives every slot within a margin above and below it a tile: one from the
// pool of recycled tiles, or a new one from the factory; the binder then fills it for its
// slot. Tiles of slots farther away than the margin and a little more (so a list that
// moves back and forth at the edge does not refill tiles) are handed to the releaser
// and go to the pool, hidden. So the tiles that exist are about three screens' worth,
// whatever the length of the list.
//
// Tiles stand in a layer of the content above everything else in it, each in a holder
// that sits over its pane, so a tile's position is its place in the pane; the panes hold
// no tiles themselves. Switching the panes' holders (a section) off therefore never
// touches a tile: the tiles' taps are switched off and on by one TapGate, taps(), which
// the factory gives its tiles.
class RecyclingList : public QObject
{
    Q_OBJECT
public:
    using Factory = std::function<QGraphicsObject *()>;
    using Binder = std::function<void(QGraphicsObject *tile, int slot)>;
    using Releaser = std::function<void(QGraphicsObject *tile)>;

    // content: what the list's scroller moves; viewport: an item, outside the content,
    // whose rectangle is the visible area (a scroller's canvas), or null for a list that
    // tells its visible area to refreshFor().
    RecyclingList(QGraphicsItem *content, QGraphicsItem *viewport, QObject *parent = nullptr);
    ~RecyclingList() override;

    void setFactory(Factory factory) { _factory = std::move(factory); }
    void setBinder(Binder binder) { _binder = std::move(binder); }
    void setReleaser(Releaser releaser) { _releaser = std::move(releaser); }

    // Room above and below the visible area in which tiles are kept ready; a negative
    // value (the default) means the visible area's height.
    void setMargin(qreal margin) { _margin = margin; }
    qreal margin() const;

    // The panes, in reading order. Every tile goes back to the pool; refresh() binds the
    // tiles of the new slots. Call it again when the panes have moved.
    void setPanes(const QList<TileGrid *> &panes);
    QList<TileGrid *> panes() const { return _panes; }
    void clear() { setPanes({}); }
    // The last pane has more tiles at its end, and no pane has moved: its new tiles are
    // slots at the end of the list. The tiles on show keep their slots and are not bound
    // again; refresh() binds those of the new slots that come near.
    void lastPaneGrew();
    int slotCount() const { return _slotCount; }

    // Brings the tiles in line with the visible area as it is now: after every scroll
    // step and after the panes have been set.
    void refresh();
    // The same for a list that knows its visible area itself, in the content's
    // coordinates (the viewport item is then not needed).
    void refreshFor(const QRectF &visible);

    // The tiles that stand on their slots, in slot order.
    QList<QGraphicsObject *> tiles() const { return _live; }
    QGraphicsObject *tileAt(int slot) const;
    // The slot of a tile on show, or -1.
    int slotOf(const QGraphicsObject *tile) const;
    // First slot with a tile and one past the last (equal when none).
    std::pair<int, int> liveSlots() const { return {_first, _first + int(_live.size())}; }
    // Every tile made so far, on show or pooled.
    int createdCount() const { return _created; }
    // The pane of a slot and the slot's place in it.
    std::pair<TileGrid *, int> paneOf(int slot) const;

    TapGate *taps() const { return _taps; }
    DisplayObject *layer() const { return _layer; }

private:
    std::pair<int, int> slotsBetween(qreal top, qreal bottom) const;
    void recycle(QGraphicsObject *tile);
    QGraphicsObject *takeTile();
    void bind(QGraphicsObject *tile, int slot);

    QGraphicsItem *_content;
    QGraphicsItem *_viewport;
    qreal _lastVisibleHeight = 0;
    DisplayObject *_layer = nullptr;
    DisplayObject *_pool = nullptr;
    TapGate *_taps = nullptr;
    Factory _factory;
    Binder _binder;
    Releaser _releaser;
    qreal _margin = -1;

    QList<TileGrid *> _panes;
    QList<DisplayObject *> _holders; // one per pane, over it
    QList<int> _bases;               // first slot of each pane
    int _slotCount = 0;

    int _first = 0;
    QList<QGraphicsObject *> _live;
    QList<QGraphicsObject *> _pooled;
    int _created = 0;
};
