#include "toolkit/hbox.h"

#include "toolkit/displaygeometry.h"

HBox::HBox(QGraphicsItem *parent) : LayoutBox(parent)
{}

QSizeF HBox::arrange()
{
    const QList<QGraphicsItem *> &items = children();
    QList<QSizeF> sizes;
    qreal contentWidth = 0;
    qreal contentHeight = 0;
    for (QGraphicsItem *child : items) {
        const QSizeF size = DisplayGeometry::displayedRect(child).size();
        sizes.append(size);
        contentWidth += size.width();
        contentHeight = std::max(contentHeight, size.height());
    }
    if (items.size() > 1)
        contentWidth += gap() * qreal(items.size() - 1);
    const qreal inner = innerWidth(contentWidth);
    const qreal rowHeight = innerHeight(contentHeight);
    qreal x = padding().left() + alignedOffset(inner, contentWidth, alignment(), Qt::Horizontal);
    for (qsizetype i = 0; i < items.size(); ++i) {
        const qreal y = padding().top() +
                        alignedOffset(rowHeight, sizes[i].height(), alignment(), Qt::Vertical);
        placeChild(items[i], x, y);
        x += sizes[i].width() + gap();
    }
    return boxSize(QSizeF(contentWidth, contentHeight));
}
