/*
 * Paints a rounded button whose icon and label are centred together as one group. The picture is
 * cached, so a change of the pressed state has to ask for a repaint before paint() can show the
 * darker fill.
 */
#include "catalogue/searchclearbutton.h"

#include "artwork/artwork.h"
#include "platform/accessibleitem.h"
#include "toolkit/taphandler.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QPainter>

namespace {
const QString kIcon = QStringLiteral("catalogue/search_clear.svg");
constexpr int kIconSize = 14;
} // namespace

SearchClearButton::SearchClearButton(QSizeF size, QGraphicsItem *parent)
    : TapButton(parent), _size(size)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setCursor(Qt::PointingHandCursor);
    setCacheMode(DeviceCoordinateCache);
    connect(tapHandler(), &TapHandler::pressedChanged, this, [this] { update(); });
    // The name is looked up when it is asked for, not fixed at construction.
    AccessibleItem::of(this)->setName([] { return tr(LABEL.toUtf8().constData()); });
}

QRectF SearchClearButton::boundingRect() const
{
    return QRectF(QPointF(0, 0), _size);
}

void SearchClearButton::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    // Half a unit inwards keeps the 1-wide outline, which is centred on its path, inside the
    // bounding rectangle.
    const QRectF frame = boundingRect().adjusted(0.5, 0.5, -0.5, -0.5);
    painter->setPen(QPen(QColor(255, 255, 255, 60), 1));
    painter->setBrush(isPressed() ? QColor(24, 32, 40, 235) : QColor(38, 48, 58, 215));
    painter->drawRoundedRect(frame, 6, 6);

    const QFont font = Artwork::font(13, QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const QString label = tr(LABEL.toUtf8().constData());
    const qreal textWidth = metrics.horizontalAdvance(label);
    // With a width of 124 and a label 60 wide, (124 - 14 - 7 - 60) / 2 = 21.5: the icon starts
    // there and the label at 42.5, after the gap of 7.
    const qreal left = (_size.width() - kIconSize - 7 - textWidth) / 2;
    const QRectF icon(left, (_size.height() - kIconSize) / 2, kIconSize, kIconSize);
    // An empty source rectangle makes Qt draw the whole picture.
    painter->drawPixmap(icon, Artwork::pixmap(kIcon, QSize(kIconSize, kIconSize)), QRectF());
    painter->setFont(font);
    painter->setPen(Qt::white);
    painter->drawText(QRectF(icon.right() + 7, 0, textWidth + 2, _size.height()),
                      Qt::AlignVCenter | Qt::AlignLeft, label);
}
