/*
 * Shows a line of text in a rounded band centred near the foot of the screen. Showing it measures
 * the text, places the band, fades it in and starts a single-shot timer, whose timeout starts the
 * fade-out. The shown flag drops as that fade begins, so a fade that ends after a new text has
 * come up leaves the item visible.
 */
#include "shell/opennotice.h"

#include "artwork/artwork.h"
#include "platform/stage.h"
#include "platform/tween.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace {
constexpr qreal kPadX = 24;
constexpr qreal kHeight = 48;
constexpr qreal kBottom = 96; // from the foot of the screen to the band's foot
constexpr int kFontSize = 15;
} // namespace

OpenNotice::OpenNotice(QGraphicsItem *parent) : DisplayObject(parent)
{
    setFlag(ItemHasNoContents, false);
    setOpacity(0);
    setVisible(false);
    // Presses pass through the band to the items beneath it.
    setAcceptedMouseButtons(Qt::NoButton);
    _timer = new QTimer(this);
    _timer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, &OpenNotice::hideNotice);
}

void OpenNotice::show(const QString &text)
{
    // Must come before _size changes, because boundingRect() returns it and the scene has to learn
    // of the old area first.
    prepareGeometryChange();
    _text = text;
    const QFontMetricsF metrics(Artwork::font(kFontSize, QFont::DemiBold));
    _size = QSizeF(metrics.horizontalAdvance(_text) + 2 * kPadX, kHeight);
    place();
    update();
    _shown = true;
    setVisible(true);
    Tween::fadeIn(this, FADE_MS);
    _timer->start(SHOWN_MS);
}

void OpenNotice::place()
{
    const QSizeF screen = Stage::instance() ? QSizeF(Stage::instance()->size())
                                            : QSizeF(Stage::DESIGN_WIDTH, Stage::DESIGN_HEIGHT);
    // On a 1024 x 768 screen, a band 248 wide and 48 high lands at x 388, y 624.
    setPos((screen.width() - _size.width()) / 2, screen.height() - kBottom - _size.height());
}

void OpenNotice::hideNotice()
{
    _shown = false;
    Tween::fadeOut(this, FADE_MS, [this] {
        if (!_shown)
            setVisible(false);
    });
}

QRectF OpenNotice::boundingRect() const
{
    return QRectF(QPointF(0, 0), _size);
}

void OpenNotice::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath band;
    band.addRoundedRect(boundingRect(), kHeight / 2, kHeight / 2);
    painter->fillPath(band, QColor(0x16, 0x25, 0x30, 235));
    painter->setPen(Qt::white);
    painter->setFont(Artwork::font(kFontSize, QFont::DemiBold));
    painter->drawText(boundingRect(), Qt::AlignCenter, _text);
}
