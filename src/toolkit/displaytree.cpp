#include "toolkit/displaytree.h"

#include <QGraphicsItem>
#include <QGraphicsScene>

namespace DisplayTree {

void detach(QGraphicsItem *item)
{
    if (!item)
        return;
    if (QGraphicsScene *scene = item->scene())
        scene->removeItem(item);
    // Off any scene, the item may still hang below a parent that is not shown.
    item->setParentItem(nullptr);
}

} // namespace DisplayTree
