#pragma once

class QGraphicsItem;
class QPainter;

// Draws an item and its visible descendants with a painter, in the item's own
// coordinates: the item's position, transform, opacity and visibility in its parent are
// ignored; its children's are applied. Used to take a bitmap copy of part of the display
// tree without the rest of the scene.
namespace ItemPainter {
void paint(QPainter *painter, QGraphicsItem *item);
} // namespace ItemPainter
