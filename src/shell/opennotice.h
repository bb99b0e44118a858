#pragma once

#include "platform/displayobject.h"

#include <QString>

class QTimer;

// The short notice at the foot of the screen when the system cannot open an address or
// a file (no browser, no mail app): a dark rounded band with one white line, faded in,
// kept for a few seconds and faded out. A second failure replaces the line and starts
// the time again.
class OpenNotice : public DisplayObject
{
    Q_OBJECT
public:
    static constexpr int SHOWN_MS = 3500;
    static constexpr int FADE_MS = 250;

    explicit OpenNotice(QGraphicsItem *parent = nullptr);

    void show(const QString &text);
    // The line on show; empty when the notice is hidden or fading out.
    QString text() const { return _shown ? _text : QString(); }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    void place();
    void hideNotice();

    QString _text;
    QSizeF _size;
    bool _shown = false;
    QTimer *_timer = nullptr;
};
