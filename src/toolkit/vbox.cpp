#include "toolkit/vbox.h"

#include "toolkit/displaygeometry.h"

VBox::VBox(QGraphicsItem *parent) : LayoutBox(parent)
{}

QSizeF VBox::arrange()
{
    const QList<QGraphicsItem *> &items = children();
    QList<QSizeF> sizes;
    qreal contentWidth = 0;
    qreal contentHeight = 0;
    for (QGraphicsItem *child : items) {
        const QSizeF size = DisplayGeometry::displayedRect(child).size();
        sizes.append(size);
        contentHeight += size.height();
        contentWidth = std::max(contentWidth, size.width());
    }
    if (items.size() > 1)
        contentHeight += gap() * qreal(items.size() - 1);
    const qreal columnWidth = innerWidth(contentWidth);
    const qreal inner = innerHeight(contentHeight);
    qreal y = padding().top() + alignedOffset(inner, contentHeight, alignment(), Qt::Vertical);
    for (qsizetype i = 0; i < items.size(); ++i) {
        const qreal x = padding().left() +
                        alignedOffset(columnWidth, sizes[i].width(), alignment(), Qt::Horizontal);
        placeChild(items[i], x, y);
        y += sizes[i].height() + gap();
    }
    return boxSize(QSizeF(contentWidth, contentHeight));
}
