/*
 * Runs tweens on display objects in real time and waits for their completion callbacks. A tween
 * belongs to a target and a property or key, and a new one for the same pair takes the place of
 * the one still running, whose callback is then never called. The waiting checks run the event
 * loop, without which no animation would advance.
 */
#include "platform/displayobject.h"
#include "platform/tween.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

// Fades and property tweens on real animations, with short durations.
class TestTween : public QObject
{
    Q_OBJECT
private slots:
    void fadeOutHidesAtTheEnd()
    {
        DisplayObject item;
        bool done = false;
        Tween::fadeOut(&item, 40, [&] { done = true; });
        QVERIFY(item.isVisible()); // still taking part while it fades
        QTRY_VERIFY(done);
        QCOMPARE(item.opacity(), 0.0);
        // Full transparency is not enough: the object is also hidden once the fade has ended.
        QVERIFY(!item.isVisible());
    }

    void fadeInShowsAtOnce()
    {
        DisplayObject item;
        item.setOpacity(0);
        item.setVisible(false);
        bool done = false;
        Tween::fadeIn(&item, 40, [&] { done = true; });
        // Checked before the event loop runs, so the call itself must show the object; otherwise
        // the fade would go unseen.
        QVERIFY(item.isVisible());
        QTRY_VERIFY(done);
        QCOMPARE(item.opacity(), 1.0);
    }

    void fadeInAfterFadeOutStaysVisible()
    {
        // A fade-out cut short by a fade-in must not hide the object when it would have
        // ended.
        DisplayObject item;
        Tween::fadeOut(&item, 40);
        bool done = false;
        // At 80 ms this outlasts the 40 ms fade-out, so the moment when that one would have hidden
        // the object falls within the wait.
        Tween::fadeIn(&item, 80, [&] { done = true; });
        QTRY_VERIFY(done);
        QVERIFY(item.isVisible());
        QCOMPARE(item.opacity(), 1.0);
    }

    void newTweenReplacesTheRunningOne()
    {
        DisplayObject item;
        QStringList finished;
        // A guarded pointer, since a replaced animation may already be deleted; it turns null
        // then, which the check below accepts.
        QPointer<QVariantAnimation> first =
            Tween::to(&item, "x", 500.0, 1000, [&] { finished << "first"; });
        QVERIFY(first);
        QCOMPARE(first->easingCurve().type(), QEasingCurve::OutQuad);
        QVERIFY(Tween::isTweening(&item, "x"));
        Tween::to(&item, "x", -20.0, 40, [&] { finished << "second"; });
        QVERIFY(!first || first->state() != QAbstractAnimation::Running);
        QTRY_COMPARE(finished, QStringList{"second"});
        QCOMPARE(item.x(), -20.0);
        QVERIFY(!Tween::isTweening(&item, "x"));

        // The same for a plain value under a key.
        qreal value = 0;
        // The item only lends its identity here: the animated value is a local that the setter
        // writes.
        QPointer<QVariantAnimation> slow = Tween::run(
            &item, "level", 0, 100, 1000, [&](qreal v) { value = v; }, [&] { finished << "slow"; });
        Tween::run(
            &item, "level", 0, 10, 40, [&](qreal v) { value = v; }, [&] { finished << "fast"; });
        QVERIFY(!slow || slow->state() != QAbstractAnimation::Running);
        // The list still holds "second" from the first half; "slow" must not appear.
        QTRY_COMPARE(finished, QStringList({"second", "fast"}));
        QCOMPARE(value, 10.0);
    }

    void zeroDurationAndKill()
    {
        DisplayObject item;
        bool done = false;
        // With no duration there is no animation to return: the value is set and the callback run
        // before the call returns, so callers must expect a null pointer.
        QCOMPARE(Tween::to(&item, "y", 30.0, 0, [&] { done = true; }), nullptr);
        QVERIFY(done);
        QCOMPARE(item.y(), 30.0);

        bool killedDone = false;
        Tween::to(&item, "y", 300.0, 1000, [&] { killedDone = true; });
        // Without a property name, kill() applies to the whole target, and the callback of a
        // killed tween does not run.
        Tween::kill(&item);
        QVERIFY(!Tween::isTweening(&item));
        bool later = false;
        // Shows that the property can be tweened again after a kill, and gives a wrongly surviving
        // callback time to show itself.
        Tween::to(&item, "y", 0.0, 40, [&] { later = true; });
        QTRY_VERIFY(later);
        QVERIFY(!killedDone);
    }

    void targetDestroyedWhileTweening()
    {
        auto *item = new DisplayObject;
        bool done = false;
        Tween::fadeOut(item, 40, [&] { done = true; });
        delete item;
        // Twice the length of the fade, so its end would have come by now; a callback must not run
        // for a target that is gone.
        QTest::qWait(80);
        QVERIFY(!done);
        QVERIFY(!Tween::isTweening(item));
    }
};

QTEST_MAIN(TestTween)
#include "tst_tween.moc"
