/*
 * Paints a footer button from two cached pixmaps. renderArtwork() draws icon and label in white
 * once, at construction; recolour() makes a tinted copy, and paint() only puts that copy on
 * screen. Whatever changes the tint has to go through setTint(), which keeps the copy in step, and
 * the animation does so by way of the "tint" property.
 */
#include "detail/studyiconbutton.h"

#include "artwork/artwork.h"
#include "platform/accessibleitem.h"
#include "platform/tween.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QPainter>

namespace {
constexpr qreal LABEL_PX = 10;
} // namespace

StudyIconButton::StudyIconButton(const QString &icon, const QString &label, QGraphicsItem *parent)
    : TapButton(parent), _icon(icon), _label(label), _tint(Qt::white)
{
    _artwork = renderArtwork();
    // Called directly, after the artwork is there: setTint(Qt::white) would return early, as _tint
    // is white already.
    recolour();
    setAcceptedMouseButtons(Qt::LeftButton);
    setCursor(Qt::PointingHandCursor);
    AccessibleItem::of(this)->setName(label);
}

QPixmap StudyIconButton::renderArtwork() const
{
    const qreal dpr = Artwork::displayRatio();
    // 128 by 88 pixels at a display ratio of 2; with the ratio set, the painter below still works
    // in units of 64 by 44.
    QPixmap pm(QSize(WIDTH, HEIGHT) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                     QPainter::TextAntialiasing);
    const qreal iconTop = 4;
    p.drawPixmap(QPointF((WIDTH - ICON_SIZE) / 2.0, iconTop),
                 Artwork::pixmap(_icon, QSize(ICON_SIZE, ICON_SIZE), dpr));
    const QFont font = Artwork::font(LABEL_PX, QFont::DemiBold);
    p.setFont(font);
    p.setPen(Qt::white);
    // The label starts at 4 + 22 + 2 = 28, which leaves 16 of the 44 for its line.
    p.drawText(QRectF(0, iconTop + ICON_SIZE + 2, WIDTH, QFontMetricsF(font).height()),
               Qt::AlignHCenter | Qt::AlignTop, _label);
    return pm;
}

void StudyIconButton::recolour()
{
    // Starts from the white artwork each time. Tinting the last copy again would multiply the
    // opacity of a translucent tint at every step.
    _coloured = _artwork;
    QPainter p(&_coloured);
    // SourceIn takes the colour from the fill and keeps the artwork's own transparency, so smooth
    // edges stay smooth and the background stays clear.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRectF(0, 0, WIDTH, HEIGHT), _tint);
}

void StudyIconButton::setTint(const QColor &colour)
{
    if (colour == _tint)
        return;
    _tint = colour;
    recolour();
    update();
}

void StudyIconButton::tintTo(const QColor &colour, int ms)
{
    // The property is found by its name at run time, so this string must match the Q_PROPERTY
    // declaration.
    Tween::to(this, "tint", colour, ms);
}

QRectF StudyIconButton::boundingRect() const
{
    return QRectF(0, 0, WIDTH, HEIGHT);
}

void StudyIconButton::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->drawPixmap(QPointF(0, 0), _coloured);
}
