#include "update/frostedpanel.h"

#include "toolkit/frostfilter.h"
#include "toolkit/itempainter.h"
#include "update/popupstyle.h"

#include <QPainter>
#include <QPainterPath>

namespace {
// The blur reaches this far past the panel's edge: the copy includes it, so that the
// glass near the edge is blurred from what really lies there.
constexpr int MARGIN = FrostFilter::kBoxSize;
constexpr qreal SHADOW = 18;
} // namespace

FrostedPanel::FrostedPanel(QGraphicsItem *parent) : DisplayObject(parent)
{
    setFlag(ItemHasNoContents, false);
    setAcceptedMouseButtons(Qt::AllButtons);
}

void FrostedPanel::setSize(QSizeF size)
{
    if (size == _size)
        return;
    prepareGeometryChange();
    _size = size;
}

void FrostedPanel::refresh(QGraphicsItem *background)
{
    const QRectF onScreen = mapRectToScene(QRectF(QPointF(0, 0), _size));
    const QRect area = onScreen.toAlignedRect().adjusted(-MARGIN, -MARGIN, MARGIN, MARGIN);
    QImage copy(area.size(), QImage::Format_ARGB32_Premultiplied);
    if (copy.isNull())
        return;
    copy.fill(Qt::white);
    if (background) {
        QPainter painter(&copy);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        painter.translate(-area.topLeft());
        painter.setTransform(background->sceneTransform(), true);
        ItemPainter::paint(&painter, background);
    }
    FrostFilter::frost(copy, copy.rect());
    _glass = copy;
    _glassPos = mapFromScene(QPointF(area.topLeft()));
    update();
}

QRectF FrostedPanel::boundingRect() const
{
    // The shadow falls outside the panel.
    return QRectF(QPointF(0, 0), _size).adjusted(-SHADOW, -SHADOW / 2, SHADOW, SHADOW * 1.5);
}

void FrostedPanel::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF panel(QPointF(0, 0), _size);

    // A soft shadow: widening rounded rings of falling strength, a little below the panel.
    painter->setPen(Qt::NoPen);
    for (int i = 1; i <= 6; ++i) {
        const qreal grow = i * 2.5;
        QColor shade(0x06, 0x11, 0x1C, 16 - 2 * i);
        painter->setBrush(shade);
        painter->drawRoundedRect(panel.adjusted(-grow, -grow + 6, grow, grow + 6), RADIUS + grow,
                                 RADIUS + grow);
    }

    QPainterPath shape;
    shape.addRoundedRect(panel, RADIUS, RADIUS);
    painter->save();
    painter->setClipPath(shape);
    if (_glass.isNull())
        painter->fillRect(panel, QColor(0xF4, 0xF7, 0xFA));
    else
        painter->drawImage(_glassPos, _glass);
    // A little more white, so that small type stays crisp over busy pictures.
    painter->fillRect(panel, QColor(255, 255, 255, 70));
    painter->restore();

    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(PopupStyle::EDGE, 1.5));
    painter->drawPath(shape);
}
