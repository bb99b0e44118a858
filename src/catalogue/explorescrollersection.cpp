/*
 * Lays out one titled block of a list from three children at fixed heights: the heading at 0, the
 * rule at 36 and the tile grid at 52. The constructor makes them once and the setters refill them
 * in place, so a section can be given new content. The grid receives only a tile size and a count.
 */
#include "catalogue/explorescrollersection.h"

#include "artwork/artwork.h"
#include "toolkit/tilegrid.h"

#include <QBrush>
#include <QCoreApplication>
#include <QGraphicsPixmapItem>
#include <QGraphicsSimpleTextItem>

namespace {
constexpr qreal kTitlePx = 22;
constexpr qreal kRuleTop = 36;
constexpr qreal kRuleHeight = 3;
constexpr qreal kPaneTop = 52;
const QString kRuleArtwork = QStringLiteral("catalogue/section_rule.svg");
} // namespace

ExploreScrollerSection::ExploreScrollerSection(QGraphicsItem *parent) : DisplayObject(parent)
{
    _title = new QGraphicsSimpleTextItem(this);
    _title->setFont(Artwork::font(kTitlePx, QFont::ExtraBold));
    _title->setBrush(QColor(0x1B, 0x35, 0x50));
    _title->setAcceptedMouseButtons(Qt::NoButton);
    _title->setCacheMode(DeviceCoordinateCache);
    _title->setPos(0, 0);

    _rule = new QGraphicsPixmapItem(this);
    _rule->setAcceptedMouseButtons(Qt::NoButton);
    _rule->setTransformationMode(Qt::SmoothTransformation);
    _rule->setPos(0, kRuleTop);

    _tilePane = new TileGrid(this);
    _tilePane->setHorizontalGap(TILE_GAP);
    _tilePane->setVerticalGap(TILE_GAP);
    _tilePane->setPos(0, kPaneTop);
}

void ExploreScrollerSection::setTitle(const QString &title)
{
    // The text is looked up in the "ExploreGrouping" translation context, and one without a
    // translation is shown unchanged. title() therefore returns the displayed text, which may
    // differ from the string passed in.
    _title->setText(QCoreApplication::translate("ExploreGrouping", title.toUtf8().constData()));
}

QString ExploreScrollerSection::title() const
{
    return _title->text();
}

void ExploreScrollerSection::setPaneWidth(qreal width)
{
    _tilePane->setRowWidth(width);
}

void ExploreScrollerSection::setTileGap(qreal gap)
{
    _tilePane->setHorizontalGap(gap);
    _tilePane->setVerticalGap(gap);
}

void ExploreScrollerSection::setTiles(int count, QSizeF tileSize)
{
    _tilePane->setTileSize(tileSize);
    _tilePane->setTileCount(count);
}

void ExploreScrollerSection::setRuleWidth(qreal width)
{
    _ruleWidth = width;
    // Rounded to whole pixels and kept at 1 or more, so a width of 0 still asks for a 1 by 3
    // picture; ruleWidth() keeps the unrounded value.
    const QSize size(std::max(1, int(std::round(width))), int(kRuleHeight));
    _rule->setPixmap(Artwork::pixmap(kRuleArtwork, size));
}
