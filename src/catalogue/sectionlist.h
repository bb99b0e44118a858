#pragma once

#include "catalogue/exploregrouping.h"
#include "toolkit/recyclinglist.h"
#include "toolkit/tilegrid.h"
#include "toolkit/vbox.h"

#include <QList>
#include <QSizeF>

// The plumbing the catalogue's sectioned lists (explore, videos) share: a column of
// sections (a VBox) by age group, each with its title, rule and a tile pane measured
// from its number of tiles, and one RecyclingList that puts tiles over the panes' places
// near the screen. Section is one of the lists' section classes (setTitle, setPaneWidth,
// setTileGap, setTiles, setRuleWidth, tilePane).
namespace SectionList {

inline constexpr int SECTION_GAP = 30;
inline constexpr int BOX_PADDING = 20;
inline constexpr int BOX_X = 57;
inline constexpr int BOX_Y = 10;
inline constexpr int PANE_WIDTH = 940;
// Across and down between tiles on the designed screen.
inline constexpr int TILE_GAP = 16;

// The column of sections, centred in the content width, below the screen's top; the
// caller puts it into the display.
VBox *makeBox();

// A section per group, in order, for tiles of tileWidth by tileHeight on the designed
// screen, laid out; the panes in section order, for the recycling list.
template <class Section>
QList<TileGrid *> addSections(VBox *box, const QList<ExploreGrouping::Section> &groups,
                              int tileWidth, int tileHeight, qreal scale)
{
    const QSizeF tileSize(tileWidth * scale, tileHeight * scale);
    // The gaps grow with the tiles, so a row holds three tiles on any screen, as it
    // does on the designed one.
    const qreal gap = TILE_GAP * scale;
    QList<TileGrid *> panes;
    for (const ExploreGrouping::Section &group : groups) {
        auto *section = new Section;
        section->setTitle(group.title);
        section->setPaneWidth(PANE_WIDTH * scale);
        section->setTileGap(gap);
        // The tiles come with the recycling list, for the places near the screen.
        section->setTiles(int(group.rows.size()), tileSize);
        section->setRuleWidth(2 * gap + 3 * tileWidth * scale);
        box->addChild(section);
        panes.append(section->tilePane());
    }
    box->layout();
    return panes;
}

// Drops every tile and section of the list.
void clear(VBox *box, RecyclingList *tiles);

// One gate for every tile; the sections hold no tiles, so switching them touches only
// their titles and rules.
void setTilesTakeTaps(VBox *box, RecyclingList *tiles, bool take);

template <class Section> QList<Section *> sections(const VBox *box)
{
    QList<Section *> list;
    if (!box)
        return list;
    for (QGraphicsItem *child : box->children()) {
        if (auto *section = qobject_cast<Section *>(child->toGraphicsObject()))
            list.append(section);
    }
    return list;
}

// The tiles that exist, in tile order.
template <class Tile> QList<Tile *> tiles(const RecyclingList *recycling)
{
    QList<Tile *> list;
    if (!recycling)
        return list;
    for (QGraphicsObject *tile : recycling->tiles())
        list.append(static_cast<Tile *>(tile));
    return list;
}

} // namespace SectionList
