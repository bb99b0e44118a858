// Delivery of hits to a collector on 127.0.0.1: batching, the send schedule in virtual
// time, back-off, an unreachable network, and the durable queue across restarts.

#include "analyticsfixture.h"

#include "analytics/analyticsclient.h"
#include "analytics/analyticstracker.h"
#include "analytics/hitqueue.h"
#include "analytics/measurementprotocol.h"
#include "platform/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

namespace {
// Pads to four digits, so 7 becomes "hit-0007"; from 10000 on the name simply grows to five.
QString numbered(int i)
{
    return QStringLiteral("hit-%1").arg(i, 4, 10, QLatin1Char('0'));
}

// Leaves out the upper end: (0, 3) gives hit-0000 to hit-0002, as trackNumbered() does with the
// same arguments.
QStringList numberedRange(int from, int to)
{
    QStringList names;
    for (int i = from; i < to; ++i)
        names << numbered(i);
    return names;
}

// Puts the number in the action, which arrives as the field "ea", so a test can compare arrival
// order with numberedRange().
void trackNumbered(int from, int to)
{
    for (int i = from; i < to; ++i)
        AnalyticsTracker::trackEvent("interaction", "numbered", numbered(i));
}

// Lets replies that are already on their way come in, without moving virtual time.
void settle()
{
    // These 150 ms are real time: a hit sent too early gets the chance to show up before a test
    // asserts that none came.
    QTest::qWait(150);
}
} // namespace

// Each test builds its own fixture, then starts reporting or a client or queue of its own. Virtual
// time decides when a send is due, while sockets and queue answers need real time, hence the QTRY
// checks after a step.
class TestHitDelivery : public QObject
{
    Q_OBJECT

private slots:
    void batchesOfTwentyLinesPostedToTheEndpoint()
    {
        AnalyticsFixture f;
        QVERIFY(f.start());
        trackNumbered(0, 45);
        AnalyticsTracker::forceDispatchHits();
        QTRY_COMPARE(f.collector().accepted().size(), 45);
        QCOMPARE(f.collector().acceptedField("ea"), numberedRange(0, 45));

        const auto requests = f.collector().requests();
        QCOMPARE(requests.size(), 3);
        QList<int> lines;
        for (const TestCollector::Request &r : requests) {
            QCOMPARE(r.method, QByteArray("POST"));
            QCOMPARE(r.path, QByteArray("/collect"));
            QCOMPARE(r.contentType, QByteArray("text/plain"));
            // Newlines separate the hits and none ends the body, so a full batch has 19 newlines
            // and counts as 20 lines.
            QVERIFY(!r.body.endsWith('\n'));
            lines << int(r.body.count('\n') + 1);
        }
        QCOMPARE(lines, (QList<int>{20, 20, 5}));
        // Polled, because the rows leave the queue after the last answer, not before it.
        QTRY_COMPARE(f.queued(), 0);
    }

    void largeHitsSplitBatchesBySize()
    {
        AnalyticsFixture f;
        QVERIFY(f.start());
        // About 3 KB a line: five fit in the collector's 16 KB, twenty would not.
        const QString longTarget(3000, QLatin1Char('x'));
        for (int i = 0; i < 12; ++i)
            AnalyticsTracker::trackEvent("c", "long", longTarget + QString::number(i));
        AnalyticsTracker::forceDispatchHits();
        QTRY_COMPARE(f.collector().accepted().size(), 12);
        for (const TestCollector::Request &r : f.collector().requests())
            QVERIFY2(r.body.size() <= MeasurementProtocol::MAX_BATCH_BYTES,
                     qPrintable(QString::number(r.body.size())));
        // Twelve hits at no more than five a request need at least three: 5 + 5 + 2.
        QVERIFY(f.collector().requests().size() >= 3);
    }

    void oversizedHitIsNotQueued()
    {
        AnalyticsFixture f;
        QVERIFY(f.start());
        // An expected message that never comes fails the test, so this also checks that the
        // warning is given.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("too large, not sent"));
        AnalyticsTracker::trackEvent("c", "huge", QString(9000, QLatin1Char('y')));
        AnalyticsTracker::trackEvent("c", "small", "after");
        AnalyticsTracker::forceDispatchHits();
        QTRY_COMPARE(f.collector().accepted().size(), 1);
        QCOMPARE(f.collector().acceptedField("ea"), QStringList{"after"});
    }

