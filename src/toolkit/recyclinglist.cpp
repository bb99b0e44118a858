/*
 * Maps a scrolled band of the content to a range of slots and keeps a tile on the slots of that
 * range. setPanes() lays a holder over each pane and numbers the slots; refresh() then turns the
 * visible area into a wanted range, recycles the tiles that fall outside it and fills the gaps
 * through takeTile() and bind(). _first and _live describe the range together, with _live[i]
 * standing on slot _first + i, so they have to change together.
 */
#include "toolkit/recyclinglist.h"

#include "platform/displayobject.h"
#include "platform/logging.h"
#include "toolkit/logging.h"
#include "toolkit/tapgate.h"
#include "toolkit/tilegrid.h"

#include <QGraphicsObject>
#include <algorithm>

RecyclingList::RecyclingList(QGraphicsItem *content, QGraphicsItem *viewport, QObject *parent)
    : QObject(parent), _content(content), _viewport(viewport)
{
    _taps = new TapGate(this);
    _layer = new DisplayObject(content);
    // Above the sections and whatever else the content holds.
    _layer->setZValue(1);
    _pool = new DisplayObject(_layer);
    _pool->setVisible(false);
}

// The tiles are items of the content and go with it; the list must not reach for them
// here, as its owner may already have deleted the content.
RecyclingList::~RecyclingList() = default;

qreal RecyclingList::margin() const
{
    if (_margin >= 0)
        return _margin;
    return _viewport ? _viewport->boundingRect().height() : _lastVisibleHeight;
}

void RecyclingList::setPanes(const QList<TileGrid *> &panes)
{
    for (QGraphicsObject *tile : std::as_const(_live))
        recycle(tile);
    _live.clear();
    _first = 0;
    // The holders go: their pooled tiles wait in the pool instead.
    for (QGraphicsObject *tile : std::as_const(_pooled)) {
        tile->setParentItem(_pool);
        tile->setPos(0, 0);
    }
    // Deleting a holder deletes its child items too, so this must follow the reparenting above.
    qDeleteAll(_holders);
    _holders.clear();
    _bases.clear();

    _panes = panes;
    _slotCount = 0;
    for (TileGrid *pane : panes) {
        CORVELLA_EXPECT(pane, lcToolkit);
        auto *holder = new DisplayObject(_layer);
        // A snapshot of the pane's place in the layer; it does not follow the pane afterwards.
        holder->setTransform(pane->itemTransform(_layer));
        _holders.append(holder);
        // Panes of 5, 0 and 3 tiles get the bases 0, 5 and 5, and 8 slots in all.
        _bases.append(_slotCount);
        _slotCount += pane->tileCount();
    }
}

void RecyclingList::lastPaneGrew()
{
    CORVELLA_EXPECT(!_panes.isEmpty(), lcToolkit);
    const int count = _bases.last() + _panes.last()->tileCount();
    // Fewer tiles would leave tiles on slots that are gone.
    CORVELLA_EXPECT(count >= _slotCount, lcToolkit);
    _slotCount = count;
}

std::pair<TileGrid *, int> RecyclingList::paneOf(int slot) const
{
    if (slot < 0 || slot >= _slotCount)
        return {nullptr, -1};
    // The last base not above the slot wins, which skips empty panes: with bases 0, 5 and 5, slot
    // 5 gives the third pane, tile 0.
    const auto after = std::upper_bound(_bases.cbegin(), _bases.cend(), slot);
    const int p = int(after - _bases.cbegin()) - 1;
    return {_panes.at(p), slot - _bases.at(p)};
}

std::pair<int, int> RecyclingList::slotsBetween(qreal top, qreal bottom) const
{
    int first = -1;
    int last = -1;
    for (int p = 0; p < _panes.size(); ++p) {
        // The band as the pane sees it.
        const QRectF band =
            _holders.at(p)->transform().inverted().mapRect(QRectF(0, top, 1, bottom - top));
        const auto [a, b] = _panes.at(p)->tilesBetween(band.top(), band.bottom());
        if (a >= b)
            continue;
        // Only the first pane hit sets the start, while each later one moves the end, so the
        // result is one unbroken range.
        if (first < 0)
            first = _bases.at(p) + a;
        last = _bases.at(p) + b;
    }
    if (first < 0)
        return {0, 0};
    return {first, last};
}

