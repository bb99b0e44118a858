/*
 * Plays a real video in the gallery overlay and checks the pane's state, position and controls
 * against what the panel reports. Each test goes through play(), which copies the sample, launches
 * it and returns once it is on show and playing; only the time texts need no player. Playback runs
 * in real time, so positions are awaited or compared with a margin. The hiding of the controls is
 * timed by a clock the test can move by hand.
 */
#include "mediafixture.h"

#include "media/gallerypanel.h"
#include "media/mediagesturearea.h"
#include "media/mediaviewer.h"
#include "media/seekbar.h"
#include "media/videopane.h"
#include "platform/clock.h"
#include "platform/stage.h"
#include "toolkit/picturebutton.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QMediaPlayer>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <memory>

// A real H.264 video of the sample catalogue played in the overlay: playback, pause,
// seeking, the controls that hide while it plays, the held last frame with its replay
// control, and closing.
class TestVideoPane : public QObject
{
    Q_OBJECT

    std::unique_ptr<MediaFixture> _fixture;
    // Attached to the fixture's stage, so cleanup() destroys it before the fixture.
    std::unique_ptr<GalleryPanel> _panel;

    VideoPane *pane() const { return _panel->viewer()->video(); }

    // Renders the scene straight into an image, so no view is needed. Whatever the scene leaves
    // unpainted stays black.
    QImage grab() const
    {
        QImage image(1024, 768, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        _fixture->stage()->scene()->render(&painter, QRectF(0, 0, 1024, 768),
                                           QRectF(0, 0, 1024, 768));
        return image;
    }

    void play()
    {
        QVERIFY(!_fixture->copySample("-video-1.mp4", "/app/2014/d1/tour.mp4").isEmpty());
        // Set up before the launch so that the signal cannot be missed. The launch returns first
        // and mediumShown follows later, with up to ten seconds allowed for it.
        QSignalSpy shown(_panel.get(), &GalleryPanel::mediumShown);
        QCOMPARE(_panel->launchVideo("/app/2014/d1/tour.mp4", "D1"), MediaLaunch::Outcome::Shown);
        QCOMPARE(_panel->kindName(), QString("video"));
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, 10000);
        QCOMPARE(pane()->state(), VideoPane::State::Playing);
    }

private slots:
    void init()
    {
        _fixture = std::make_unique<MediaFixture>();
        _panel = std::make_unique<GalleryPanel>();
        _panel->attach();
    }
    void cleanup()
    {
        _panel.reset();
        // Undoes the manual clock of controlsHideWhilePlaying(). It stands here because cleanup()
        // also runs after a test that failed halfway.
        Clock::setAutomatic();
        _fixture.reset();
    }

    void plays()
    {
        play();
        QVERIFY(pane()->hasFirstFrame());
        // The duration may become known only after the first frame, so it is awaited before the
        // total time is compared.
        QTRY_VERIFY(pane()->duration() > 1000);
        QCOMPARE(pane()->totalText(), VideoPane::timeText(pane()->duration()));
        const QImage first = grab();
        QTRY_VERIFY_WITH_TIMEOUT(pane()->position() > 700, 5000);
        QTRY_VERIFY(grab() != first);
        QCOMPARE(_panel->stateName(), QString("playing"));
        QVERIFY(_panel->position() > 0);
    }

    void pausesAndResumes()
    {
        play();
        QTRY_VERIFY(pane()->position() > 200);
        pane()->playButton()->clicked();
        QCOMPARE(pane()->state(), VideoPane::State::Paused);
        QCOMPARE(_panel->stateName(), QString("paused"));
        const qint64 at = pane()->position();
        QTest::qWait(400);
        // In 400 ms a playing video would have moved on by far more than 60; the margin allows for
        // a position that settles just after the pause.
        QVERIFY(qAbs(pane()->position() - at) < 60);
        QVERIFY(pane()->controlsShown());
        pane()->playButton()->clicked();
        QCOMPARE(pane()->state(), VideoPane::State::Playing);
        QTRY_VERIFY(pane()->position() > at + 100);
    }

