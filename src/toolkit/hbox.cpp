/*
 * arrange() hands the layout to arrangeLine() along the horizontal axis.
 */
#include "toolkit/hbox.h"

HBox::HBox(QGraphicsItem *parent) : LayoutBox(parent)
{}

QSizeF HBox::arrange()
{
    return arrangeLine(Qt::Horizontal);
}
