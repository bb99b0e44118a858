#pragma once

#include "platform/displayobject.h"

#include <QString>

class PopupButton;
class QGraphicsTextItem;

// A plain message on the start-up screen when the catalogue cannot be stored or opened:
// a heading saying what is wrong, a line saying what the application does about it, and
// the system's own reason in smaller type. When the application can go on (it runs on
// the packaged catalogue, read-only) a Continue button ends the notice with
// continueRequested(); without one the notice stays, as the application cannot start.
// Light type on a dark rounded panel, in the bundled font, so it reads on the start-up
// background.
class StartupNotice : public DisplayObject
{
    Q_OBJECT
public:
    static constexpr qreal MAX_WIDTH = 600;
    static constexpr qreal PADDING = 32;

    StartupNotice(const QString &heading, const QString &text, const QString &reason,
                  bool canContinue, QGraphicsItem *parent = nullptr);

    // The notice for a catalogue that runs from memory because storage takes no files.
    static StartupNotice *readOnly(const QString &reason, QGraphicsItem *parent = nullptr);
    // The notice for a catalogue that cannot be opened at all.
    static StartupNotice *failed(const QString &reason, QGraphicsItem *parent = nullptr);

    // Makes the panel as wide as it may be on a screen of that width.
    void fitWidth(qreal screenWidth);

    QString plainText() const;
    PopupButton *continueButton() const { return _continue; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    void continueRequested();

private:
    void layout(qreal width);

    QGraphicsTextItem *_heading = nullptr;
    QGraphicsTextItem *_text = nullptr;
    QGraphicsTextItem *_reason = nullptr;
    PopupButton *_continue = nullptr;
    QSizeF _size;
};
