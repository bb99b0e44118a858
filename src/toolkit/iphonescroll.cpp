#include "toolkit/iphonescroll.h"

#include "platform/displayobject.h"
#include "platform/logging.h"
#include "platform/stage.h"
#include "toolkit/displaygeometry.h"
#include "toolkit/logging.h"

#include <QGraphicsObject>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QStyleHints>
#include <cmath>

namespace {
// Within this distance of its resting range the target counts as resting.
constexpr qreal kRestTolerance = 0.5;
// Below this velocity the target stops coasting; below the second a gesture ends.
constexpr qreal kStopVelocity = 3;
constexpr qreal kGestureEndVelocity = 5;
// Above this velocity a drag becomes a scroll gesture.
constexpr qreal kGestureStartVelocity = 1;
} // namespace

IPhoneScroll::IPhoneScroll(QObject *parent) : QObject(parent)
{}

IPhoneScroll::~IPhoneScroll()
{
    if (_watchedScene)
        _watchedScene->removeEventFilter(this);
}

void IPhoneScroll::setTarget(QGraphicsObject *target, QGraphicsObject *canvas)
{
    CORVELLA_EXPECT(target && canvas, lcToolkit);
    if (_myScrollElement != target) {
        QObject::disconnect(_stageConnection);
        if (auto *display = qobject_cast<DisplayObject *>(target))
            _stageConnection =
                connect(display, &DisplayObject::addedToStage, this, &IPhoneScroll::watchScene);
    }
    _myScrollElement = target;
    _myCanvas = canvas;
    target->setY(_offsetY);
    canvas->setVisible(false);
    // The content starts at rest: momentum of what was shown before would carry it off
    // its resting position, and a drag under way goes on from there without a jump.
    _velocity = 0;
    if (_mouseDown) {
        _mouseDownPoint = _lastMouseDownPoint;
        _mouseDownX = target->x();
        _mouseDownY = target->y();
    } else {
        stopFrames();
        endGesture();
    }
    // A cached target would be re-rendered on every move anyway.
    target->setCacheMode(QGraphicsItem::NoCache);
    _listeningPresses = true;
    watchScene();
}

void IPhoneScroll::setDir(const QString &dir)
{
    CORVELLA_EXPECT(dir == HORZ || dir == VERT, lcToolkit);
    _dir = dir;
}

void IPhoneScroll::setOffsetY(int offsetY)
{
    _offsetY = offsetY;
    if (_myScrollElement)
        _myScrollElement->setY(offsetY);
}

int IPhoneScroll::position() const
{
    CORVELLA_EXPECT(_myScrollElement, lcToolkit, 0);
    return static_cast<int>(_myScrollElement->y());
}

void IPhoneScroll::setPosition(int position)
{
    CORVELLA_EXPECT(_myScrollElement, lcToolkit);
    _myScrollElement->setY(position);
    updateStep();
}

void IPhoneScroll::activate()
{
    CORVELLA_EXPECT(_myScrollElement, lcToolkit);
    _listeningPresses = true;
    watchScene();
}

void IPhoneScroll::deactivate()
{
    CORVELLA_EXPECT(_myScrollElement, lcToolkit);
    _listeningPresses = false;
    stopFrames();
    if (!_mouseDown) {
        // Coasting stops where it is; listeners must get their tiles back.
        _velocity = 0;
        endGesture();
    }
}

void IPhoneScroll::press(const QPointF &scenePos)
{
    if (!_myScrollElement || !_listeningPresses || _mouseDown)
        return;
    _mouseDownPoint = scenePos;
    _lastMouseDownPoint = scenePos;
    _mouseDown = true;
    // Content still moving within a gesture takes no taps: no reason to wait.
    _dragStarted = _scrolling;
    _dragDistance = QGuiApplication::styleHints()->startDragDistance();
    if (_dir == VERT)
        _mouseDownY = _myScrollElement->y();
    else
        _mouseDownX = _myScrollElement->x();
    if (!_myStage)
        _myStage = Stage::instance();
    startFrames();
}

void IPhoneScroll::move(const QPointF &scenePos)
{
    if (!_mouseDown || !_myScrollElement)
        return;
    if (!_dragStarted && !startDrag(scenePos))
        return;
    if (_dir == VERT) {
        _myScrollElement->setY(_mouseDownY + (scenePos.y() - _mouseDownPoint.y()));
        _velocity += (scenePos.y() - _lastMouseDownPoint.y()) * SPEED_SPRINGNESS;
    } else {
        _myScrollElement->setX(_mouseDownX + (scenePos.x() - _mouseDownPoint.x()));
        _velocity += (scenePos.x() - _lastMouseDownPoint.x()) * SPEED_SPRINGNESS;
    }
    _lastMouseDownPoint = scenePos;
    if (std::abs(_velocity) > kGestureStartVelocity && !_scrolling) {
        _scrolling = true;
        emit scrollStarted();
    }
}

bool IPhoneScroll::startDrag(const QPointF &scenePos)
{
    const bool vert = _dir == VERT;
    const qreal moved =
        vert ? scenePos.y() - _mouseDownPoint.y() : scenePos.x() - _mouseDownPoint.x();
    if (std::abs(moved) <= _dragDistance)
        return false;
    // The drag starts where the finger crossed the distance, so the content does not jump
    // by it; only the movement beyond counts, for the position and the velocity alike.
    const qreal start = moved > 0 ? _dragDistance : -_dragDistance;
    if (vert)
        _mouseDownPoint.ry() += start;
    else
        _mouseDownPoint.rx() += start;
    _lastMouseDownPoint = _mouseDownPoint;
    _dragStarted = true;
    return true;
}