    void hitSentWithinFiveSeconds()
    {
        AnalyticsFixture f;
        AnalyticsClient *client = f.start();
        QVERIFY(client);
        // Waits out a first dispatch of the empty queue, so its read cannot overlap the schedule
        // measured below.
        QSignalSpy emptied(client, &AnalyticsClient::queueEmptied);
        AnalyticsTracker::forceDispatchHits();
        QTRY_COMPARE(emptied.count(), 1);

        trackNumbered(0, 1);
        f.advance(3000);
        trackNumbered(1, 2); // a second hit does not push the send back
        // 3000 + 1999 is 4999 ms after the first hit, one short of its send; the next millisecond
        // makes it 5000 and takes both hits along.
        f.advance(1999);
        settle();
        QVERIFY(f.collector().requests().isEmpty());
        f.advance(1);
        QTRY_COMPARE(f.collector().accepted().size(), 2);
        QCOMPARE(f.collector().requests().size(), 1);
        QCOMPARE(client->nextSendAt(), -1);
    }

    void hitRecordedWhileTheQueueIsReadIsNotLeftBehind()
    {
        AnalyticsFixture f;
        QVERIFY(f.start());
        AnalyticsTracker::forceDispatchHits(); // reads the queue, empty so far
        trackNumbered(0, 1);
        // No virtual time passes: the read that missed the hit is followed by another.
        QTRY_COMPARE(f.collector().accepted().size(), 1);
    }

    void collectorAnswering500ThenAccepting()
    {
        AnalyticsFixture f;
        AnalyticsClient *client = f.start();
        QVERIFY(client);
        // Only the first request fails; once the list is used up the collector answers 200.
        f.collector().answerWith({500});
        trackNumbered(0, 3);
        AnalyticsTracker::forceDispatchHits();
        QTRY_COMPARE(client->failures(), 1);
        QCOMPARE(f.collector().refused().size(), 3);
        QVERIFY(f.collector().accepted().isEmpty());
        QCOMPARE(f.queued(), 3);

        // Backing off: new hits do not bring the retry forward.
        trackNumbered(3, 4);
        // The first retry is due 30 seconds after the failure, and the fourth hit leaves in it
        // behind the earlier three.
        f.advance(29999);
        settle();
        QCOMPARE(f.collector().requests().size(), 1);
        f.advance(1);
        QTRY_COMPARE(f.collector().accepted().size(), 4);
        QCOMPARE(f.collector().acceptedField("ea"), numberedRange(0, 4));
        QTRY_COMPARE(client->failures(), 0);
        QTRY_COMPARE(f.queued(), 0);
    }

    void retriesBackOffFromThirtySecondsToThirtyMinutes()
    {
        AnalyticsFixture f;
        AnalyticsClient *client = f.start();
        QVERIFY(client);
        f.collector().stop();
        trackNumbered(0, 1);
        AnalyticsTracker::forceDispatchHits();

        // Seconds, doubled each time up to a ceiling of half an hour: 960 doubled would be 1920,
        // so 1800 is used from there on.
        const QList<int> waits = {30, 60, 120, 240, 480, 960, 1800, 1800};
        for (int i = 0; i < waits.size(); ++i) {
            // The failure arrives in real time and sets the next wait, so it has to be seen before
            // nextSendAt() is read.
            QTRY_COMPARE(client->failures(), i + 1);
            QCOMPARE(client->nextSendAt() - Clock::now(), waits.at(i) * 1000LL);
            f.advance(waits.at(i) * 1000LL);
        }

        // Once the collector answers again, the back-off ends and the queue drains.
        QTRY_COMPARE(client->failures(), waits.size() + 1);
        QVERIFY(f.collector().start(f.collector().port()));
        f.advance(1800 * 1000);
        QTRY_COMPARE(f.collector().accepted().size(), 1);
        QTRY_COMPARE(client->failures(), 0);
        // The client must be idle first, so that the schedule read below comes from the new hit
        // alone.
        QTRY_VERIFY(!client->isSending());
        trackNumbered(1, 2);
        // After a success the ordinary short delay applies again, not the 1800 seconds reached
        // above.
        QCOMPARE(client->nextSendAt() - Clock::now(), qint64(AnalyticsClient::SOON_MS));
    }