    void seekBarSeeks()
    {
        play();
        QTRY_VERIFY(pane()->duration() > 0);
        // Paused first, so that the position after the click comes from the seek alone. The seek
        // must not start playback again.
        pane()->pause();
        SeekBar *bar = pane()->seekBar();
        QGraphicsView *view = _fixture->stage()->createView();
        QTRY_COMPARE(_panel->opacity(), 1.0);
        const QPointF middle = bar->mapToScene(bar->boundingRect().center());
        // A click in the middle of the bar asks for half the duration; the player may land up to
        // 250 ms away from it.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(middle));
        QVERIFY(qAbs(bar->progress() - 0.5) < 0.02);
        QTRY_VERIFY(qAbs(pane()->position() - pane()->duration() / 2) < 250);
        QCOMPARE(pane()->state(), VideoPane::State::Paused);
    }

    void controlsHideWhilePlaying()
    {
        // Set before play(), so that the hiding delay is counted on the manual clock from its
        // start, however long the video really takes to appear.
        Clock::setManual(0);
        play();
        QVERIFY(pane()->controlsShown());
        // Ten milliseconds short of the delay the controls are still there; the next 20 bring the
        // clock to ten past it.
        Clock::advance(VideoPane::CONTROLS_HIDE_MS - 10);
        QVERIFY(pane()->controlsShown());
        Clock::advance(20);
        QVERIFY(!pane()->controlsShown());
        // A tap on the picture brings the controls back.
        emit pane()->gestureArea()->tapped(QPointF(300, 200));
        QVERIFY(pane()->controlsShown());
        // Paused, they stay.
        pane()->pause();
        Clock::advance(VideoPane::CONTROLS_HIDE_MS * 2);
        QVERIFY(pane()->controlsShown());
    }

    void endHoldsTheLastFrame()
    {
        play();
        QTRY_VERIFY(pane()->duration() > 500);
        // The wait above makes the duration more than 500, so the target lies past 200 ms and
        // leaves about 300 ms to play to the end.
        pane()->seek(pane()->duration() - 300);
        QTRY_COMPARE_WITH_TIMEOUT(pane()->state(), VideoPane::State::Ended, 5000);
        QCOMPARE(_panel->stateName(), QString("ended"));
        QVERIFY(pane()->replayButton()->isVisible());
        QVERIFY(pane()->controlsShown());
        QCOMPARE(pane()->position(), pane()->duration());
        // The picture stays: the video area is not black.
        QTest::qWait(200);
        const QImage shot = grab();
        const QRectF video = MediaViewer::videoViewport();
        // Above the replay control, inside the picture (which is as high as the area).
        QVERIFY(qGray(shot.pixel(int(video.center().x()) - 150, int(video.top()) + 40)) > 20);

        pane()->replayButton()->clicked();
        QCOMPARE(pane()->state(), VideoPane::State::Playing);
        QVERIFY(!pane()->replayButton()->isVisible());
        // Falling below half the duration shows that replay starts over and does not go on from
        // the held frame.
        QTRY_VERIFY(pane()->position() < pane()->duration() / 2);
    }

    void closeStopsAndFreesThePlayer()
    {
        play();
        QSignalSpy closed(_panel.get(), &GalleryPanel::closed);
        _panel->close();
        QCOMPARE(pane()->state(), VideoPane::State::None);
        QCOMPARE(pane()->position(), 0);
        // The player is already gone when close() returns, while the closed signal may come later
        // and is waited for.
        QVERIFY(!pane()->findChild<QMediaPlayer *>());
        QTRY_COMPARE(closed.size(), 1);
        QCOMPARE(_panel->kindName(), QString("none"));
        // A later launch plays again from the start.
        play();
        QVERIFY(pane()->position() < 1000);
    }

    void timeTexts_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0:00";
        QTest::newRow("seconds") << qint64(9500) << "0:09";
        // Whole seconds only, rounded down: 9500 ms gives 0:09. Here 754 s is 12 * 60 + 34, and in
        // the next row 3723 s is 3600 + 2 * 60 + 3, where the hour appears and the minutes get two
        // digits.
        QTest::newRow("minutes") << qint64(754000) << "12:34";
        QTest::newRow("an hour") << qint64(3723000) << "1:02:03";
        // A position below zero is shown as zero, with no minus sign.
        QTest::newRow("negative") << qint64(-5) << "0:00";
    }
    void timeTexts()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(VideoPane::timeText(ms), text);
    }
};

QTEST_MAIN(TestVideoPane)
#include "tst_videopane.moc"
