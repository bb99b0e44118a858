/*
 * Lays out a label, a hint below it and a switch at the right edge, and makes the whole row a tap
 * target. A tap on the row is forwarded to the ToggleSwitch, which alone holds the on/off state;
 * toggle() hands it out for reading.
 */
#include "info/infoswitchrow.h"

#include "artwork/artwork.h"
#include "info/infostyle.h"
#include "platform/accessibleitem.h"
#include "toolkit/toggleswitch.h"

#include <QBrush>
#include <QGraphicsSimpleTextItem>

InfoSwitchRow::InfoSwitchRow(const QString &label, const QString &hint, qreal width,
                             QGraphicsItem *parent)
    : TapButton(parent), _width(width)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    _label_txt = new QGraphicsSimpleTextItem(label, this);
    _label_txt->setFont(Artwork::font(14, QFont::DemiBold));
    _label_txt->setBrush(Qt::white);
    _label_txt->setAcceptedMouseButtons(Qt::NoButton);
    _label_txt->setPos(0, 2);
    _hint_txt = new QGraphicsSimpleTextItem(hint, this);
    _hint_txt->setFont(Artwork::font(11, QFont::Medium));
    _hint_txt->setBrush(InfoStyle::MUTED);
    _hint_txt->setAcceptedMouseButtons(Qt::NoButton);
    _hint_txt->setPos(0, 22);

    _toggle = new ToggleSwitch(this);
    const QRectF track = _toggle->boundingRect();
    // Flush right and centred vertically: a track of 50 by 30 in a row 300 wide stands at x 250, y
    // 5.
    _toggle->setPos(width - track.width(), (HEIGHT - track.height()) / 2);
    connect(this, &TapButton::clicked, _toggle, &ToggleSwitch::tap);
    // The row is the switch to assistive technology: its label names it, its hint
    // describes it; the knob inside stays unnamed so that it is not met twice.
    AccessibleItem *accessible = AccessibleItem::describe(this, QAccessible::CheckBox, label);
    // Both values are given as functions, so they are read from the items when asked for, not
    // copied here.
    accessible->setDescription([this] { return _hint_txt->text(); });
    accessible->setChecked([this] { return _toggle->selected(); });
}

QString InfoSwitchRow::label() const
{
    return _label_txt->text();
}

QRectF InfoSwitchRow::boundingRect() const
{
    return QRectF(0, 0, _width, HEIGHT);
}

// The row draws nothing itself; its child items do.
void InfoSwitchRow::paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *)
{}
