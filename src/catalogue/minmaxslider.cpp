/*
 * Lets two handles on one track choose a stepped range and reports the choice after a short rest.
 * The handles' x positions hold the choice, and values are worked out from them on demand. Drags
 * and stepHandle() end on a step and restart one shared timer, so quick moves in a row give a
 * single change(); reset() and setValues() stop that timer and raise only moved(). minX and maxX
 * keep the places a drag is limited by.
 */
#include "catalogue/minmaxslider.h"

#include "catalogue/minmaxsliderhandle.h"
#include "platform/accessibleitem.h"
#include "platform/clock.h"

#include <QLocale>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
const QColor kTrack(0x26, 0x30, 0x3A, 70);
const QColor kBetween(0xE8, 0x8A, 0x1A);
constexpr qreal kTrackHeight = 4;
} // namespace

MinMaxSlider::MinMaxSlider(qreal trackWidth, QGraphicsItem *parent)
    : DisplayObject(parent), _trackWidth(trackWidth), _step(trackWidth / STEPS)
{
    // QGraphicsView does not call paint() on an item with this flag set, so the track would stay
    // invisible.
    setFlag(ItemHasNoContents, false);
    _sliderMin = new MinMaxSliderHandle(this);
    _sliderMax = new MinMaxSliderHandle(this);
    _sliderMin->setPos(0, 0);
    _sliderMax->setPos(_trackWidth, 0);
    minX = 0;
    maxX = _trackWidth;
    for (MinMaxSliderHandle *handle : {_sliderMin, _sliderMax}) {
        connect(handle, &MinMaxSliderHandle::pressed, this,
                [this, handle](QPointF at) { onPressed(handle, at); });
        connect(handle, &MinMaxSliderHandle::moved, this,
                [this, handle](QPointF at) { onMoved(handle, at); });
        connect(handle, &MinMaxSliderHandle::released, this,
                [this, handle] { onReleased(handle); });
    }
    _changeTimer = new OneShotTimer(this);
    connect(_changeTimer, &OneShotTimer::timeout, this, &MinMaxSlider::change);
    // Each handle is named by the screen; its value is the one under it.
    for (MinMaxSliderHandle *handle : {_sliderMin, _sliderMax}) {
        AccessibleItem *accessible = AccessibleItem::describe(handle, QAccessible::Slider);
        accessible->setValue(
            [this, handle] { return QLocale().toString(valueAt(handle->x()), 'f', 0); });
        accessible->setAdjust([this, handle](int steps) { stepHandle(handle, steps); });
    }
}

bool MinMaxSlider::stepHandle(MinMaxSliderHandle *handle, int steps)
{
    // Refused while a handle is held, since the drag relies on the places saved at its press.
    if (_handle || (handle != _sliderMin && handle != _sliderMax))
        return false;
    const qreal low = handle == _sliderMin ? 0 : minPosition() + _step;
    const qreal high = handle == _sliderMin ? maxPosition() - _step : _trackWidth;
    // With a step of 50 and the handles at 100 and 200, three steps up for the lower one ask for
    // 250 and are held at 150. Clamping needs low <= high, which holds while the handles stand at
    // least one step apart.
    const qreal x = std::clamp(snapped(handle->x() + steps * _step), low, high);
    // Half a point absorbs floating-point error; a handle already at its limit starts no timer.
    if (std::abs(x - handle->x()) < 0.5)
        return false;
    handle->setX(x);
    minX = minPosition();
    maxX = maxPosition();
    update();
    emit moved();
    _changeTimer->start(CHANGE_DELAY_MS);
    return true;
}

void MinMaxSlider::setRange(double min, double max)
{
    // The handles stay put and no signal is raised: the same positions simply read as values of
    // the new range.
    _valueMin = min;
    _valueMax = max;
}

qreal MinMaxSlider::minPosition() const
{
    return _sliderMin->x();
}

qreal MinMaxSlider::maxPosition() const
{
    return _sliderMax->x();
}

bool MinMaxSlider::isChangePending() const
{
    return _changeTimer->isActive();
}

double MinMaxSlider::valueAt(qreal x) const
{
    // Read on the steps: eighths of the range, whatever the handle's exact place.
    const double eighths = std::floor(x / _trackWidth * STEPS + 0.5) / STEPS;
    // On a track of 400 with a range of 0 to 100000, x = 130 is 2.6 steps, read as 3, which gives
    // 37500.
    return _valueMin + eighths * (_valueMax - _valueMin);
}

