#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QTimer;
class QWidget;

// Measures the work of each display frame in the running application: every paint of
// the view's viewport (drawing the scene) and every frame tick of the stage (the
// per-frame motion: scrolling, drags, refrosting), each timed from start to end.
//
// The demo script command "frame-times begin|end" starts a probe and, at the end,
// prints one line per kind:
//   frame-times: paint frames N p50 X ms p95 Y ms max Z ms
//   frame-times: tick frames N p50 X ms p95 Y ms max Z ms
//   frame-samples: paint X X X ...
// for the benchmarks that fling the explore list.
class FrameTimeProbe : public QObject
{
    Q_OBJECT
public:
    FrameTimeProbe(QWidget *viewport, QTimer *ticker, QObject *parent = nullptr);
    ~FrameTimeProbe() override;

    QList<double> paintMs() const { return _paints; }
    QList<double> tickMs() const { return _ticks; }
    // The value below which the given share (0..1) of the samples lie.
    static double percentile(QList<double> samples, double share);

    // Adds "frame-times" to the demo script commands.
    static void addScriptCommand();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> _viewport;
    QPointer<QTimer> _ticker;
    QList<double> _paints;
    QList<double> _ticks;
    bool _inside = false;
};
