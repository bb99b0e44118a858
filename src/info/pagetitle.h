#pragma once

#include "platform/displayobject.h"

class QGraphicsSimpleTextItem;

// The heading of a drawer page: its title in large type with a short accent rule under
// it, as every drawer page shows it. Takes no pointer input.
class PageTitle : public DisplayObject
{
    Q_OBJECT
public:
    explicit PageTitle(const QString &title, QGraphicsItem *parent = nullptr);

    QString title() const;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QRectF ruleRect() const;

    QGraphicsSimpleTextItem *_title_txt = nullptr;
};
