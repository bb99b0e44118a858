#pragma once

#include "toolkit/tapbutton.h"

#include <QPixmap>
#include <QString>

class QGraphicsTextItem;

// One entry of the contact page: its label as HTML (sanitised) in label_txt, right-aligned,
// with the kind of its link marked beside it (web, mail or phone) in the accent colour;
// it keeps the row's label and url. A tap raises clicked(). An entry whose link the
// application cannot open (another scheme than http, https, mailto or tel) is shown as
// plain text, without mark, and takes no taps.
class ContactPageLink : public TapButton
{
    Q_OBJECT
public:
    static constexpr qreal MAX_WIDTH = 480;
    static constexpr qreal MARK_SIZE = 22;
    static constexpr qreal MARK_GAP = 14;

    ContactPageLink(const QString &label, const QString &url, QGraphicsItem *parent = nullptr);

    QString label() const { return _label; }
    QString url() const { return _url; }
    bool isOpenable() const { return _openable; }
    // The label as shown, without markup.
    QString labelText() const;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QString _label;
    QString _url;
    bool _openable = false;
    QPixmap _mark;
    QGraphicsTextItem *_label_txt = nullptr;
};
