/*
 * Loads slides through a queue, builds a circular strip from those that succeed and moves a
 * clipped view along it. Buttons, arrow keys, finished drags and reset() choose a page by setting
 * _targetX and then call moveToTarget(), the one place that starts a page animation. While it
 * runs, _moving turns further paging away; onMoveEnded() then jumps from either end of the strip
 * to the matching page. _scrollX is where the view stands and _page the page last headed for, so
 * the two differ after a jump.
 */
#include "catalogue/swipeslider.h"

#include "catalogue/logging.h"
#include "catalogue/slide.h"
#include "catalogue/sliderbutton.h"
#include "catalogue/toucharea.h"
#include "content/contentschema.h"
#include "content/playgrounddata.h"
#include "core/constants.h"
#include "core/datastore.h"
#include "core/navmanager.h"
#include "platform/stage.h"
#include "platform/statemachine.h"
#include "platform/tween.h"
#include "toolkit/glassfroster.h"

#include <QGraphicsRectItem>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
// A copy page's picture: the one it took from its slide, or, while there has been no
// slide to copy, its fill; made only when a copy page first gets a row, as the strip
// never shows a copy before that.
const QImage &copyPicture(QImage &picture, QSize size, QColor fill)
{
    if (picture.isNull()) {
        picture = QImage(size, QImage::Format_RGB32);
        picture.fill(fill);
    }
    return picture;
}
} // namespace

SwipeSlider::SwipeSlider(QGraphicsItem *parent)
    : DisplayObject(parent), _w(Constants::SCREEN_WIDTH), _h(Constants::SCREEN_HEIGHT), _scrollX(_w)
{
    // The viewport into the strip: the strip is shown from _scrollX at the left edge.
    _viewport = new QGraphicsRectItem(QRectF(0, 0, _w, _h), this);
    _viewport->setPen(Qt::NoPen);
    _viewport->setBrush(Qt::NoBrush);
    _viewport->setFlag(ItemClipsChildrenToShape, true);
    _viewport->setAcceptedMouseButtons(Qt::NoButton);
    _container = new DisplayObject(_viewport);
    _container->setX(-_scrollX);

    _trigger = new TouchArea(QSizeF(Constants::SCREEN_WIDTH_FULL, _h), this);
    _froster = new GlassFroster(this);

    _slide0 = new Slide(_container);
    _slide1 = new Slide(_container);
    // The copies hold no row until a real slide arrives; their indexes keep them last.
    _slideImages = {{_slide0, COPY_INDEX_0}, {_slide1, COPY_INDEX_1}};
    _slide0->setX(0);
    _slide1->setX(_w);

    connect(_trigger, &TouchArea::pressed, this, &SwipeSlider::onPressed);
    connect(_trigger, &TouchArea::released, this, &SwipeSlider::finishDrag);
    connect(_trigger, &TouchArea::left, this, &SwipeSlider::finishDrag);
    connect(_trigger, &TouchArea::tapped, this, &SwipeSlider::onTapped);
    connect(this, &DisplayObject::addedToStage, this, &SwipeSlider::listenToKeys);
    // A parent already in a scene brings the band into it during base construction, before the
    // connection above exists.
    if (scene())
        listenToKeys();
}

// The view drops the key filter by itself when the band goes.
SwipeSlider::~SwipeSlider() = default;

void SwipeSlider::init(SliderButton *prev, SliderButton *next)
{
    _prev_mc = prev;
    _next_mc = next;
    if (prev)
        connect(prev, &SliderButton::clicked, this, &SwipeSlider::previous);
    if (next)
        connect(next, &SliderButton::clicked, this, &SwipeSlider::next);
    updateButtons(0);
}

QGraphicsItem *SwipeSlider::strip() const
{
    return _container;
}

QGraphicsItem *SwipeSlider::viewport() const
{
    return _viewport;
}

Slide *SwipeSlider::slideAt(int page) const
{
    return page >= 0 && page < pageCount() ? _slideImages.at(page).slide : nullptr;
}

