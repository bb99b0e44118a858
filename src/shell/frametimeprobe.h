#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>

class QTimer;
class QWidget;

// Measures the display frames of the running application, three ways:
//   frame  a whole frame: from the start of a frame tick of the stage until the paint
//          that follows it has finished. It holds the tick's motion (scrolling, drags,
//          refrosting), the scene's update work, every callback that ran in between
//          (pictures decoded, database answers, timers) and the paint. Time the event
//          loop spent waiting for something to do is left out. A tick that no paint
//          follows before the next tick put nothing on the screen and is not a frame.
//   paint  every paint of the view's viewport (drawing the scene) alone;
//   tick   every frame tick of the stage alone.
//
// The demo script command "frame-times begin|end" starts a probe and, at the end,
// prints one line per kind and the raw samples of frames and paints:
//   frame-times: frame frames N p50 X ms p95 Y ms max Z ms
//   frame-times: paint frames N p50 X ms p95 Y ms max Z ms
//   frame-times: tick frames N p50 X ms p95 Y ms max Z ms
//   frame-samples: frame X X X ...
//   frame-samples: paint X X X ...
// for the benchmarks that fling the explore list.
class FrameTimeProbe : public QObject
{
    Q_OBJECT
public:
    FrameTimeProbe(QWidget *viewport, QTimer *ticker, QObject *parent = nullptr);
    ~FrameTimeProbe() override;

    QList<double> frameMs() const { return _frames; }
    QList<double> paintMs() const { return _paints; }
    QList<double> tickMs() const { return _ticks; }

    // The script's report of the samples so far, one string per line.
    QStringList report() const;

    // Adds "frame-times" to the demo script commands.
    static void addScriptCommand();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void waitingStarted();

    QPointer<QWidget> _viewport;
    QPointer<QTimer> _ticker;
    QList<double> _frames;
    QList<double> _paints;
    QList<double> _ticks;
    bool _inside = false;

    // The frame in progress, in nanoseconds of _clock; -1 when none.
    QElapsedTimer _clock;
    qint64 _frameStart = -1;
    qint64 _waited = 0;
    qint64 _waitStart = -1;
};
