// The hit each tracking point sends, as the collector on 127.0.0.1 receives it, and
// the tracker's silence when there is nothing to report to.

#include "analyticsfixture.h"

#include "analytics/analyticsclient.h"
#include "analytics/analyticstracker.h"
#include "analytics/trackingpoints.h"
#include "platform/securestore.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QUuid>
#include <functional>
#include <sqlite3.h>

namespace {
using Point = std::function<void()>;

// Maps a readable name to a call of one tracking point with fixed arguments. The names double as
// keys: hitOfEachPoint looks its point up by the first column of its data row, so a renamed entry
// needs the same change there. callEveryPoint runs the whole table, so an entry added here is also
// exercised by nothingToReportTo.
QHash<QString, Point> points()
{
    using namespace TrackingPoints;
    return {
        {"app open", [] { appOpened(); }},
        {"reopen", [] { appReopened(); }},
        {"catalogue", [] { catalogueViewed(); }},
        {"view PG-30130x", [] { playgroundViewed("PG-30130x"); }},
        {"share AbC-12", [] { playgroundShared("AbC-12"); }},
        {"contact Sales Office", [] { contactLinkTapped("Sales Office"); }},
        {"contact with markup", [] { contactLinkTapped("<b>Customer</b>\tService <i>Team</i>"); }},
        {"video PG-7", [] { videoLaunched("PG-7"); }},
        {"document 2d", [] { documentOpened("PG-7", "2d"); }},
        {"document PDF", [] { documentOpened("PG-7", "PDF"); }},
        {"raw event", [] { AnalyticsTracker::trackEvent("not-sent", "Mixed-Case", "A Target"); }},
    };
}

// Calls the points in whatever order QHash yields, so a caller can rely on the calls having been
// made but not on their sequence.
void callEveryPoint()
{
    const auto all = points();
    for (const Point &point : all)
        point();
}
} // namespace

