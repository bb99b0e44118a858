#pragma once

#include "platform/displayobject.h"

class MinMaxSliderHandle;
class OneShotTimer;

// A two-handle range slider over a value range in eight steps: the search screen's
// price range.
//
// The track runs from the left marker (x = 0 on the track's line, y = 0) to the right
// marker (x = trackWidth). The handles start on the markers. A pressed handle follows
// the pointer along the track, kept at least one step from the other handle (as it was
// at the press) and within the markers; on release (anywhere on the screen) it snaps to
// the nearest step, a half step rounding up, and 250 ms later change() is raised. The
// values under the handles are the range divided into eight equal steps: with 0 to
// 100000, multiples of 12500 at least one step apart.
//
// Positions and values are read at any time; reset() puts the handles back on the
// markers and setValues() on the steps nearest two values, both without change().
//
// Each handle is a slider to assistive technology and takes keyboard focus once its
// user names it: its value is the one under it, and the arrow keys (or the increase and
// decrease actions) move it one step, within the same limits as a drag, with change()
// 250 ms after the last step.
class MinMaxSlider : public DisplayObject
{
    Q_OBJECT
public:
    static constexpr int STEPS = 8;
    static constexpr int CHANGE_DELAY_MS = 250;

    struct Range
    {
        double min = 0;
        double max = 1;
    };

    explicit MinMaxSlider(qreal trackWidth, QGraphicsItem *parent = nullptr);

    void setRange(double min, double max);
    Range getRange() const { return {_valueMin, _valueMax}; }
    // The values under the two handles, on the steps.
    Range getValues() const;
    // Both handles on their markers; a pending change() is dropped.
    void reset();
    // Puts the handles on the steps nearest the two values; false (nothing moves) when
    // they fall outside the range or less than one step apart.
    bool setValues(double min, double max);
    // The handles stand on the markers: the whole range is open.
    bool isOpen() const;

    qreal trackWidth() const { return _trackWidth; }
    qreal step() const { return _step; }
    // Positions of the handles from the left marker, as they stand now.
    qreal minPosition() const;
    qreal maxPosition() const;
    MinMaxSliderHandle *minHandle() const { return _sliderMin; }
    MinMaxSliderHandle *maxHandle() const { return _sliderMax; }
    bool isChangePending() const;
    // Moves a handle by whole steps, as a drag and its release would; false when it
    // cannot move (a limit, the other handle, a drag under way).
    bool stepHandle(MinMaxSliderHandle *handle, int steps);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    // 250 ms after a handle was released.
    void change();
    // A handle moved (while dragged, and when it snapped).
    void moved();

private:
    void onPressed(MinMaxSliderHandle *handle, QPointF scenePos);
    void onMoved(MinMaxSliderHandle *handle, QPointF scenePos);
    void onReleased(MinMaxSliderHandle *handle);
    qreal snapped(qreal x) const;
    double valueAt(qreal x) const;

    qreal _trackWidth;
    qreal _step;
    double _valueMin = 0;
    double _valueMax = 1;
    MinMaxSliderHandle *_sliderMin = nullptr;
    MinMaxSliderHandle *_sliderMax = nullptr;
    MinMaxSliderHandle *_handle = nullptr; // the one pressed last
    qreal minX = 0;                        // both handles at the last press or release
    qreal maxX = 0;
    OneShotTimer *_changeTimer = nullptr;
};