MinMaxSlider::Range MinMaxSlider::getValues() const
{
    return {valueAt(minPosition()), valueAt(maxPosition())};
}

bool MinMaxSlider::isOpen() const
{
    const Range values = getValues();
    // Compares stepped values, so a handle less than half a step from its marker still counts as
    // being on it.
    return values.min <= _valueMin && values.max >= _valueMax;
}

void MinMaxSlider::reset()
{
    _changeTimer->stop();
    _sliderMin->setX(0);
    _sliderMax->setX(_trackWidth);
    minX = 0;
    maxX = _trackWidth;
    update();
    emit moved();
}

bool MinMaxSlider::setValues(double min, double max)
{
    // An empty or reversed range is turned away here because its span is the divisor below.
    if (_valueMax <= _valueMin || min < _valueMin || max > _valueMax)
        return false;
    const double span = _valueMax - _valueMin;
    const qreal low = snapped((min - _valueMin) / span * _trackWidth);
    const qreal high = snapped((max - _valueMin) / span * _trackWidth);
    // The distance is judged after snapping: in a range of 0 to 100000, 30000 and 36000 land on
    // steps 2 and 3 and are accepted, while 26000 and 30000 both land on step 2 and are refused.
    // The 0.5 allows for floating-point error.
    if (high - low < _step - 0.5)
        return false;
    _changeTimer->stop();
    _sliderMin->setX(low);
    _sliderMax->setX(high);
    minX = low;
    maxX = high;
    update();
    emit moved();
    return true;
}

qreal MinMaxSlider::snapped(qreal x) const
{
    // Adding a half before floor() sends a half step up: with a step of 50, 75 becomes 100 and 74
    // becomes 50.
    return std::floor(x / _step + 0.5) * _step;
}

void MinMaxSlider::onPressed(MinMaxSliderHandle *handle, QPointF scenePos)
{
    _handle = handle;
    minX = minPosition();
    maxX = maxPosition();
    // A handle pressed again before its change came starts a new change.
    _changeTimer->stop();
    // Puts the handle under the pointer at once. It has to follow the saving of minX and maxX,
    // which set the limits of the move.
    onMoved(handle, scenePos);
}

void MinMaxSlider::onMoved(MinMaxSliderHandle *handle, QPointF scenePos)
{
    // Only the handle pressed last may drag; moves from the other are ignored.
    if (handle != _handle)
        return;
    const qreal x = mapFromScene(scenePos).x();
    const qreal low = handle == _sliderMin ? 0 : minX + _step;
    const qreal high = handle == _sliderMin ? maxX - _step : _trackWidth;
    handle->setX(std::clamp(x, low, high));
    update();
    emit moved();
}

void MinMaxSlider::onReleased(MinMaxSliderHandle *handle)
{
    if (handle != _handle)
        return;
    // Cleared so that stepHandle() works again and late moves of this handle are dropped.
    _handle = nullptr;
    handle->setX(snapped(handle->x()));
    minX = minPosition();
    maxX = maxPosition();
    update();
    emit moved();
    _changeTimer->start(CHANGE_DELAY_MS);
}

QRectF MinMaxSlider::boundingRect() const
{
    // The track's line is y = 0, so the area reaches half a handle's hit size above and below it
    // and past both ends.
    const qreal half = MinMaxSliderHandle::HIT_SIZE / 2.0;
    return QRectF(-half, -half, _trackWidth + 2 * half, 2 * half);
}

void MinMaxSlider::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    // slider_track, with value_min and value_max as its rounded ends.
    painter->setBrush(kTrack);
    painter->drawRoundedRect(QRectF(0, -kTrackHeight / 2, _trackWidth, kTrackHeight),
                             kTrackHeight / 2, kTrackHeight / 2);
    // The steps, then the chosen part of the range.
    for (int i = 0; i <= STEPS; ++i)
        painter->drawEllipse(QPointF(i * _step, 0), 2.5, 2.5);
    // Painted last, so the chosen part lies over the track and the step dots.
    painter->setBrush(kBetween);
    const qreal from = minPosition();
    const qreal to = maxPosition();
    painter->drawRoundedRect(QRectF(from, -kTrackHeight / 2, to - from, kTrackHeight),
                             kTrackHeight / 2, kTrackHeight / 2);
}