    void fiveHundredHitsOfflineThenRestartThenCollectorUp()
    {
        AnalyticsFixture f;
        QVERIFY(f.start());
        f.collector().stop();
        trackNumbered(0, 500);
        AnalyticsTracker::forceDispatchHits();
        // Three days without a collector: the retries fail and every hit stays.
        for (int i = 0; i < 3 * 48; ++i)
            f.advance(30 * 60 * 1000);
        // 144 steps of half an hour make 72 hours, each at least as long as the longest wait
        // between retries.
        settle();
        QCOMPARE(f.queued(), 500);

        QVERIFY(f.restart());
        QCOMPARE(f.queued(), 500);
        QVERIFY(f.collector().start(f.collector().port()));
        AnalyticsTracker::forceDispatchHits();
        QTRY_COMPARE_WITH_TIMEOUT(f.collector().accepted().size(), 500, 20000);
        QCOMPARE(f.collector().acceptedField("ea"), numberedRange(0, 500));
        // 500 hits in full batches of 20 make 25 requests; more would mean partial or repeated
        // batches.
        QCOMPARE(f.collector().requests().size(), 25);
        QTRY_COMPARE(f.queued(), 0);
    }

    void leftoverHitsGoWithinTwoMinutes()
    {
        AnalyticsFixture f;
        QVERIFY(f.start());
        f.collector().stop();
        trackNumbered(0, 2);
        // Ends the first client before its two hits were sent, which leaves them to the next one.
        QVERIFY(f.restart());
        QVERIFY(f.collector().start(f.collector().port()));
        AnalyticsClient *client = AnalyticsTracker::client();
        // Without a forced dispatch the hits of the earlier run wait for the next round.
        QTRY_VERIFY(client->nextSendAt() != -1);
        // The manual clock has not moved since the restart, so the difference is exactly one
        // period.
        QCOMPARE(client->nextSendAt() - Clock::now(), qint64(AnalyticsClient::PERIOD_MS));
        f.advance(AnalyticsClient::PERIOD_MS - 1);
        settle();
        QVERIFY(f.collector().requests().isEmpty());
        f.advance(1);
        QTRY_COMPARE(f.collector().accepted().size(), 2);
    }

    void nothingSentWhileTheNetworkIsDown()
    {
        AnalyticsFixture f;
        AnalyticsClient *client = f.start();
        QVERIFY(client);
        client->setNetworkDown(true);
        trackNumbered(0, 3);
        AnalyticsTracker::forceDispatchHits();
        // Three triggers in turn, a forced dispatch, leaving the foreground and an hour of time,
        // must all send nothing.
        client->handleApplicationState(Qt::ApplicationSuspended);
        f.advance(60 * 60 * 1000);
        settle();
        QVERIFY(f.collector().requests().isEmpty());
        QCOMPARE(client->nextSendAt(), -1);

        client->setNetworkDown(false);
        // The returning network schedules a send after the short delay instead of sending at once.
        QCOMPARE(client->nextSendAt() - Clock::now(), qint64(AnalyticsClient::SOON_MS));
        f.advance(AnalyticsClient::SOON_MS);
        QTRY_COMPARE(f.collector().accepted().size(), 3);
    }

    void leavingTheForegroundSends_data()
    {
        QTest::addColumn<Qt::ApplicationState>("state");
        QTest::addColumn<bool>("sends");
        QTest::newRow("suspended") << Qt::ApplicationSuspended << true;
        QTest::newRow("hidden") << Qt::ApplicationHidden << true;
        QTest::newRow("inactive") << Qt::ApplicationInactive << true;
        // The control row: becoming active must not send.
        QTest::newRow("active") << Qt::ApplicationActive << false;
    }
    void leavingTheForegroundSends()
    {
        QFETCH(Qt::ApplicationState, state);
        QFETCH(bool, sends);
        AnalyticsFixture f;
        QVERIFY(f.start());
        trackNumbered(0, 2);
        // As the platform announces it; virtual time stands still.
        emit qGuiApp->applicationStateChanged(state);
        if (sends) {
            QTRY_COMPARE(f.collector().accepted().size(), 2);
        } else {
            // The hits would be due after five seconds of virtual time, which do not pass here, so
            // only the state change could send them.
            settle();
            QVERIFY(f.collector().requests().isEmpty());
        }
    }

    void fullQueueDropsItsOldestHits()
    {
        AnalyticsFixture f;
        f.collector().stop();
        // A client of its own, outside the tracker, is what allows the small limit of 50.
        AnalyticsClient::Config config;
        config.endpoint = QUrl(f.collector().endpoint());
        config.trackingId = "UA-1-1";
        config.clientId = "c";
        config.queuePath = f.sandbox().path("small/hits.db");
        config.limits.maxHits = 50;
        AnalyticsClient client(config);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("hit queue full at 50 hits"));
        for (int i = 0; i < 80; ++i)
            client.sendEvent("c", numbered(i), "l");
        client.queue()->waitForWrites();