void IPhoneScroll::release()
{
    if (!_mouseDown)
        return;
    if (std::abs(_velocity) < 1)
        _velocity = _velocity > 0 ? 1 : -1;
    _mouseDown = false;
    if (!_listeningPresses) {
        // Deactivated during the drag: no coasting and no spring follow, but the gesture
        // must still end or the list's tiles would stay switched off.
        _velocity = 0;
        stopFrames();
        endGesture();
    }
}

void IPhoneScroll::updateStep()
{
    QGraphicsObject *target = _myScrollElement;
    if (!target) {
        stopFrames();
        return;
    }
    _velocity *= _mouseDown ? MOUSE_DOWN_DECAY : DECAY;
    if (!_mouseDown) {
        if (_dir == VERT) {
            const qreal h =
                _explicitHeight > 0 ? _explicitHeight : DisplayGeometry::displayedHeight(target);
            _contentHeight = h;
            const qreal v = DisplayGeometry::displayedHeight(_myCanvas);
            const qreal y = target->y();
            qreal s = 0;
            if (y > _offsetY)
                s = (_offsetY - y) * BOUNCING_SPRINGESS;
            // Content exactly as tall as the visible area rests at 0 like taller content.
            else if (h >= v && y + h < v)
                s = (v - h - y) * BOUNCING_SPRINGESS;
            else if (h < v && y < 0)
                s = -y * BOUNCING_SPRINGESS;
            target->setY(y + _velocity + s);
        }
        if (std::abs(_velocity) < kStopVelocity) {
            _velocity = 0;
            if (isTicking() && settleInRange())
                stopFrames();
        }
        if (std::abs(_velocity) < kGestureEndVelocity)
            endGesture();
    }
    emit scrolled();
}

bool IPhoneScroll::settleInRange()
{
    if (_dir != VERT || !_myScrollElement)
        return true;
    const qreal h = _contentHeight;
    const qreal v = DisplayGeometry::displayedHeight(_myCanvas);
    const qreal upper = _offsetY;
    const qreal lower = h >= v ? v - h : 0;
    // With a resting top above the lower limit the spring holds the target between them.
    const qreal low = std::min(lower, upper);
    const qreal high = std::max(lower, upper);
    const qreal y = _myScrollElement->y();
    if (y > high + kRestTolerance || y < low - kRestTolerance)
        return false;
    if (y > high)
        _myScrollElement->setY(high);
    else if (y < low)
        _myScrollElement->setY(low);
    return true;
}

void IPhoneScroll::endGesture()
{
    if (!_scrolling)
        return;
    _scrolling = false;
    emit scrollEnded();
}

void IPhoneScroll::startFrames()
{
    if (_frameConnection || !_myStage)
        return;
    _frameConnection = connect(_myStage, &Stage::frame, this, &IPhoneScroll::updateStep);
}

void IPhoneScroll::stopFrames()
{
    if (_frameConnection)
        QObject::disconnect(_frameConnection);
    _frameConnection = {};
}

void IPhoneScroll::watchScene()
{
    QGraphicsScene *scene = nullptr;
    if (_myScrollElement && _myScrollElement->scene())
        scene = _myScrollElement->scene();
    else if (Stage::instance())
        scene = Stage::instance()->scene();
    if (scene == _watchedScene)
        return;
    if (_watchedScene)
        _watchedScene->removeEventFilter(this);
    _watchedScene = scene;
    if (scene)
        scene->installEventFilter(this);
}

bool IPhoneScroll::isPressOnTarget(const QGraphicsSceneMouseEvent *event) const
{
    QGraphicsObject *target = _myScrollElement;
    if (!target || !target->scene() || !target->isVisible())
        return false;
    QTransform deviceTransform;
    if (event->widget())
        if (auto *view = qobject_cast<QGraphicsView *>(event->widget()->parentWidget()))
            deviceTransform = view->viewportTransform();
    const auto hits = target->scene()->items(event->scenePos(), Qt::IntersectsItemShape,
                                             Qt::DescendingOrder, deviceTransform);
    for (QGraphicsItem *item : hits) {
        if (item == target || target->isAncestorOf(item))
            return true;
        // Items that take no mouse buttons let the press through, as Qt does.
        if (item->isEnabled() && (item->acceptedMouseButtons() & Qt::LeftButton))
            return false;
    }
    return false;
}

bool IPhoneScroll::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _watchedScene)
        return false;
    switch (event->type()) {
    case QEvent::GraphicsSceneMousePress: {
        auto *e = static_cast<QGraphicsSceneMouseEvent *>(event);
        if (e->button() == Qt::LeftButton && _listeningPresses && !_mouseDown && isPressOnTarget(e))
            press(e->scenePos());
        break;
    }
    case QEvent::GraphicsSceneMouseMove:
        if (_mouseDown)
            move(static_cast<QGraphicsSceneMouseEvent *>(event)->scenePos());
        break;
    case QEvent::GraphicsSceneMouseRelease:
        if (_mouseDown &&
            static_cast<QGraphicsSceneMouseEvent *>(event)->button() == Qt::LeftButton)
            release();
        break;
    default:
        break;
    }
    return false;
}
