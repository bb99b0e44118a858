/*
 * Builds, empties and switches the column of sections that the sectioned lists share, keeping the
 * sections and the recycled tiles in step.
 */
#include "catalogue/sectionlist.h"

#include "core/constants.h"
#include "toolkit/tapgate.h"

namespace SectionList {

VBox *makeBox()
{
    auto *box = new VBox;
    box->setGap(SECTION_GAP);
    box->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    box->setWidth(Constants::SCREEN_WIDTH);
    box->setPadding(QMarginsF(0, BOX_PADDING, 0, BOX_PADDING));
    box->setPos(BOX_X, BOX_Y);
    return box;
}

void clear(VBox *box, RecyclingList *tiles)
{
    // Tiles go first, while the panes they were placed over still exist; the sections deleted next
    // own those panes.
    tiles->clear();
    for (QGraphicsItem *section : box->removeAllChildren())
        delete section;
}

void setTilesTakeTaps(VBox *box, RecyclingList *tiles, bool take)
{
    tiles->taps()->setOpen(take);
    for (QGraphicsItem *section : box->children())
        section->setEnabled(take);
}

} // namespace SectionList
