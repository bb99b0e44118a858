#pragma once

#include "toolkit/tapbutton.h"

#include <QSizeF>

// The search screen's "Clear All" button: a rounded button with a cross and its label,
// drawn in the look of the screen's drop-downs. A tap raises clicked().
class SearchClearButton : public TapButton
{
    Q_OBJECT
public:
    static inline const QString LABEL =
        QStringLiteral(QT_TRANSLATE_NOOP("SearchClearButton", "Clear All"));

    explicit SearchClearButton(QSizeF size, QGraphicsItem *parent = nullptr);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QSizeF _size;
};