QList<int> SwipeSlider::stripIndexes() const
{
    QList<int> indexes;
    for (const Entry &entry : _slideImages)
        indexes.append(entry.slide->index());
    return indexes;
}

void SwipeSlider::setViewportX(qreal x)
{
    _scrollX = x;
    _container->setX(-x);
}

void SwipeSlider::addSlide(const QVariantMap &data)
{
    auto *slide = new Slide(_container);
    slide->setVisible(false); // until it joins the strip
    connect(slide, &Slide::complete, this, [this, slide] {
        onSlideComplete(slide);
        onSlideEnded();
    });
    connect(slide, &Slide::failed, this, [this, slide] {
        // A slide whose picture cannot be loaded never joins; the others close ranks.
        slide->disconnect(this);
        // The slide is still emitting failed(), so it must not be deleted on the spot.
        slide->deleteLater();
        onSlideEnded();
    });
    // The running count gives each slide its place in the query, which orders the strip whatever
    // loads first. A failed slide leaves a gap in the numbers, not in the strip.
    _waiting.append({slide, data, _slideCount++});
    startWaiting();
}

void SwipeSlider::startWaiting()
{
    // With MAX_LOADING at 4 and ten slides added, 0 to 3 load and 4 to 9 wait; each one that ends
    // lets the next start.
    while (_loadingCount < MAX_LOADING && !_waiting.isEmpty()) {
        const Waiting next = _waiting.takeFirst();
        if (!next.slide)
            continue;
        ++_loadingCount;
        next.slide->setData(next.data, next.index);
    }
}

void SwipeSlider::onSlideEnded()
{
    --_loadingCount;
    startWaiting();
}

int SwipeSlider::decodedCount() const
{
    int count = 0;
    for (const Entry &entry : _slideImages) {
        if (entry.slide != _slide0 && entry.slide != _slide1 && entry.slide->hasPicture())
            ++count;
    }
    return count;
}

void SwipeSlider::keepNear(int page)
{
    const int real = loadedCount();
    if (real <= 0)
        return;
    // The copies show the first and second slide.
    int shown = std::clamp(page, 0, real + 1);
    if (shown >= real)
        shown -= real;
    // Distance is measured round the strip. With 10 slides and page 11, the copy of the second,
    // shown is 1: slide 9 is 8 apart one way and 2 the other and keeps its picture, while slide 8
    // is 3 away and lets it go.
    for (int i = 0; i < real; ++i) {
        Slide *slide = _slideImages.at(i).slide;
        const int apart = std::abs(i - shown);
        if (i < 2 || std::min(apart, real - apart) <= KEEP_NEAR)
            slide->restorePicture();
        else
            slide->releasePicture();
    }
}

void SwipeSlider::onSlideComplete(Slide *slide)
{
    // From here on the band no longer listens to the slide, so it cannot join or free a loading
    // place twice.
    slide->disconnect(this);
    slide->setZValue(++_stackTop);
    slide->setVisible(true);
    _slideImages.append({slide, slide->index()});
    // The copies stay last as long as query indexes are below COPY_INDEX_0. If slide 3 arrives
    // before slide 1, the strip goes from 3, copy, copy to 1, 3, copy, copy.
    std::stable_sort(_slideImages.begin(), _slideImages.end(),
                     [](const Entry &a, const Entry &b) { return a.index < b.index; });

    if (_slideImages.size() > 2) {
        const Entry first = _slideImages.at(0);
        // With a single slide this entry is _slide0 itself. It gets the first slide's picture and
        // row below before _slide1 takes them from it, so the order of the two setBitmapData()
        // calls must stay.
        const Entry second = _slideImages.at(1);
        // Slide pictures are opaque and page-sized: drawing one over a copy's picture
        // leaves exactly its pixels, so the copy shares them.
        if (first.slide->hasPicture())
            _bitmapData0 = first.slide->bitmapData();
        _slide0->setBitmapData(
            copyPicture(_bitmapData0, QSize(int(_w), int(_h)), QColor(0xFF, 0x00, 0x00)),
            first.slide->data(), COPY_INDEX_0);
        if (second.slide->hasPicture())
            _bitmapData1 = second.slide->bitmapData();
        _slide1->setBitmapData(
            copyPicture(_bitmapData1, QSize(int(_w), int(_h)), QColor(0x00, 0xFF, 0x00)),
            second.slide->data(), COPY_INDEX_1);
        const qsizetype n = _slideImages.size();
        _slideImages[n - 2] = {_slide0, COPY_INDEX_0};
        _slideImages[n - 1] = {_slide1, COPY_INDEX_1};
        _slide0->setZValue(++_stackTop);
        _slide1->setZValue(++_stackTop);
    }
    for (qsizetype i = 0; i < _slideImages.size(); ++i)
        _slideImages.at(i).slide->setX(qreal(i) * _w);

    updateButtons();
    emit slideJoined(slide->index());
    reset();
    keepNear(int(std::lround(_targetX.value_or(_scrollX) / _w)));
}

