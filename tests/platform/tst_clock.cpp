/*
 * Steps a settable clock forward and checks which timers fire, in what order and at what time.
 * Manual time is state shared through static functions, so cleanup() returns to automatic after
 * each test. The last test sets no manual time and waits in the event loop for a real timer.
 */
#include "platform/clock.h"

#include <QTest>

class TestClock : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { Clock::setAutomatic(); }

    void manualTimersFireInDueOrderWhenAdvanced()
    {
        Clock::setManual(1000);
        QStringList fired;
        QObject context;
        Clock::singleShot(500, &context, [&] { fired << "500"; });
        Clock::singleShot(100, &context, [&] { fired << "100"; });
        Clock::advance(99);
        QVERIFY(fired.isEmpty());
        QCOMPARE(Clock::now(), qint64(1099));
        Clock::advance(1);
        QCOMPARE(fired, QStringList({"100"}));
        Clock::advance(1000);
        QCOMPARE(fired, QStringList({"100", "500"}));
        QCOMPARE(Clock::now(), qint64(2100));
    }

    void stoppedAndDestroyedTimersDoNotFire()
    {
        Clock::setManual(0);
        int count = 0;
        OneShotTimer stopped;
        connect(&stopped, &OneShotTimer::timeout, this, [&] { ++count; });
        stopped.start(10);
        stopped.stop();
        {
            // Dies at the closing brace, before time moves, and must take its pending timer with
            // it.
            QObject context;
            Clock::singleShot(10, &context, [&] { ++count; });
        }
        Clock::advance(100);
        QCOMPARE(count, 0);
    }

    void restartMovesTheDueTime()
    {
        Clock::setManual(0);
        int count = 0;
        OneShotTimer t;
        connect(&t, &OneShotTimer::timeout, this, [&] { ++count; });
        t.start(100);
        Clock::advance(60);
        // Restarting at 60 moves the due time from 100 to 160: nothing at 120, one firing at 160.
        t.start(100);
        Clock::advance(60);
        QCOMPARE(count, 0);
        Clock::advance(40);
        QCOMPARE(count, 1);
        QVERIFY(!t.isActive());
    }

    void realTimeTimerFires()
    {
        QObject context;
        bool fired = false;
        Clock::singleShot(5, &context, [&] { fired = true; });
        QTRY_VERIFY(fired);
    }
};

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