        QVERIFY(f.collector().start(f.collector().port()));
        client.dispatch();
        QTRY_COMPARE(f.collector().accepted().size(), 50);
        // 80 - 50 = 30 hits were dropped from the front, leaving hit-0030 to hit-0079.
        QCOMPARE(f.collector().acceptedField("ea"), numberedRange(30, 80));
    }

    void defaultBoundIsTenThousandHits()
    {
        AnalyticsFixture f;
        HitQueue queue(f.sandbox().path("bound/hits.db"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("hit queue full at 10000 hits"));
        for (int i = 0; i < 10025; ++i)
            queue.append(numbered(i).toUtf8(), Clock::now());
        int rows = -1;
        QList<QueuedHit> oldest;
        queue.count([&rows](int n) { rows = n; });
        queue.peek(1, 100, [&oldest](const QList<QueuedHit> &hits) { oldest = hits; });
        QTRY_COMPARE(rows, 10000);
        QTRY_COMPARE(oldest.size(), 1);
        // 10025 - 10000 = 25, so hit-0000 to hit-0024 are gone.
        QCOMPARE(oldest.first().payload, numbered(25).toUtf8());
    }

    void hitsOlderThanThirtyDaysAreDropped_data()
    {
        QTest::addColumn<bool>("reopen");
        QTest::newRow("while running") << false;
        QTest::newRow("when the queue is opened again") << true;
    }
    void hitsOlderThanThirtyDaysAreDropped()
    {
        QFETCH(bool, reopen);
        AnalyticsFixture f;
        const QString path = f.sandbox().path("aged/hits.db");
        auto queue = std::make_unique<HitQueue>(path);
        queue->append("day 0", Clock::now());
        f.advance(10LL * 86400000);
        queue->append("day 10", Clock::now());
        // Now is day 31: the first hit is 31 days old and goes, the second is 21 days old and
        // stays.
        f.advance(21LL * 86400000);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("dropped 1 hits older than 30 days"));
        if (reopen) {
            queue.reset(); // writes what it holds
            // The old queue has to be gone first; assigning directly would open the file while the
            // old one still held it.
            queue = std::make_unique<HitQueue>(path);
        } else
            queue->append("day 31", Clock::now());

        QList<QueuedHit> left;
        bool done = false;
        queue->peek(10, 1000, [&](const QList<QueuedHit> &hits) {
            left = hits;
            done = true;
        });
        // Waits for a flag, since an empty list would be an answer too.
        QTRY_VERIFY(done);
        QList<QByteArray> payloads;
        for (const QueuedHit &hit : left)
            payloads << hit.payload;
        QCOMPARE(payloads,
                 reopen ? QList<QByteArray>{"day 10"} : (QList<QByteArray>{"day 10", "day 31"}));
    }

    void damagedQueueFileIsSetAside()
    {
        AnalyticsFixture f;
        const QString path = AnalyticsTracker::queuePath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Written before start(), so the client meets a file that is no database.
        file.write(QByteArray(4096, 'Z'));
        file.close();

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("hit queue: .* failed"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("hit queue unreadable, moved aside"));
        QVERIFY(f.start());
        trackNumbered(0, 2);
        AnalyticsTracker::forceDispatchHits();
        QTRY_COMPARE(f.collector().accepted().size(), 2);
        // Reporting goes on with a new queue, and the damaged file is kept beside it.
        QVERIFY(QFile::exists(path + ".bad"));
    }

    void hitsOfAnAbandonedSendGoAgain()
    {
        AnalyticsFixture f;
        QVERIFY(f.start());
        // The collector takes the connection but never answers; the app quits meanwhile.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        // Set before restart(), so the new client sends to the silent server.
        Settings::current().analyticsEndpoint =
            QStringLiteral("http://127.0.0.1:%1/collect").arg(silent.serverPort());
        QVERIFY(f.restart());
        trackNumbered(0, 2);
        AnalyticsTracker::forceDispatchHits();
        QTRY_VERIFY(silent.hasPendingConnections());
        settle();
        Settings::current().analyticsEndpoint = f.collector().endpoint();
        QVERIFY(f.restart());
        AnalyticsTracker::forceDispatchHits();
        // Exactly two: a hit without an answer was still queued, and each arrives once.
        QTRY_COMPARE(f.collector().accepted().size(), 2);
        QCOMPARE(f.collector().acceptedField("ea"), numberedRange(0, 2));
    }
};

// Creates the GUI application that qGuiApp refers to in leavingTheForegroundSends().
QTEST_MAIN(TestHitDelivery)
#include "tst_hitdelivery.moc"
