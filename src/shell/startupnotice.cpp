/*
 * Builds a message panel from up to three lines of text and an optional button, stacked in one
 * column whose height follows the wrapped text. The two factory functions supply the translated
 * wording and decide whether there is a button. The constructor lays everything out at the widest
 * size, and fitWidth() runs the same layout again for the actual screen. Only layout() sets _size,
 * which boundingRect() reports and paint() fills.
 */
#include "shell/startupnotice.h"

#include "artwork/artwork.h"
#include "update/popupbutton.h"

#include <QGraphicsTextItem>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>

namespace {
constexpr qreal GAP = 14;
constexpr qreal RADIUS = 16;
const QColor PANEL = QColor(0x0B, 0x1E, 0x2E, 225);
const QColor EDGE = QColor(255, 255, 255, 60);
const QColor INK = QColor(0xF4, 0xF7, 0xFA);
const QColor MUTED = QColor(0xB8, 0xC8, 0xD6);

QGraphicsTextItem *makeText(const QString &text, const QFont &font, const QColor &colour,
                            QGraphicsItem *parent)
{
    auto *item = new QGraphicsTextItem(parent);
    item->setFont(font);
    item->setDefaultTextColor(colour);
    // Plain text: a reason holds paths and system words, never markup.
    item->setPlainText(text);
    // Without its built-in margin the text starts exactly at the position layout() gives it, and
    // its height adds no hidden space to the gaps.
    item->document()->setDocumentMargin(0);
    item->setAcceptedMouseButtons(Qt::NoButton);
    return item;
}
} // namespace

StartupNotice::StartupNotice(const QString &heading, const QString &text, const QString &reason,
                             bool canContinue, QGraphicsItem *parent)
    : DisplayObject(parent)
{
    setFlag(ItemHasNoContents, false); // it draws its panel
    _heading = makeText(heading, Artwork::font(24, QFont::Bold), INK, this);
    _text = makeText(text, Artwork::font(17), INK, this);
    _reason = makeText(reason, Artwork::font(14), MUTED, this);
    // Hiding an empty reason is what makes both layout() and plainText() leave it out; an empty
    // text item would still take up the height of a line.
    _reason->setVisible(!reason.isEmpty());
    if (canContinue) {
        _continue = new PopupButton(tr("Continue"), PopupButton::Kind::Primary, this);
        connect(_continue, &PopupButton::clicked, this, &StartupNotice::continueRequested);
    }
    layout(MAX_WIDTH);
}

StartupNotice *StartupNotice::readOnly(const QString &reason, QGraphicsItem *parent)
{
    return new StartupNotice(
        tr("Corvella cannot save to this device"),
        tr("It shows the catalogue it was installed with, and keeps no updates or settings "
           "until this is put right."),
        reason, true, parent);
}

StartupNotice *StartupNotice::failed(const QString &reason, QGraphicsItem *parent)
{
    return new StartupNotice(tr("The catalogue cannot be opened"),
                             tr("Corvella has no catalogue to show. Reinstalling it restores "
                                "the catalogue it comes with."),
                             reason, false, parent);
}

void StartupNotice::fitWidth(qreal screenWidth)
{
    // Leaves at least GAP on either side: a screen 480 wide gives a panel of 452, and from 628
    // upwards it stays at 600.
    layout(qMin(MAX_WIDTH, screenWidth - 2 * GAP));
}

void StartupNotice::layout(qreal width)
{
    prepareGeometryChange();
    const qreal inner = width - 2 * PADDING;
    qreal y = PADDING;
    for (QGraphicsTextItem *item : {_heading, _text, _reason}) {
        // Qt also reports the children of a hidden item as hidden, so the notice itself must be
        // visible when this runs.
        if (!item->isVisible())
            continue;
        // The width has to be set before the height is read below, since wrapping decides the
        // height.
        item->setTextWidth(inner);
        item->setPos(PADDING, y);
        y += item->boundingRect().height() + GAP;
    }
    if (_continue) {
        y += GAP;
        _continue->setPos(width - PADDING - _continue->width(), y);
        y += _continue->boundingRect().height() + GAP;
    }
    // Swaps the gap left after the last item for the bottom padding. Texts 30 and 50 high, with no
    // reason or button, bring y to 32 + 30 + 14 + 50 + 14 = 140, and the panel becomes 158 high.
    _size = QSizeF(width, y - GAP + PADDING);
    update();
}

QString StartupNotice::plainText() const
{
    QStringList parts{_heading->toPlainText(), _text->toPlainText()};
    if (_reason->isVisible())
        parts.append(_reason->toPlainText());
    return parts.join(QLatin1Char('\n'));
}

QRectF StartupNotice::boundingRect() const
{
    return QRectF(QPointF(0, 0), _size);
}

void StartupNotice::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    // The outline is one pixel wide and centred on the path, so the half-pixel inset keeps it
    // inside the bounding rectangle.
    panel.addRoundedRect(boundingRect().adjusted(0.5, 0.5, -0.5, -0.5), RADIUS, RADIUS);
    painter->fillPath(panel, PANEL);
    painter->setPen(QPen(EDGE, 1));
    painter->drawPath(panel);
}
