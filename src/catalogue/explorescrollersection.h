#pragma once

#include "platform/displayobject.h"
#include "toolkit/tilegrid.h"

#include <QSizeF>
#include <QString>

class QGraphicsPixmapItem;
class QGraphicsSimpleTextItem;

// One section of a catalogue list: its title, a rule under the title and a tile pane
// that lays the section's tiles out in rows (gaps of 16 across and down on the designed
// screen). The pane's row width, its gaps, its tile size and count and the rule's width
// are set by the list, which knows the tiles. The pane measures the section from the
// number of its tiles; the tiles themselves are the list's (RecyclingList), which keeps
// only those near the screen, over the pane.
class ExploreScrollerSection : public DisplayObject
{
    Q_OBJECT
public:
    static constexpr int TILE_GAP = 16;

    explicit ExploreScrollerSection(QGraphicsItem *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;

    TileGrid *tilePane() const { return _tilePane; }
    void setPaneWidth(qreal width);
    void setTileGap(qreal gap);
    void setTiles(int count, QSizeF tileSize);

    void setRuleWidth(qreal width);
    qreal ruleWidth() const { return _ruleWidth; }

    QGraphicsSimpleTextItem *titleText() const { return _title; }
    QGraphicsPixmapItem *rule() const { return _rule; }

private:
    QGraphicsSimpleTextItem *_title = nullptr;
    QGraphicsPixmapItem *_rule = nullptr;
    TileGrid *_tilePane = nullptr;
    qreal _ruleWidth = 0;
};
