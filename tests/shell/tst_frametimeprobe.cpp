// The frame probe on a real widget and timer: what counts towards a whole frame.

#include "shell/frametimeprobe.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace {
void busy(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
    }
}

// A viewport whose paint takes a known time.
class SlowWidget : public QWidget
{
public:
    int paintMs = 0;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        busy(paintMs);
        ++paints;
    }
};
} // namespace

class TestFrameTimeProbe : public QObject
{
    Q_OBJECT

    SlowWidget *_view = nullptr;
    QTimer *_ticker = nullptr;

    // One frame tick now, as the stage's ticker gives it.
    void tick()
    {
        QSignalSpy ticked(_ticker, &QTimer::timeout);
        _ticker->start(0);
        QVERIFY(ticked.wait(5000));
    }

    // Runs the event loop as the application does (it waits when idle, unlike
    // QTest::qWait) until the view has painted count more times.
    bool waitForPaints(int count)
    {
        const int until = _view->paints + count;
        QEventLoop loop;
        QTimer poll;
        connect(&poll, &QTimer::timeout, &loop, [&] {
            if (_view->paints >= until)
                loop.quit();
        });
        poll.start(1);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        return _view->paints >= until;
    }

private slots:
    void init()
    {
        _view = new SlowWidget;
        _view->resize(200, 100);
        _view->show();
        QVERIFY(QTest::qWaitForWindowExposed(_view));
        QTest::qWait(50); // the first paints are done before a probe starts
        _ticker = new QTimer;
        _ticker->setSingleShot(true);
    }
    void cleanup()
    {
        delete _ticker;
        delete _view;
    }

    // Tick, a queued callback and the paint make one frame; tick and paint are also
    // timed alone.
    void frameHoldsTheCallbacksBetweenTickAndPaint()
    {
        FrameTimeProbe probe(_view, _ticker);
        _view->paintMs = 3;
        connect(_ticker, &QTimer::timeout, _view, [this] {
            busy(4);
            QMetaObject::invokeMethod(
                _view,
                [this] {
                    busy(6);
                    _view->update();
                },
                Qt::QueuedConnection);
        });
        tick();
        QVERIFY(waitForPaints(1));
        QCOMPARE(probe.paintMs().size(), 1);
        QCOMPARE(probe.tickMs().size(), 1);
        QCOMPARE(probe.frameMs().size(), 1);
        QVERIFY(probe.tickMs().first() >= 4);
        QVERIFY(probe.paintMs().first() >= 3);
        QVERIFY2(probe.frameMs().first() >= 4 + 6 + 3,
                 qPrintable(QString::number(probe.frameMs().first())));
    }

    // The event loop waiting between the tick and a paint is not frame work.
    void waitingIsNotCounted()
    {
        FrameTimeProbe probe(_view, _ticker);
        _view->paintMs = 2;
        connect(_ticker, &QTimer::timeout, _view, [this] {
            busy(2);
            QTimer::singleShot(400, _view, [this] { _view->update(); });
        });
        tick();
        QVERIFY(waitForPaints(1));
        QCOMPARE(probe.paintMs().size(), 1);
        QCOMPARE(probe.frameMs().size(), 1);
        QVERIFY2(probe.frameMs().first() >= 4,
                 qPrintable(QString::number(probe.frameMs().first())));
        QVERIFY2(probe.frameMs().first() < 200,
                 qPrintable(QString::number(probe.frameMs().first())));
    }

    // A tick that no paint follows is not a frame, and a paint without a tick is only a
    // paint.
    void onlyTicksFollowedByAPaintAreFrames()
    {
        FrameTimeProbe probe(_view, _ticker);
        tick();
        tick();
        _view->update();
        QVERIFY(waitForPaints(1));
        QCOMPARE(probe.paintMs().size(), 1);
        _view->update();
        QVERIFY(waitForPaints(1));
        QCOMPARE(probe.paintMs().size(), 2);
        QCOMPARE(probe.tickMs().size(), 2);
        QCOMPARE(probe.frameMs().size(), 1);

        const QStringList report = probe.report();
        QCOMPARE(report.size(), 5);
        QVERIFY2(report.at(0).startsWith(QStringLiteral("frame-times: frame frames 1 p50 ")),
                 qPrintable(report.at(0)));
        QVERIFY(report.at(1).startsWith(QStringLiteral("frame-times: paint frames 2 ")));
        QVERIFY(report.at(2).startsWith(QStringLiteral("frame-times: tick frames 2 ")));
        QCOMPARE(report.at(3).split(QLatin1Char(' ')).size(), 3); // "frame-samples: frame X"
        QCOMPARE(report.at(4).split(QLatin1Char(' ')).size(), 4);
    }
};

QTEST_MAIN(TestFrameTimeProbe)
#include "tst_frametimeprobe.moc"
