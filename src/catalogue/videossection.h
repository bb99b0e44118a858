#pragma once

#include "platform/displayobject.h"

#include <QString>

class QGraphicsSimpleTextItem;
class TileLayout;

// One section of the videos screen: its title (title_txt), a rule under it (line_mc) and
// a tile pane (tile_pane) holding the section's video tiles in rows, 16 apart across and
// down on the designed screen. Drawn light on the screen's dark background; the list sets
// the pane's row width, its gaps and the rule's width, as it knows the tiles.
class VideosSection : public DisplayObject
{
    Q_OBJECT
public:
    static constexpr int TILE_GAP = 16;

    explicit VideosSection(QGraphicsItem *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;

    TileLayout *tilePane() const { return _tile_pane; }
    void setPaneWidth(qreal width);
    void setTileGap(qreal gap);

    void setRuleWidth(qreal width);
    qreal ruleWidth() const { return _ruleWidth; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QGraphicsSimpleTextItem *_title_txt = nullptr;
    TileLayout *_tile_pane = nullptr;
    qreal _ruleWidth = 0;
};
