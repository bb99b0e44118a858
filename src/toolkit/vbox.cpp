/*
 * Lays out children in a column through the shared line arrangement.
 */
#include "toolkit/vbox.h"

VBox::VBox(QGraphicsItem *parent) : LayoutBox(parent)
{}

QSizeF VBox::arrange()
{
    return arrangeLine(Qt::Vertical);
}
