#include "platform/displayobject.h"
#include "platform/stage.h"

#include <QGraphicsScene>
#include <QSignalSpy>
#include <QTest>

class TestStage : public QObject
{
    Q_OBJECT
private slots:
    void objectsHearWhenTheyJoinAndLeaveTheDisplay()
    {
        Stage stage(QSize(1024, 768));
        stage.setTickerRunning(false);
        auto *screen = new DisplayObject;
        auto *child = new DisplayObject(screen);
        QSignalSpy screenAdded(screen, &DisplayObject::addedToStage);
        QSignalSpy childAdded(child, &DisplayObject::addedToStage);
        QSignalSpy childRemoved(child, &DisplayObject::removedFromStage);

        screen->setParentItem(stage.root());
        QCOMPARE(screenAdded.count(), 1);
        QCOMPARE(childAdded.count(), 1); // children come along with their container
        QVERIFY(child->isOnStage());

        stage.scene()->removeItem(screen);
        QCOMPARE(childRemoved.count(), 1);
        QVERIFY(!child->isOnStage());
        delete screen;
    }

    void frameTickerAndRate()
    {
        Stage stage(QSize(1024, 768));
        QCOMPARE(Stage::instance(), &stage);
        QCOMPARE(stage.frameRate(), 30);
        QSignalSpy frames(&stage, &Stage::frame);
        QTRY_VERIFY(frames.count() >= 3);

        QSignalSpy rate(&stage, &Stage::frameRateChanged);
        stage.setFrameRate(5);
        stage.setFrameRate(5);
        QCOMPARE(rate.count(), 1);
        QCOMPARE(stage.frameRate(), 5);

        stage.setTickerRunning(false);
        frames.clear();
        QTest::qWait(100);
        QCOMPARE(frames.count(), 0);
        stage.advanceFrame();
        QCOMPARE(frames.count(), 1);
    }
};

QTEST_MAIN(TestStage)
#include "tst_stage.moc"
