#pragma once

class QGraphicsItem;

// Moving display objects in and out of the display tree.
namespace DisplayTree {

// Takes item out of the tree: off its parent and out of its scene, so that it is drawn
// nowhere and takes no input. The caller owns it afterwards. Null is allowed.
void detach(QGraphicsItem *item);

} // namespace DisplayTree