void RecyclingList::refresh()
{
    if (!_viewport) {
        refreshFor(QRectF());
        return;
    }
    refreshFor(_viewport->mapRectToItem(_content, _viewport->boundingRect()));
}

void RecyclingList::refreshFor(const QRectF &visibleInContent)
{
    std::pair<int, int> want{0, 0};
    std::pair<int, int> keep{0, 0};
    // The layer stands at the content's origin.
    const QRectF visible = visibleInContent.translated(-_layer->pos());
    // Stored before margin() is called, which falls back on it when there is no viewport.
    _lastVisibleHeight = visible.height();
    if (!visible.isEmpty() && _slotCount > 0) {
        const qreal m = margin();
        // Tiles just past the margin stay a while, so a list that moves to and fro at
        // the edge does not refill the same tiles.
        const qreal slack = visible.height() / 4;
        // With a visible height of 400 and a margin of 400, tiles are wanted over a height of 1200
        // and existing ones kept over 1400.
        want = slotsBetween(visible.top() - m, visible.bottom() + m);
        keep = slotsBetween(visible.top() - m - slack, visible.bottom() + m + slack);
    }
    const int a = _first;
    const int b = _first + int(_live.size());
    int c = want.first;
    int d = want.second;
    if (a < b && c < d) {
        const int ka = std::max(a, keep.first);
        const int kb = std::min(b, keep.second);
        // Kept tiles are added only where they overlap or touch the wanted range, so the union has
        // no hole. With 10 to 30 live, 14 to 34 wanted and 12 to 36 kept, the new range is 12 to
        // 34 (ends exclusive).
        if (ka < kb && ka <= d && kb >= c) {
            c = std::min(c, ka);
            d = std::max(d, kb);
        }
    }
    if (c >= d)
        c = d = 0;
    if (c == a && d == b)
        return;

    // Null marks a slot still to be filled. Surviving tiles move over without being bound again,
    // and the rest reach the pool before fill() draws from it.
    QList<QGraphicsObject *> next(d - c, nullptr);
    for (int s = a; s < b; ++s) {
        QGraphicsObject *tile = _live.at(s - a);
        if (s >= c && s < d)
            next[s - c] = tile;
        else
            recycle(tile);
    }
    _first = c;
    _live = next;

    // The tiles on screen first, so their pictures are asked for before the margin's.
    const auto shown = slotsBetween(visible.top(), visible.bottom());
    auto fill = [this](int from, int to) {
        for (int s = from; s < to; ++s) {
            if (_live.at(s - _first))
                continue;
            QGraphicsObject *tile = takeTile();
            if (!tile)
                return;
            // Entered in _live first, so tileAt() and slotOf() already know the tile while the
            // binder runs.
            _live[s - _first] = tile;
            bind(tile, s);
        }
    };
    fill(std::max(c, shown.first), std::min(d, shown.second));
    fill(c, d);
}

QGraphicsObject *RecyclingList::takeTile()
{
    if (!_pooled.isEmpty())
        return _pooled.takeLast();
    CORVELLA_EXPECT(_factory, lcToolkit, nullptr);
    QGraphicsObject *tile = _factory();
    CORVELLA_EXPECT(tile, lcToolkit, nullptr);
    ++_created;
    tile->setVisible(false);
    tile->setParentItem(_pool);
    return tile;
}

void RecyclingList::bind(QGraphicsObject *tile, int slot)
{
    const auto [pane, i] = paneOf(slot);
    const int p = int(std::upper_bound(_bases.cbegin(), _bases.cend(), slot) - _bases.cbegin()) - 1;
    DisplayObject *holder = _holders.at(p);
    // A recycled tile stays under its last holder until a slot in another pane needs it.
    if (tile->parentItem() != holder)
        tile->setParentItem(holder);
    tile->setPos(pane->tilePos(i));
    if (_binder)
        _binder(tile, slot);
    tile->setVisible(true);
}

void RecyclingList::recycle(QGraphicsObject *tile)
{
    if (_releaser)
        _releaser(tile);
    tile->setVisible(false);
    _pooled.append(tile);
}

QGraphicsObject *RecyclingList::tileAt(int slot) const
{
    const int i = slot - _first;
    return i >= 0 && i < _live.size() ? _live.at(i) : nullptr;
}

int RecyclingList::slotOf(const QGraphicsObject *tile) const
{
    const qsizetype i = _live.indexOf(const_cast<QGraphicsObject *>(tile));
    return i < 0 ? -1 : _first + int(i);
}