// Most tests follow one path: build a fixture, adjust Settings if needed, start, call tracking
// points, force a dispatch, then poll the collector until the expected number of hits has been
// accepted. Settings are changed between constructing the fixture and start(), so that the tracker
// starts with them. A fixture is local to its test function, so a data row begins with a new one.
class TestTrackingPoints : public QObject
{
    Q_OBJECT

private slots:
    void hitOfEachPoint_data()
    {
        QTest::addColumn<QString>("point");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("label");

        // The first cell is a key of points(), not the row's title. The other three are the
        // decoded ec, ea and el fields of the hit.
        QTest::newRow("app open") << "app open"
                                  << "app-open-ANDROID"
                                  << "landing-screen"
                                  << "app-open";
        QTest::newRow("reopen") << "reopen"
                                << "app-open-ANDROID"
                                << "reopen"
                                << "app-open";
        QTest::newRow("catalogue") << "catalogue"
                                   << "view-catalog-ANDROID"
                                   << "view-catalog"
                                   << "view-catalog";
        // The id is lower-cased in the action: PG-30130x gives pg-30130x-view, while the ANDROID
        // suffix of the category stays in capitals.
        QTest::newRow("design view, id with capitals") << "view PG-30130x"
                                                       << "view-playground-ANDROID"
                                                       << "pg-30130x-view"
                                                       << "view-playground";
        QTest::newRow("share, id with capitals") << "share AbC-12"
                                                 << "share-playground-ANDROID"
                                                 << "abc-12-share"
                                                 << "share-playground";
        QTest::newRow("contact link of two words") << "contact Sales Office"
                                                   << "contact-cta-ANDROID"
                                                   << "sales-office-click"
                                                   << "contact-cta";
        // Tags vanish and the tab and the space each end up as one hyphen:
        // "<b>Customer</b>\tService <i>Team</i>" becomes customer-service-team, then -click is
        // added.
        QTest::newRow("contact link with markup and a tab") << "contact with markup"
                                                            << "contact-cta-ANDROID"
                                                            << "customer-service-team-click"
                                                            << "contact-cta";
        QTest::newRow("video") << "video PG-7"
                               << "view-video-ANDROID"
                               << "pg-7-video"
                               << "view-video";
        // The document type appears in three fields: 2d gives the category view-2d-ANDROID, the
        // action pg-7-2d and the label view-2d.
        QTest::newRow("2d drawing from the gallery") << "document 2d"
                                                     << "view-2d-ANDROID"
                                                     << "pg-7-2d"
                                                     << "view-2d";
        // Unlike the raw event below, a media type is lower-cased in the category too: PDF gives
        // view-pdf-ANDROID.
        QTest::newRow("media type in capitals") << "document PDF"
                                                << "view-pdf-ANDROID"
                                                << "pg-7-pdf"
                                                << "view-pdf";
        // Pins how trackEvent's arguments shift by one field: the first, "not-sent", appears
        // nowhere, the second becomes category and label, and the third becomes the action.
        // Mixed-Case keeps its capitals in the category but is mixed-case in the label.
        QTest::newRow("category argument not sent, action keeps its case in the category")
            << "raw event"
            << "Mixed-Case-ANDROID"
            << "a target"
            << "mixed-case";
    }
    void hitOfEachPoint()
    {
        QFETCH(QString, point);
        QFETCH(QString, category);
        QFETCH(QString, action);
        QFETCH(QString, label);

        AnalyticsFixture f;
        QVERIFY(f.start());
        // A name missing from points() would yield an empty std::function, and calling that throws
        // std::bad_function_call.
        points().value(point)();
        AnalyticsTracker::forceDispatchHits();
        // Delivery needs the event loop, so this polls instead of comparing once. On a timeout the
        // macro leaves the function, which is why first() below has a hit to return.
        QTRY_COMPARE(f.collector().accepted().size(), 1);

        const QUrlQuery hit = f.collector().accepted().first();
        // The keys are collected in the order they were sent, so the comparison fails on a
        // reordered field as well as on an extra or missing one.
        QStringList keys;
        for (const auto &item : hit.queryItems())
            keys << item.first;
        // Nothing beyond the event itself: no screen, device or user data.
        QCOMPARE(keys, (QStringList{"v", "tid", "cid", "t", "ec", "ea", "el"}));
        QCOMPARE(hit.queryItemValue("v"), QString("1"));
        QCOMPARE(hit.queryItemValue("tid"), QString("UA-4242-7"));
        QCOMPARE(hit.queryItemValue("t"), QString("event"));
        // Full decoding turns percent sequences back into characters, so the columns can hold
        // plain text such as "a target" with its space.
        QCOMPARE(hit.queryItemValue("ec", QUrl::FullyDecoded), category);
        QCOMPARE(hit.queryItemValue("ea", QUrl::FullyDecoded), action);
        QCOMPARE(hit.queryItemValue("el", QUrl::FullyDecoded), label);
        // The id is random, so its form is checked, not its value. Text that is no UUID parses to
        // a null one, whose version is not Random, and fails here too.
        QCOMPARE(QUuid::fromString(hit.queryItemValue("cid")).version(), QUuid::Random);
    }

