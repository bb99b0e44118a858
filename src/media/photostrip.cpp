/*
 * Lays photographs on a rail in the order their pictures arrive and slides the rail under a fixed
 * window. setData makes the items, onArrived places each one, and the touch methods move the
 * window, which moveWindowTo and onMoveEnded bring to rest. _children gives the places from left
 * to right, _arrived the originals behind them, and _page ties both to _windowX: child k stands at
 * page k - 1. When the window settles, applyWrapRule runs before settled() goes out.
 */
#include "media/photostrip.h"

#include "artwork/artwork.h"
#include "core/constants.h"
#include "media/galleryitem.h"
#include "platform/tween.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPainter>
#include <cmath>

namespace {
const QByteArray WINDOW_KEY = "windowX";
} // namespace

PhotoStrip::PhotoStrip(QGraphicsItem *parent)
    : DisplayObject(parent), _rail(new DisplayObject(this))
{
    setAcceptedMouseButtons(Qt::NoButton);
    // Without a parent until a second photograph arrives; till then the strip itself must delete
    // them.
    for (QGraphicsPixmapItem *&copy : _copies) {
        copy = new QGraphicsPixmapItem;
        copy->setAcceptedMouseButtons(Qt::NoButton);
    }
}

PhotoStrip::~PhotoStrip()
{
    // Photographs still waiting for their pictures are outside the display tree, so the
    // strip's children do not take them along.
    for (GalleryItem *item : std::as_const(_items)) {
        if (!item->parentItem()) {
            item->disconnect(this);
            delete item;
        }
    }
    for (QGraphicsPixmapItem *copy : _copies) {
        if (!copy->parentItem())
            delete copy;
    }
}

QRectF PhotoStrip::boundingRect() const
{
    return QRectF(0, 0, Constants::SCREEN_WIDTH_FULL, Constants::SCREEN_HEIGHT);
}

qreal PhotoStrip::screenWidth() const
{
    return Constants::SCREEN_WIDTH_FULL;
}

void PhotoStrip::clear()
{
    // Stopped first, or a later step would move the emptied strip's window off 0 again.
    Tween::kill(this, WINDOW_KEY);
    _moving = false;
    _dragging = false;
    _panning = false;
    for (GalleryItem *item : std::as_const(_items)) {
        item->disconnect(this);
        delete item;
    }
    _items.clear();
    _arrived.clear();
    _loadedIds.clear();
    for (QGraphicsPixmapItem *copy : _copies) {
        if (copy->parentItem()) {
            // Dropping the parent leaves the copy in the scene as a top-level item. removeItem
            // takes it out and gives ownership back to the strip, which uses it again.
            copy->setParentItem(nullptr);
            if (copy->scene())
                copy->scene()->removeItem(copy);
        }
        QPixmap empty(copy->pixmap().size().isEmpty() ? QSize(1, 1) : copy->pixmap().size());
        empty.fill(Qt::transparent);
        copy->setPixmap(empty);
    }
    _copiesPlaced = false;
    _children.clear();
    setWindowX(0);
    _page = 0;
}

void PhotoStrip::setData(const QVariantList &media)
{
    clear();
    for (const QVariant &value : media) {
        const QVariantMap record = value.toMap();
        const QString type = record.value(QStringLiteral("media_type")).toString().toLower();
        if (type != QLatin1String("photo") && type != QLatin1String("video"))
            continue;
        const QString id = record.value(QStringLiteral("id")).toString();
        // The first record of an id wins; inserting a second would drop the first item from _items
        // undeleted.
        if (_items.contains(id))
            continue;
        // Kept out of the display until their pictures arrive.
        auto *item = new GalleryItem;
        // Connected and stored before setData, so a picture that is ready at once would not be
        // missed.
        connect(item, &GalleryItem::complete, this, [this, item] { onArrived(item); });
        _items.insert(id, item);
        item->setData(record);
    }
}

void PhotoStrip::onArrived(GalleryItem *item)
{
    if (_arrived.contains(item))
        return;
    _arrived.append(item);
    item->setParentItem(_rail);
    if (_arrived.size() <= 2) {
        _children.append(item);
        if (_arrived.size() == 2) {
            drawCopy(_copies[0], _arrived[0]);
            drawCopy(_copies[1], _arrived[1]);
            for (QGraphicsPixmapItem *copy : _copies) {
                copy->setParentItem(_rail);
                _children.append(copy);
            }
            _copiesPlaced = true;
            // Off screen, the window goes home (p1); on screen it stays on the photograph
            // in view, p0, which keeps its place at -W.
            if (!isVisible() && !_dragging && !_moving) {
                _page = 0;
                setWindowX(0);
            }
        }
    } else {
        // New photographs go in front of the two copies: p0 p1 c0 c1 becomes p0 p1 p2 c0 c1, and
        // placeChildren then moves the copies one width on.
        _children.insert(_children.size() - 2, item);
    }
    placeChildren();
    if (_arrived.size() == 1) {
        // The only photograph stands at -W: the window goes to it.
        _page = -1;
        setWindowX(-screenWidth());
    }
    const QString id = item->imageId();
    _loadedIds.append(id);
    emit galleryLoad(GalleryEvent(id));
}

void PhotoStrip::drawCopy(QGraphicsPixmapItem *copy, const GalleryItem *item)
{
    const qreal dpr = Artwork::displayRatio();
    QPixmap bitmap(int(std::ceil(screenWidth() * dpr)),
                   int(std::ceil(Constants::SCREEN_HEIGHT * dpr)));
    // With the ratio set, the painter works in logical units: 1024 wide at ratio 2 is 2048 pixels,
    // yet pictureRect() is used unscaled.
    bitmap.setDevicePixelRatio(dpr);
    bitmap.fill(Qt::transparent);
    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(item->pictureRect(), item->picture(), item->picture().rect());
    painter.end();
    copy->setPixmap(bitmap);
}

