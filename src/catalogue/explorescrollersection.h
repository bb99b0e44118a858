#pragma once

#include "platform/displayobject.h"

#include <QString>

class QGraphicsPixmapItem;
class QGraphicsSimpleTextItem;
class TileLayout;

// One section of a catalogue list: its title, a rule under the title and a tile pane
// that holds the section's tiles in rows (gaps of 16 across and down on the designed
// screen). The pane's row width, its gaps and the rule's width are set by the list,
// which knows the tile size.
class ExploreScrollerSection : public DisplayObject
{
    Q_OBJECT
public:
    static constexpr int TILE_GAP = 16;

    explicit ExploreScrollerSection(QGraphicsItem *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;

    TileLayout *tilePane() const { return _tilePane; }
    void setPaneWidth(qreal width);
    void setTileGap(qreal gap);

    void setRuleWidth(qreal width);
    qreal ruleWidth() const { return _ruleWidth; }

    QGraphicsSimpleTextItem *titleText() const { return _title; }
    QGraphicsPixmapItem *rule() const { return _rule; }

private:
    QGraphicsSimpleTextItem *_title = nullptr;
    QGraphicsPixmapItem *_rule = nullptr;
    TileLayout *_tilePane = nullptr;
    qreal _ruleWidth = 0;
};
