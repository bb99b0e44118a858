#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>

class QGraphicsObject;
class QGraphicsScene;
class QGraphicsSceneMouseEvent;
class Stage;

// Finger-driven scrolling with momentum and a spring at both ends, for one target.
//
// The scroller is a controller: it moves the target it is given and measures the visible
// area by a canvas (hidden when attached); it owns neither. It runs on the stage's frame
// tick, so velocities are pixels per frame and each decay applies once per frame. It does
// work only while a finger is down or the target coasts.
//
// Pointer input arrives through an event filter on the target's scene (a press counts
// when the topmost item under the pointer that takes mouse buttons is the target or one
// of its descendants), or through press(), move() and release() in scene coordinates.
//
// A finger drifts a little on every tap. So that a tap on a tile stays a tap, a press
// drags nothing until the finger has moved more than the platform's drag distance
// (QStyleHints::startDragDistance) along the scrolling direction from where it pressed;
// the drag then starts from that distance, without a jump, and the velocity rules apply
// from there on. A press that catches a list still moving within a gesture drags at once.
//
// After release, frame updates go on until the velocity is below 3 and the target rests
// within half a pixel of its resting range (it is then put exactly inside), so a list is
// never left beyond an end.
class IPhoneScroll : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int position READ position WRITE setPosition)
    Q_PROPERTY(int offsetY READ offsetY WRITE setOffsetY)
public:
    static constexpr double DECAY = 0.85;
    static constexpr double MOUSE_DOWN_DECAY = 0.5;
    static constexpr double SPEED_SPRINGNESS = 0.4;
    static constexpr double BOUNCING_SPRINGESS = 0.32;
    static inline const QString HORZ = QStringLiteral("horz");
    static inline const QString VERT = QStringLiteral("vert");

    explicit IPhoneScroll(QObject *parent = nullptr);
    ~IPhoneScroll() override;

    // Attaches (or re-attaches): the target goes to offsetY at rest (earlier momentum is
    // dropped, an open gesture ends; a drag under way goes on from there), the canvas is
    // hidden, the target's bitmap caching is switched off, and presses are listened to
    // if they were not yet.
    void setTarget(QGraphicsObject *target, QGraphicsObject *canvas);
    QGraphicsObject *target() const { return _myScrollElement; }
    QGraphicsObject *canvas() const { return _myCanvas; }

    void setDir(const QString &dir);
    QString dir() const { return _dir; }

    int offsetY() const { return _offsetY; }
    void setOffsetY(int offsetY);

    // Content height used instead of the target's measured height; 0 or less measures.
    qreal explicitHeight() const { return _explicitHeight; }
    void setExplicitHeight(qreal height) { _explicitHeight = height; }

    // The target's vertical position, truncated. Writing it moves the target and runs
    // one update step at once (spring, end of gesture, scrolled()).
    int position() const;
    void setPosition(int position);

    void activate();
    void deactivate();
    bool isActive() const { return _listeningPresses; }

    // Pointer input in scene (top-level) coordinates.
    void press(const QPointF &scenePos);
    void move(const QPointF &scenePos);
    void release();

    qreal velocity() const { return _velocity; }
    bool isMouseDown() const { return _mouseDown; }
    bool isScrolling() const { return _scrolling; }
    bool isTicking() const { return bool(_frameConnection); }
    qreal contentHeight() const { return _contentHeight; }

signals:
    void scrollStarted();
    void scrollEnded();
    void scrolled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool startDrag(const QPointF &scenePos);
    void updateStep();
    void startFrames();
    void stopFrames();
    bool settleInRange();
    void endGesture();
    void watchScene();
    bool isPressOnTarget(const QGraphicsSceneMouseEvent *event) const;

    QPointer<QGraphicsObject> _myScrollElement;
    QPointer<QGraphicsObject> _myCanvas;
    QPointer<Stage> _myStage;
    QPointer<QGraphicsScene> _watchedScene;
    QMetaObject::Connection _frameConnection;
    QMetaObject::Connection _stageConnection;
    QString _dir = HORZ;
    int _offsetY = 0;
    qreal _explicitHeight = 0;
    qreal _contentHeight = 0;
    bool _mouseDown = false;
    bool _dragStarted = false;
    qreal _dragDistance = 0;
    bool _listeningPresses = false;
    qreal _velocity = 0;
    QPointF _mouseDownPoint;
    QPointF _lastMouseDownPoint;
    qreal _mouseDownX = 0;
    qreal _mouseDownY = 0;
    bool _scrolling = false;
};
