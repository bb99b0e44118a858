#pragma once

#include <QGraphicsObject>

class TapHandler;

// A display object that reports taps with clicked(), through its TapHandler: a left
// press while it takes taps, a release over it, the finger kept within the slop and the
// mouse grab never lost in between. While it takes no taps, presses pass through to
// what lies below.
class TapButton : public QGraphicsObject
{
    Q_OBJECT
public:
    explicit TapButton(QGraphicsItem *parent = nullptr);

    // A press is under way that can still become a tap.
    bool isPressed() const;

signals:
    void clicked();

protected:
    void setTakesTaps(bool take);
    TapHandler *tapHandler() const { return _tap; }

    bool sceneEvent(QEvent *event) override;

private:
    TapHandler *_tap;
};
