/*
 * Paints a pill-shaped button with a camera glyph beside its translated label, and switches it
 * between usable and dimmed. Tap handling is left to TapButton. The label is measured at each
 * paint, so a translation of another length stays centred together with the glyph.
 */
#include "catalogue/scanbutton.h"

#include "artwork/artwork.h"
#include "platform/accessibleitem.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

namespace {
const QString kGlyph = QStringLiteral("catalogue/scan_camera.svg");
constexpr int GLYPH_SIZE = 26;
constexpr int GLYPH_GAP = 10;
} // namespace

ScanButton::ScanButton(QGraphicsItem *parent) : TapButton(parent)
{
    // Given as a function, so the label is translated when the name is asked for and not once
    // here.
    AccessibleItem::of(this)->setName([] { return tr(LABEL.toUtf8().constData()); });
}

void ScanButton::setUsable(bool usable)
{
    _usable = usable;
    setOpacity(usable ? 1.0 : 0.5);
    // A disabled item gets no presses at all.
    setEnabled(usable);
}

QRectF ScanButton::boundingRect() const
{
    return QRectF(0, 0, WIDTH, HEIGHT);
}

void ScanButton::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Half of the 2-wide outline falls outside the path; the inset of 1 keeps it within the
    // bounds.
    const QRectF pill = boundingRect().adjusted(1, 1, -1, -1);
    const qreal radius = pill.height() / 2;
    QLinearGradient fill(0, 0, 0, HEIGHT);
    // Deep enough that the white label keeps 4.5:1 from the top of the pill to its foot.
    fill.setColorAt(0, QColor(0x2A, 0x8F, 0x53));
    fill.setColorAt(1, QColor(0x1D, 0x6F, 0x3D));
    painter->setPen(QPen(QColor(255, 255, 255, 210), 2));
    painter->setBrush(fill);
    painter->drawRoundedRect(pill, radius, radius);

    const QFont font = Artwork::font(22, QFont::Bold);
    const QString label = tr(LABEL.toUtf8().constData());
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(label);
    // A label 44 wide makes a group of 26 + 10 + 44 = 80, which starts at (200 - 80) / 2 = 60,
    // with the text at 96.
    const qreal left = (WIDTH - (GLYPH_SIZE + GLYPH_GAP + textWidth)) / 2;
    const QRectF glyph(left, (HEIGHT - GLYPH_SIZE) / 2.0, GLYPH_SIZE, GLYPH_SIZE);
    // The glyph is requested in device pixels to stay sharp in a scaled view: at a scale of 1.5
    // its 26 units become 39 pixels.
    const QRectF device = painter->deviceTransform().mapRect(glyph);
    const QPixmap picture =
        Artwork::pixmap(kGlyph, device.size().toSize().expandedTo(QSize(1, 1)), 1.0);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(glyph, picture, QRectF(picture.rect()));
    painter->setFont(font);
    painter->setPen(Qt::white);
    painter->drawText(QRectF(glyph.right() + GLYPH_GAP, 0, textWidth + 2, HEIGHT),
                      Qt::AlignLeft | Qt::AlignVCenter, label);
    painter->restore();
}
