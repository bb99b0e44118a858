/*
 * Draws a state emblem and, while scanning, a moving line over it. setState() is the one place
 * where the state changes: it accepts a name only if artworkFor() has a picture for it, then
 * starts or stops a looping animation. Each animation tick turns its progress into _sweep and asks
 * for a repaint; paint() reads _state for the picture and _sweep for the height of the line.
 */
#include "catalogue/scanstatusicon.h"

#include "artwork/artwork.h"
#include "catalogue/logging.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace {
// The viewfinder's inner edges in the 120-point artwork.
constexpr qreal FINDER_LEFT = 38;
constexpr qreal FINDER_RIGHT = 82;
constexpr qreal FINDER_TOP = 38;
constexpr qreal FINDER_BOTTOM = 82;
const QColor SWEEP_COLOUR(92, 200, 240);
} // namespace

ScanStatusIcon::ScanStatusIcon(QGraphicsItem *parent) : DisplayObject(parent)
{
    // Qt skips paint() for an item that carries this flag, so it has to be off here.
    setFlag(ItemHasNoContents, false);
    setAcceptedMouseButtons(Qt::NoButton);
}

ScanStatusIcon::~ScanStatusIcon()
{
    // The animation is a child object, deleted only in the QObject base destructor, so it is
    // stopped while this item's members still exist.
    if (_animation)
        _animation->stop();
}

QString ScanStatusIcon::artworkFor(const QString &state)
{
    if (state == READY || state == SCANNING || state == SUCCESS || state == FAILED)
        return QStringLiteral("catalogue/scan_%1.svg").arg(state);
    return {};
}

void ScanStatusIcon::setState(const QString &state)
{
    // A name without artwork stops here, before _state changes, so paint() can rely on _state
    // having a picture.
    if (artworkFor(state).isEmpty()) {
        qCWarning(lcCatalogue) << "scan status icon has no state" << state;
        return;
    }
    _state = state;
    if (state == SCANNING) {
        if (!_animation) {
            _animation = new QVariantAnimation(this);
            _animation->setStartValue(0.0);
            _animation->setEndValue(1.0);
            _animation->setDuration(SWEEP_MS);
            _animation->setLoopCount(-1);
            connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
                // Down and back up within one period, easing at both ends.
                const qreal t = v.toReal();
                // Progress 0 gives 0, 0.25 gives 0.5, 0.5 gives 1 and 1 gives 0 again, so the jump
                // from the end of one loop to the start of the next doesn't show.
                _sweep = 0.5 - 0.5 * std::cos(2 * M_PI * t);
                update();
            });
        }
        // Setting "scanning" again while the sweep runs leaves it where it is.
        if (_animation->state() != QAbstractAnimation::Running)
            _animation->start();
    } else if (_animation) {
        _animation->stop();
        _sweep = 0;
    }
    update();
}

void ScanStatusIcon::play()
{
    setState(SCANNING);
}

bool ScanStatusIcon::isAnimating() const
{
    return _animation && _animation->state() == QAbstractAnimation::Running;
}

QRectF ScanStatusIcon::boundingRect() const
{
    return QRectF(0, 0, SIZE, SIZE);
}

void ScanStatusIcon::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    // The emblem comes from a picture rendered once per state and device size.
    const QRectF device = painter->deviceTransform().mapRect(boundingRect());
    // The size is in device pixels, so a view scaled by 2 asks for 240 by 240; the lower bound of
    // 1 by 1 keeps a tiny scale from rounding to an empty picture.
    const QPixmap picture =
        Artwork::pixmap(artworkFor(_state), device.size().toSize().expandedTo(QSize(1, 1)), 1.0);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(boundingRect(), picture, QRectF(picture.rect()));
    if (_state != SCANNING)
        return;
    const qreal scale = SIZE / 120.0;
    // A _sweep of 0.5 gives 38 + 44 * 0.5 = 60, the middle of the viewfinder.
    const qreal y = (FINDER_TOP + (FINDER_BOTTOM - FINDER_TOP) * _sweep) * scale;
    const qreal left = FINDER_LEFT * scale;
    const qreal right = FINDER_RIGHT * scale;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // A soft glow trailing the line, then the line itself.
    QLinearGradient glow(0, y - 14 * scale, 0, y + 14 * scale);
    QColor clear = SWEEP_COLOUR;
    clear.setAlpha(0);
    QColor soft = SWEEP_COLOUR;
    soft.setAlpha(90);
    glow.setColorAt(0, clear);
    glow.setColorAt(0.5, soft);
    glow.setColorAt(1, clear);
    painter->fillRect(QRectF(left, y - 14 * scale, right - left, 28 * scale), glow);
    painter->setPen(QPen(SWEEP_COLOUR, 3.5 * scale, Qt::SolidLine, Qt::RoundCap));
    painter->drawLine(QPointF(left, y), QPointF(right, y));
    painter->restore();
}