void SwipeSlider::reset()
{
    // Looks for query index 0, not page 0, since slide 0 may load after others or not at all;
    // without it the view keeps any earlier target.
    for (qsizetype i = 0; i < _slideImages.size(); ++i) {
        if (_slideImages.at(i).index == 0) {
            _targetX = _w * qreal(i);
            // A page animation under way would carry the view off to its old target.
            Tween::kill(this, "viewportX");
            _moving = false;
            setViewportX(*_targetX);
            break;
        }
    }
    // After a match the view already stands on the target, but the animation over no distance
    // still matters: its end refrosts the band and jumps from page 0 to the copy of the first
    // slide, which has a page on both sides.
    if (_targetX)
        moveToTarget();
}

void SwipeSlider::moveToTarget()
{
    if (_moving || !_targetX)
        return;
    _moving = true;
    // Set at the start, so a tap during the animation opens the page being headed for.
    _page = *_targetX / _w;
    // The page headed for and its neighbours decode while the animation runs.
    keepNear(int(std::lround(_page)));
    Tween::run(
        this, "viewportX", _scrollX, *_targetX, PAGE_MS, [this](qreal x) { setViewportX(x); },
        [this] { onMoveEnded(); });
}

void SwipeSlider::onMoveEnded()
{
    updateFrosted();
    _moving = false;
    // With 5 slides there are 7 pages: ending on 6 jumps to 1, ending on 0 jumps to 5, so a page
    // remains on either side. _page is left as it was; the copy holds the same row, so it still
    // names the right design.
    const int pages = pageCount();
    if (_page >= pages - 1)
        setViewportX(_w);
    else if (_page <= 0)
        setViewportX(_w * (pages - 2));
    keepNear(int(std::lround(_scrollX / _w)));
    emit moveEnded();
}

void SwipeSlider::previous()
{
    if (_moving || !canPage())
        return;
    _targetX = _w * std::floor((_scrollX - _w) / _w);
    moveToTarget();
}

void SwipeSlider::next()
{
    if (_moving || !canPage())
        return;
    _targetX = _w * std::ceil((_scrollX + _w) / _w);
    moveToTarget();
}

void SwipeSlider::moveFrosted(int yp)
{
    _froster->resize(0, yp, int(_w), int(_h));
}

void SwipeSlider::updateFrosted()
{
    _froster->frost(_viewport, FROST_ID, 1, false);
    emit refrosted();
}

void SwipeSlider::updateButtons(int fadeMs)
{
    for (SliderButton *button : {_prev_mc.data(), _next_mc.data()}) {
        if (button)
            button->setAvailable(canPage(), fadeMs);
    }
}

