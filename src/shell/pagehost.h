#pragma once

#include "platform/displayobject.h"

class QGraphicsSimpleTextItem;

// A drawer page that shows only its title: stands in for the info and contact pages
// while the application has none registered, so the drawer still reads as a page.
class PageHost : public DisplayObject
{
    Q_OBJECT
public:
    static constexpr int WIDTH = 685;
    static constexpr int HEIGHT = 680; // above the drawer's footer line

    explicit PageHost(const QString &title, QGraphicsItem *parent = nullptr);

    QString title() const;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QGraphicsSimpleTextItem *_title_txt = nullptr;
};
