/*
 * Draws a button by blending two bitmaps rendered at construction, one in the normal colour and
 * one in white with a marker bar. A change of look takes effect at once for taps and cursor
 * through applyLook(), while tweens carry the tint and the opacity to their end values. The tweens
 * write the tint property, whose setter asks for the repaint.
 */
#include "shell/sidebarbutton.h"

#include "artwork/artwork.h"
#include "platform/accessibleitem.h"
#include "platform/tween.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QPainter>

namespace {
constexpr int ICON_SIZE = 24;
constexpr qreal LABEL_PX = 9.5;
const QColor kNormalColour(0x7D, 0x97, 0xB3);
} // namespace

SidebarButton::SidebarButton(const QString &icon, const QString &label, QGraphicsItem *parent)
    : TapButton(parent), _icon(icon), _label(label)
{
    _normal = render(kNormalColour, false);
    _white = render(Qt::white, true);
    setAcceptedMouseButtons(Qt::LeftButton);
    AccessibleItem::describe(this, QAccessible::Button, label);
    applyLook();
}

QPixmap SidebarButton::render(const QColor &colour, bool withMarker) const
{
    const qreal dpr = Artwork::displayRatio();
    // The bitmap is sized in device pixels while drawing stays in item units: at a ratio of 2, 55
    // by 60 units become 110 by 120 pixels.
    QPixmap pm(QSize(WIDTH, HEIGHT) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                     QPainter::TextAntialiasing);

    const bool labelled = !_label.isEmpty();
    // Without a label the icon is centred, (60 - 24) / 2 = 18 units from the top instead of 10.
    const qreal iconTop = labelled ? 10 : (HEIGHT - ICON_SIZE) / 2.0;
    const QPixmap icon = Artwork::pixmap(_icon, QSize(ICON_SIZE, ICON_SIZE), dpr);
    p.drawPixmap(QPointF((WIDTH - ICON_SIZE) / 2.0, iconTop), icon);
    if (labelled) {
        const QFont font = Artwork::font(LABEL_PX, QFont::DemiBold);
        p.setFont(font);
        p.setPen(Qt::white);
        const QRectF textRect(0, iconTop + ICON_SIZE + 5, WIDTH, QFontMetricsF(font).height());
        p.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop, _label);
    }
    // The artwork is white; colour every drawn pixel, keeping its coverage.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRectF(0, 0, WIDTH, HEIGHT), colour);
    if (withMarker) {
        // The current button also carries a bar at the strip's edge.
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        // The bar starts at -2, so the bitmap's edge cuts its 5 units down to 3. It runs from 12
        // to 48.
        p.drawRoundedRect(QRectF(-2, 12, 5, HEIGHT - 24), 2.5, 2.5);
    }
    return pm;
}

QRectF SidebarButton::boundingRect() const
{
    return QRectF(0, 0, WIDTH, HEIGHT);
}

void SidebarButton::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    // The normal bitmap stays fully drawn beneath the white one during a blend, so the button does
    // not turn see-through halfway.
    if (_tint < 1.0)
        painter->drawPixmap(QPointF(0, 0), _normal);
    if (_tint > 0.0) {
        const qreal opacity = painter->opacity();
        painter->setOpacity(opacity * _tint);
        painter->drawPixmap(QPointF(0, 0), _white);
        painter->setOpacity(opacity);
    }
}

void SidebarButton::setTint(qreal tint)
{
    tint = std::clamp(tint, 0.0, 1.0);
    // qFuzzyCompare() does not work against zero, so both sides are shifted by 1.
    if (qFuzzyCompare(tint + 1.0, _tint + 1.0))
        return;
    _tint = tint;
    update();
}

void SidebarButton::enable()
{
    _look = Look::Normal;
    applyLook();
    // Tint and opacity are both driven, as the button may come from the active look or from a
    // removed one.
    Tween::to(this, "tint", 0.0, FADE_MS);
    Tween::fadeIn(this, FADE_MS);
}

void SidebarButton::setActive()
{
    _look = Look::Active;
    applyLook();
    Tween::to(this, "tint", 1.0, FADE_MS);
    Tween::fadeIn(this, FADE_MS);
}

void SidebarButton::remove()
{
    _look = Look::Removed;
    applyLook();
    // The tint is left alone, so an active button fades out in white.
    Tween::fadeOut(this, FADE_MS);
}

void SidebarButton::setLookImmediately(Look look)
{
    _look = look;
    applyLook();
    // Running tweens are stopped first, or they would go on overwriting the values set below.
    Tween::kill(this);
    setTint(look == Look::Active ? 1.0 : 0.0);
    setOpacity(look == Look::Removed ? 0.0 : 1.0);
    setVisible(look != Look::Removed);
}

void SidebarButton::applyLook()
{
    // A removed button is still visible while it fades out, but no longer answers.
    setTakesTaps(_look != Look::Removed);
    if (_look == Look::Normal)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}
