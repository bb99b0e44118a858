#pragma once

#include "platform/displayobject.h"
#include "toolkit/tilegrid.h"

#include <QSizeF>
#include <QString>

class QGraphicsSimpleTextItem;

// One section of the videos screen: its title (title_txt), a rule under it (line_mc) and
// a tile pane (tile_pane) that lays the section's video tiles out in rows, 16 apart across
// and down on the designed screen. Drawn light on the screen's dark background. The list
// sets the pane's row width, gaps, tile size and count and the rule's width; the pane
// measures the section from the number of its tiles, and the tiles themselves are the
// list's (RecyclingList), which keeps only those near the screen, over the pane.
class VideosSection : public DisplayObject
{
    Q_OBJECT
public:
    static constexpr int TILE_GAP = 16;

    explicit VideosSection(QGraphicsItem *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;

    TileGrid *tilePane() const { return _tile_pane; }
    void setPaneWidth(qreal width);
    void setTileGap(qreal gap);
    void setTiles(int count, QSizeF tileSize);

    void setRuleWidth(qreal width);
    qreal ruleWidth() const { return _ruleWidth; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QGraphicsSimpleTextItem *_title_txt = nullptr;
    TileGrid *_tile_pane = nullptr;
    qreal _ruleWidth = 0;
};