    void platformTag_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("category");
        QTest::newRow("unset") << ""
                               << "app-open-UNKNOWN";
        // The tag goes into the category as configured, with no change of case, although actions
        // and labels are lower-cased.
        QTest::newRow("mixed capitals kept") << "Android"
                                             << "app-open-Android";
        QTest::newRow("desktop build") << "desktop"
                                       << "app-open-desktop";
    }
    void platformTag()
    {
        QFETCH(QString, tag);
        QFETCH(QString, category);
        AnalyticsFixture f;
        Settings::current().analyticsPlatform = tag;
        QVERIFY(f.start());
        // An empty tag reads back as UNKNOWN, the same word the category ends in, so the suffix is
        // not left out when nothing is configured.
        QCOMPARE(AnalyticsTracker::platformTag(), tag.isEmpty() ? QString("UNKNOWN") : tag);
        TrackingPoints::appOpened();
        AnalyticsTracker::forceDispatchHits();
        QTRY_COMPARE(f.collector().accepted().size(), 1);
        QCOMPARE(f.collector().acceptedField("ec"), QStringList{category});
    }

    // Guards against treating reopen as a once-per-run event: three calls must give three separate
    // hits, not one merged or suppressed.
    void reopenReportedEachTime()
    {
        AnalyticsFixture f;
        QVERIFY(f.start());
        for (int i = 0; i < 3; ++i)
            TrackingPoints::appReopened();
        AnalyticsTracker::forceDispatchHits();
        QTRY_COMPARE(f.collector().accepted().size(), 3);
        QCOMPARE(f.collector().acceptedField("ea"), QStringList(3, "reopen"));
    }

    void clientIdKeptAcrossRestarts()
    {
        AnalyticsFixture f;
        QVERIFY(f.start());
        TrackingPoints::appOpened();
        // No dispatch is forced before the restart, so the first hit must arrive whether it went
        // out earlier or waited in the queue. Two accepted hits, one from each run, are then
        // compared by cid.
        QVERIFY(f.restart());
        TrackingPoints::appReopened();
        AnalyticsTracker::forceDispatchHits();
        QTRY_COMPARE(f.collector().accepted().size(), 2);

        const QStringList ids = f.collector().acceptedField("cid");
        QCOMPARE(ids.at(0), ids.at(1));
        // The id that was sent must be the one in the store, since that is where the next run can
        // find it again.
        QCOMPARE(f.sandbox().store()->text(AnalyticsTracker::CLIENT_ID_KEY), ids.at(0));

        // A new installation (an empty store) is a new client. The accepted hits have
        // left the queue first, or the next run would send them again.
        QTRY_COMPARE(f.queued(), 0);
        // The reset comes before the restart so that the new run finds no id. The collector keeps
        // its earlier hits, so the new client's hit is the third, at index 2.
        f.sandbox().store()->reset();
        QVERIFY(f.restart());
        TrackingPoints::appOpened();
        AnalyticsTracker::forceDispatchHits();
        QTRY_COMPARE(f.collector().accepted().size(), 3);
        QVERIFY(f.collector().acceptedField("cid").at(2) != ids.at(0));
    }

    // The setting column is a name that Settings::assign understands. Only the malformed tracking
    // id is expected to log a warning; the other rows count as reporting being deliberately off or
    // having no usable target.
    void nothingToReportTo_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("warns");
        QTest::newRow("reporting switched off") << "analyticsReporting"
                                                << "off" << false;
        QTest::newRow("reporting 0") << "analyticsReporting"
                                     << "0" << false;
        QTest::newRow("no endpoint") << "analyticsEndpoint"
                                     << "" << false;
        QTest::newRow("endpoint of another scheme") << "analyticsEndpoint"
                                                    << "ftp://127.0.0.1/c" << false;
        QTest::newRow("malformed tracking id") << "analyticsId"
                                               << "G-12345" << true;
    }
    void nothingToReportTo()
    {
        QFETCH(QString, setting);
        QFETCH(QString, value);
        QFETCH(bool, warns);
        AnalyticsFixture f;
        QVERIFY(Settings::current().assign(setting, value));
        // The expectation has to be registered before start() logs the message. QTest also fails
        // the test if the message does not come, so the row proves the warning as well as hiding
        // it.
        if (warns)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("analytics not started"));

        QVERIFY(!f.start());
        QVERIFY(!AnalyticsTracker::isReporting());
        // Dispatching is tried both before and after the points are called, as neither call may
        // depend on a running tracker.
        AnalyticsTracker::forceDispatchHits();
        callEveryPoint();
        AnalyticsTracker::forceDispatchHits();
        // Moves the fixture's time on by 3,600,000 ms, one hour, to give a dispatch that is merely
        // delayed the chance to show itself.
        f.advance(60 * 60 * 1000);
        // An absence cannot be polled for, because the check would pass at once. This real wait
        // lets the event loop deliver a stray request first.
        QTest::qWait(100);
        QVERIFY(f.collector().requests().isEmpty());
        // The hits must not be stored for later either: the queue file is not even created.
        QVERIFY(!QFile::exists(AnalyticsTracker::queuePath()));
    }

    // When the queue cannot let go of a batch the collector accepted (a full disk on a
    // loaded machine; here another connection holds the queue's write lock), the batch
    // is not sent again in this run, so each point still arrives once; later hits go.
    void anAcceptedHitThatCannotLeaveTheQueueIsNotSentAgain()
    {
        AnalyticsFixture f;
        QVERIFY(f.start());
        TrackingPoints::appOpened();
        // Confirms that the hit is in the queue before the lock is taken; under the lock it could
        // not have been written.
        QCOMPARE(f.queued(), 1);
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(AnalyticsTracker::queuePath()).constData(), &db),
                 SQLITE_OK);
        // An exclusive transaction on this second connection blocks writes from the tracker's own,
        // so its removal of the accepted batch fails.
        QCOMPARE(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("hit queue: remove failed"));
        AnalyticsTracker::forceDispatchHits();
        QTRY_COMPARE(f.collector().accepted().size(), 1);
        // Repeats would follow at once, one per answer.
        QTest::qWait(300);
        QCOMPARE(f.collector().requests().size(), 1);
        // Nothing was changed, so the rollback merely gives up the lock. It must come before the
        // next point, whose hit has to be written to the queue.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);

        TrackingPoints::catalogueViewed();
        AnalyticsTracker::forceDispatchHits();
        QTRY_COMPARE(f.collector().accepted().size(), 2);
        // The first hit is still expected just once after the lock has gone: landing-screen
        // followed by view-catalog, with no repeat between them.
        QCOMPARE(f.collector().acceptedField("ea"),
                 (QStringList{"landing-screen", "view-catalog"}));
    }

    void pointsBeforeInitAreDropped()
    {
        AnalyticsFixture f;
        // Called on purpose before start(). Were the call kept for later, view-catalog would turn
        // up in the comparison below.
        TrackingPoints::catalogueViewed();
        QVERIFY(f.start());
        TrackingPoints::appOpened();
        AnalyticsTracker::forceDispatchHits();
        QTRY_COMPARE(f.collector().accepted().size(), 1);
        QCOMPARE(f.collector().acceptedField("ea"), QStringList{"landing-screen"});
    }

    // These names use underscores and belong to trackNamed; they are neither the keys of points()
    // nor the hyphenated words that are sent.
    void namedShellPoints_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("action");
        QTest::newRow("app_open") << "app_open"
                                  << "landing-screen";
        QTest::newRow("app_reenter") << "app_reenter"
                                     << "reopen";
        QTest::newRow("view_catalog") << "view_catalog"
                                      << "view-catalog";
    }
    void namedShellPoints()
    {
        QFETCH(QString, name);
        QFETCH(QString, action);
        AnalyticsFixture f;
        QVERIFY(f.start());
        QVERIFY(TrackingPoints::trackNamed(name));
        AnalyticsTracker::forceDispatchHits();
        QTRY_COMPARE(f.collector().accepted().size(), 1);
        QCOMPARE(f.collector().acceptedField("ea"), QStringList{action});
    }

    void unknownShellPointSendsNothing()
    {
        AnalyticsFixture f;
        QVERIFY(f.start());
        // A plain string must match the whole message, including the quotation marks around the
        // name, unlike the patterns used in the other tests.
        QTest::ignoreMessage(QtWarningMsg, "unknown tracking point: \"app_close\"");
        QVERIFY(!TrackingPoints::trackNamed("app_close"));
        // The queue is inspected directly, so no dispatch or wait is needed to show that nothing
        // was recorded.
        QCOMPARE(f.queued(), 0);
    }
};

QTEST_MAIN(TestTrackingPoints)
#include "tst_trackingpoints.moc"
