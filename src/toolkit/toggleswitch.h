#pragma once

#include "platform/displayobject.h"

class FilledRect;
class TapHandler;

// An on/off switch with a sliding knob. A tap anywhere on the switch (TapHandler) flips
// it, slides the knob (0.1 s) and raises changed(); writing selected slides the knob
// without changed().
// The knob goes to the track's right end (track x + track width - knob width) when on
// and to the track's x when off; its vertical position is never touched.
//
// The parts are switchMc() holding track() and toggle(); screens may restyle them.
class ToggleSwitch : public DisplayObject
{
    Q_OBJECT
    Q_PROPERTY(bool selected READ selected WRITE setSelected)
public:
    static constexpr int KNOB_WIDTH = 20;
    static constexpr int KNOB_MS = 100;

    explicit ToggleSwitch(QGraphicsItem *parent = nullptr);

    bool selected() const { return _selected; }
    void setSelected(bool selected);

    // What a tap does: flip, slide, changed().
    void tap();

    DisplayObject *switchMc() const { return _switchMc; }
    FilledRect *track() const { return _track; }
    FilledRect *toggle() const { return _toggle; }
    // Where the knob is heading for the current state.
    qreal knobTarget() const;

    QRectF boundingRect() const override;

signals:
    void changed();

protected:
    bool sceneEvent(QEvent *event) override;

private:
    void moveKnob();

    DisplayObject *_switchMc = nullptr;
    FilledRect *_track = nullptr;
    FilledRect *_toggle = nullptr;
    TapHandler *_tap = nullptr;
    bool _selected = false;
};
