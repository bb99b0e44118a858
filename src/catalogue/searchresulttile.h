#pragma once

#include "catalogue/playgroundresult.h"

// A design tile of the search results: the explore list's tile with its background
// recoloured entirely to 0x838383 (its shape and transparency kept), so the results
// stand out from the dark screen behind them. Until its picture has arrived the frame's
// placeholder shows inside, as on every tile.
class SearchResultTile : public PlaygroundResult
{
    Q_OBJECT
public:
    static constexpr QRgb BACKGROUND = 0x838383;

    explicit SearchResultTile(QGraphicsItem *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // The recoloured background at the tile's size and the display's pixel ratio.
    static QPixmap background();
};
