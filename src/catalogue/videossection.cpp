/*
 * Shows one titled block of tiles: the title text and the tile grid are child items, and the rule
 * between them is painted by the section itself. Row width, gaps, tile size and count are passed
 * straight to the grid. The rule's width is kept here, and both the bounds and the painting follow
 * from it.
 */
#include "catalogue/videossection.h"

#include "artwork/artwork.h"

#include <QBrush>
#include <QCoreApplication>
#include <QGraphicsSimpleTextItem>
#include <QLinearGradient>
#include <QPainter>

namespace {
constexpr qreal TITLE_PX = 22;
constexpr qreal RULE_TOP = 36;
constexpr qreal RULE_HEIGHT = 3;
constexpr qreal PANE_TOP = 52;
} // namespace

VideosSection::VideosSection(QGraphicsItem *parent) : DisplayObject(parent)
{
    // paint() is called only while this flag is off, and the rule is drawn there.
    setFlag(ItemHasNoContents, false);
    _title_txt = new QGraphicsSimpleTextItem(this);
    _title_txt->setFont(Artwork::font(TITLE_PX, QFont::ExtraBold));
    _title_txt->setBrush(Qt::white);
    _title_txt->setAcceptedMouseButtons(Qt::NoButton);
    _title_txt->setCacheMode(DeviceCoordinateCache);

    _tile_pane = new TileGrid(this);
    _tile_pane->setHorizontalGap(TILE_GAP);
    _tile_pane->setVerticalGap(TILE_GAP);
    _tile_pane->setPos(0, PANE_TOP);
}

void VideosSection::setTitle(const QString &title)
{
    // The title given is the translation key, so title() returns the translated text.
    _title_txt->setText(QCoreApplication::translate("ExploreGrouping", title.toUtf8().constData()));
}

QString VideosSection::title() const
{
    return _title_txt->text();
}

void VideosSection::setPaneWidth(qreal width)
{
    _tile_pane->setRowWidth(width);
}

void VideosSection::setTileGap(qreal gap)
{
    _tile_pane->setHorizontalGap(gap);
    _tile_pane->setVerticalGap(gap);
}

void VideosSection::setTiles(int count, QSizeF tileSize)
{
    _tile_pane->setTileSize(tileSize);
    _tile_pane->setTileCount(count);
}

void VideosSection::setRuleWidth(qreal width)
{
    // Must precede the new width, because boundingRect() is computed from it.
    prepareGeometryChange();
    _ruleWidth = width;
    update();
}

QRectF VideosSection::boundingRect() const
{
    // 36 + 3 = 39 high; the child items have bounds of their own.
    return QRectF(0, 0, _ruleWidth, RULE_TOP + RULE_HEIGHT);
}

void VideosSection::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (_ruleWidth <= 0)
        return;
    // The rule fades out towards the right, as the explore sections' does.
    QLinearGradient fade(0, 0, _ruleWidth, 0);
    fade.setColorAt(0, QColor(255, 255, 255, 190));
    fade.setColorAt(0.7, QColor(255, 255, 255, 90));
    fade.setColorAt(1, QColor(255, 255, 255, 0));
    painter->fillRect(QRectF(0, RULE_TOP, _ruleWidth, RULE_HEIGHT), fade);
}
