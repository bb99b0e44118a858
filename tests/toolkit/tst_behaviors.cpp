/*
 * Checks that Behaviors::CacheAsBitmap() turns on caching for displayed objects and their
 * descendants, ignores other arguments, and leaves a cached object's position and opacity working.
 */
#include "platform/displayobject.h"
#include "toolkit/behaviors.h"
#include "toolkit/filledrect.h"

#include <QGraphicsScene>
#include <QPainter>
#include <QTest>

class TestBehaviors : public QObject
{
    Q_OBJECT

private slots:
    void cachesDisplayObjectsAndSkipsTheRest()
    {
        DisplayObject bar;
        auto *button = new FilledRect(QSizeF(40, 40), Qt::red, &bar);
        auto *label = new FilledRect(QSizeF(20, 10), Qt::white, button);
        FilledRect prev(QSizeF(30, 30));
        QObject notDisplayed;
        QGraphicsObject *asObject = &prev;
        // prev comes in as a plain QObject pointer and must still be recognised. A QObject that is
        // not displayed, a null, a number and a string must pass without effect. button and label
        // are not named here, so they are reached only through bar.
        Behaviors::CacheAsBitmap(&bar, static_cast<QObject *>(asObject), &notDisplayed, nullptr, 42,
                                 QStringLiteral("text"));
        for (QGraphicsItem *item :
             {static_cast<QGraphicsItem *>(&bar), static_cast<QGraphicsItem *>(button),
              static_cast<QGraphicsItem *>(label), static_cast<QGraphicsItem *>(&prev)})
            QCOMPARE(item->cacheMode(), QGraphicsItem::DeviceCoordinateCache);
    }

    void cachedObjectsStillShowAndFade()
    {
        QGraphicsScene scene(0, 0, 100, 100);
        scene.setBackgroundBrush(Qt::black);
        auto *group = new DisplayObject;
        new FilledRect(QSizeF(50, 50), Qt::white, group);
        scene.addItem(group);
        // Cached before the first shot, so the move and the fade below act on an object already
        // drawn from its cache.
        Behaviors::CacheAsBitmap(group);
        auto shot = [&] {
            QImage image(100, 100, QImage::Format_RGB32);
            QPainter painter(&image);
            scene.render(&painter);
            return image;
        };
        QCOMPARE(shot().pixel(10, 10), qRgb(255, 255, 255));
        group->setPos(40, 40);
        group->setOpacity(0.5);
        const QImage moved = shot();
        QCOMPARE(moved.pixel(10, 10), qRgb(0, 0, 0));
        // White at half opacity over black is 127.5, so 127 to 129 is accepted for rounding. The
        // moved square covers 40 to 90, which includes 60 and leaves 10 black.
        QVERIFY(std::abs(qRed(moved.pixel(60, 60)) - 128) <= 1);
    }
};

QTEST_MAIN(TestBehaviors)
#include "tst_behaviors.moc"
