#pragma once

#include "toolkit/tapbutton.h"

#include <QPointer>
#include <QString>

class QGraphicsTextItem;

// One topic of the info page's section list: the topic as HTML (sanitised) in label_txt,
// sized to its text up to the list's width and then wrapped, right-aligned, and the
// section's decoded body as contents(). A tap raises clicked(); the page then selects the
// link. Selection is class-wide: select() takes the tint from the link selected before
// (0.25 s fade back to the muted colour) and tints this one white over 0.25 s, with an
// accent mark beside it.
class InfoPanelLink : public TapButton
{
    Q_OBJECT
    Q_PROPERTY(qreal tint READ tint WRITE setTint)
public:
    static constexpr int TINT_MS = 250;
    static constexpr qreal MAX_WIDTH = 170;
    static constexpr qreal MARK_GAP = 10;
    static constexpr qreal MARK_WIDTH = 3;

    InfoPanelLink(const QString &topic, const QString &contents, QGraphicsItem *parent = nullptr);
    ~InfoPanelLink() override;

    QString topic() const { return _topic; }
    QString contents() const { return _contents; }
    // The label as shown, without markup.
    QString labelText() const;

    void select();
    bool isSelected() const { return _selectedLink == this; }
    static InfoPanelLink *selectedLink() { return _selectedLink; }

    // 0: muted, 1: white with its mark.
    qreal tint() const { return _tint; }
    void setTint(qreal tint);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    void fadeTint(qreal to);

    static inline QPointer<InfoPanelLink> _selectedLink;

    QString _topic;
    QString _contents;
    QGraphicsTextItem *_label_txt = nullptr;
    qreal _tint = 0;
};