void SwipeSlider::onPressed(QPointF pos)
{
    // Kept even when no drag can start, since a tap is measured from here and works without
    // paging.
    _pressX = pos.x();
    if (_moving || !canPage())
        return;
    _following = true;
    _dragStartX = pos.x();
    _dragScrollX = _scrollX;
    _distance = 0;
    if (!_frameConnection && Stage::instance())
        _frameConnection = connect(Stage::instance(), &Stage::frame, this, &SwipeSlider::onFrame);
}

void SwipeSlider::onFrame()
{
    if (_following && !_moving)
        followPointer(_trigger->pointerPos().x());
}

void SwipeSlider::followPointer(qreal pointerX)
{
    // Measured from where the drag began, not from the last frame, so errors do not add up.
    // Pressed at 500 and now at 380, the view stands 120 further along the strip.
    _distance = int(_dragStartX - pointerX);
    setViewportX(_dragScrollX + (_dragStartX - pointerX));
    if (std::abs(_distance) > REFROST_DISTANCE)
        updateFrosted();
}

void SwipeSlider::finishDrag(QPointF pos)
{
    // Both released and left come here; whichever is second finds no drag to finish.
    if (!_following)
        return;
    _following = false;
    QObject::disconnect(_frameConnection);
    _frameConnection = {};
    // A quick swipe can end between two frames: the view catches up with the finger
    // before the page is chosen.
    if (!_moving) {
        _distance = int(_dragStartX - pos.x());
        setViewportX(_dragScrollX + (_dragStartX - pos.x()));
    }

    const qreal d = pos.x() - _dragStartX;
    const qreal x = _scrollX;
    // For a page 1000 wide, a drag of 300 to the left from page 2 leaves x at 2300 and goes on to
    // page 3; one of 200 is under the quarter and rounds back to 2.
    if (std::abs(d) > DRAG_SENSITIVITY * _w)
        _targetX = d > 0 ? _w * std::floor(x / _w) : _w * std::ceil(x / _w);
    else
        _targetX = _w * std::floor(x / _w + 0.5);
    moveToTarget();
}

int SwipeSlider::pagePosition() const
{
    const int page = int(_page);
    if (page != _page || page < 0 || page >= pageCount())
        return -1;
    const QString id = _slideImages.at(page).slide->id();
    // The position counts in this list, not in the strip or the slides' query, and the first row
    // with the design wins.
    const QVariantList rows = DataStore::getList(QStringLiteral("caseStudiesSwipeGroupAll"));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i).toMap().value(ContentSchema::Column::DESIGN_ID).toString() == id)
            return int(i);
    }
    return -1;
}

bool SwipeSlider::openCurrentDesign()
{
    const int position = pagePosition();
    if (position < 0)
        return false;
    const QString id = _slideImages.at(int(_page)).slide->id();
    // The data is requested and the id stored before the state changes, so what reacts to the
    // change can read the id.
    PlaygroundData::loadPlaygroundData(id, uint(position));
    DataStore::set(QStringLiteral("current_playground_id"), id);
    NavManager::STATE_MACHINE()->changeState(Constants::PANEL_CASE_STUDY);
    return true;
}

void SwipeSlider::onTapped(QPointF pos)
{
    if (std::abs(pos.x() - _pressX) < TAP_DRIFT)
        openCurrentDesign();
}

void SwipeSlider::listenToKeys()
{
    Stage *stage = Stage::instance();
    // Without a stage nothing is marked, so a later addedToStage tries again; once registered,
    // further calls do nothing.
    if (_keysListened || !stage)
        return;
    _keysListened = true;
    _keyScene = scene();
    stage->watchKeys(this);
}

bool SwipeSlider::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    // Keys count once, when they reach the view of the display, and only while the band
    // is on show: over the case study they belong to the case study.
    auto *view = qobject_cast<QGraphicsView *>(watched);
    if (!view || !_keyScene || view->scene() != _keyScene || scene() != _keyScene || !isVisible())
        return false;
    if (NavManager::STATE_MACHINE()->state() != Constants::PANEL_EXPLORE)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Left)
        previous();
    else if (key == Qt::Key_Right)
        next();
    return false;
}