void PhotoStrip::placeChildren()
{
    for (int k = 0; k < _children.size(); ++k)
        _children[k]->setPos((k - 1) * screenWidth(), 0);
}

int PhotoStrip::firstPage() const
{
    return -1;
}

int PhotoStrip::lastPage() const
{
    // Without copies only the one photograph (at -W) can be shown.
    return _copiesPlaced ? int(_children.size()) - 2 : -1;
}

GalleryItem *PhotoStrip::currentItem() const
{
    const int n = int(_arrived.size());
    if (n == 0)
        return nullptr;
    // With three photographs, pages -1, 0 and 1 give p0, p1 and p2; pages 2 and 3 are the copies
    // and give p0 and p1.
    const int k = _page + 1;
    if (k >= 0 && k < n)
        return _arrived[k];
    if (_copiesPlaced && k == n)
        return _arrived[0];
    if (_copiesPlaced && k == n + 1)
        return _arrived[1];
    return nullptr;
}

int PhotoStrip::currentIndex() const
{
    return int(_arrived.indexOf(currentItem()));
}

void PhotoStrip::setWindowX(qreal x)
{
    _windowX = x;
    _rail->setX(-x);
}

void PhotoStrip::gotoSlide(const QString &id)
{
    GalleryItem *item = _items.value(id);
    if (!item || !_arrived.contains(item))
        return;
    Tween::kill(this, WINDOW_KEY);
    _moving = true;
    // p0 stands at -W, page -1, so with copies the wrap rule moves the window on to its copy.
    _page = int(std::lround(item->x() / screenWidth()));
    setWindowX(_page * screenWidth());
    _moving = false;
    applyWrapRule();
    emit settled();
}

void PhotoStrip::pressAt(QPointF pos)
{
    if (_moving || _arrived.isEmpty())
        return;
    _dragging = true;
    _dragStartTouch = pos;
    _lastTouch = pos;
    _dragStartWindow = _windowX;
    GalleryItem *shown = currentItem();
    // Decided once per press, so zooming during a drag does not switch it between panning and
    // paging.
    _panning = shown && shown->isZoomed();
}

void PhotoStrip::moveTo(QPointF pos)
{
    if (!_dragging || _moving)
        return;
    if (_panning) {
        if (GalleryItem *shown = currentItem())
            shown->panBy(pos - _lastTouch);
        _lastTouch = pos;
        return;
    }
    _lastTouch = pos;
    setWindowX(_dragStartWindow - (pos.x() - _dragStartTouch.x()));
}

void PhotoStrip::releaseAt(QPointF pos)
{
    if (!_dragging)
        return;
    _dragging = false;
    if (_panning) {
        _panning = false;
        return;
    }
    // Example with W 1024 and the window at 0: the threshold is 153.6. A drag of -200 leaves the
    // window at 200 and ceil turns to page 1; a drag of -100 rounds back to page 0.
    const qreal w = screenWidth();
    const qreal d = pos.x() - _dragStartTouch.x();
    qreal target;
    // Touch positions carry rounding noise: exactly the threshold springs back.
    if (std::abs(d) > DRAG_SENSITIVITY * w + 1e-6)
        target = d > 0 ? w * std::floor(_windowX / w) : w * std::ceil(_windowX / w);
    else
        target = w * std::round(_windowX / w);
    // The clamp holds a lone photograph at page -1, as both ends of the range are -1 then.
    const int page = std::clamp(int(std::lround(target / w)), firstPage(), lastPage());
    moveWindowTo(page * w);
}

void PhotoStrip::moveWindowTo(qreal target)
{
    _moving = true;
    // _page names the destination from the start, so currentItem() is already the photograph being
    // moved to.
    _page = int(std::lround(target / screenWidth()));
    Tween::run(
        this, WINDOW_KEY, _windowX, target, MOVE_MS, [this](qreal x) { setWindowX(x); },
        [this] { onMoveEnded(); });
}

void PhotoStrip::onMoveEnded()
{
    _moving = false;
    applyWrapRule();
    emit settled();
}

void PhotoStrip::applyWrapRule()
{
    // Photographs other than the one on show go back to their fitted size.
    GalleryItem *shown = currentItem();
    for (GalleryItem *item : std::as_const(_arrived)) {
        if (item != shown && item->isZoomed())
            item->resetZoom();
    }
    if (!_copiesPlaced)
        return;
    // With three photographs c is 5: page 3, the copy of p1, becomes 0, and page -1 becomes 2, the
    // copy of p0. The window then rests between 0 and c - 3, with a neighbour on both sides.
    const int c = int(_children.size());
    if (_page == c - 2) {
        _page = 0;
        setWindowX(0);
    } else if (_page == -1) {
        _page = c - 3;
        setWindowX(_page * screenWidth());
    }
}

void PhotoStrip::doubleTapAt(QPointF pos)
{
    // currentItem() is the destination during a move, so the tap would zoom a photograph still
    // sliding in.
    if (_moving)
        return;
    if (GalleryItem *shown = currentItem())
        shown->toggleZoomAt(pos);
}

void PhotoStrip::pinchAt(QPointF centre, qreal factor)
{
    if (_moving)
        return;
    if (GalleryItem *shown = currentItem())
        shown->zoomAt(centre, factor);
}
