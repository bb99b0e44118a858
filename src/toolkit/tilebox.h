#pragma once

#include "toolkit/layoutbox.h"

// A grid of equal cells, as large as the largest child, filled row by row: as many
// columns as fit in the space inside the padding (at least one), the gaps between cells.
// With a width that follows the content, all children stand in one row. The grid is
// placed inside the padding by the alignment, and each child in its cell likewise.
class TileBox : public LayoutBox
{
    Q_OBJECT
public:
    explicit TileBox(QGraphicsItem *parent = nullptr);

    int columnCount() const { return _columns; }
    int rowCount() const { return _rows; }

protected:
    QSizeF arrange() override;

private:
    int _columns = 0;
    int _rows = 0;
};
