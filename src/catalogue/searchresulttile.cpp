#include "catalogue/searchresulttile.h"

#include "artwork/artwork.h"

#include <QPainter>

SearchResultTile::SearchResultTile(QGraphicsItem *parent) : PlaygroundResult(parent)
{}

QPixmap SearchResultTile::background()
{
    static QPixmap tinted;
    static qreal ratio = 0;
    const QPixmap frame =
        Artwork::pixmap(QStringLiteral("catalogue/tile_frame.svg"), QSize(WIDTH, HEIGHT));
    if (tinted.isNull() || ratio != frame.devicePixelRatio()) {
        // The frame's own alpha, filled with one colour.
        QPixmap out(frame.size());
        out.setDevicePixelRatio(frame.devicePixelRatio());
        out.fill(Qt::transparent);
        QPainter painter(&out);
        painter.drawPixmap(0, 0, frame);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(out.rect(), QColor::fromRgb(BACKGROUND));
        painter.end();
        tinted = out;
        ratio = frame.devicePixelRatio();
    }
    return tinted;
}

void SearchResultTile::paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
                             QWidget *widget)
{
    painter->drawPixmap(QRectF(0, 0, WIDTH, HEIGHT), background(), QRectF());
    // The tile draws its own frame first and everything else within the picture's place:
    // kept to that place, it leaves the recoloured frame around it.
    painter->save();
    painter->setClipRect(QRectF(PICTURE_X, PICTURE_Y, PICTURE_WIDTH, PICTURE_HEIGHT),
                         Qt::IntersectClip);
    PlaygroundResult::paint(painter, option, widget);
    painter->restore();
}
