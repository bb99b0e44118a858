#include "analyticsfixture.h"

#include "analytics/analyticstracker.h"
#include "core/datastore.h"
#include "media/gallerypanel.h"
#include "platform/systemservices.h"
#include "support/testfiles.h"
#include "update/localimageresolver.h"
#include "update/updatemanager.h"

#include <QTest>

// A video launch reports the design's video view once the video has started or its
// download has been offered, and never for a launch that opened nothing.
class TestMediaTracking : public QObject
{
    Q_OBJECT

private slots:
    void videoLaunchesReported_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("reported");
        QTest::newRow("played") << "/app/2014/d1/tour.mp4" << true;
        QTest::newRow("download offered") << "/app/2014/d1/elsewhere.mp4" << true;
        QTest::newRow("nothing to open") << "" << false;
    }
    void videoLaunchesReported()
    {
        QFETCH(QString, path);
        QFETCH(bool, reported);
        AnalyticsFixture f;
        LocalImageResolver::init();
        DataStore::set("isAndroid", false);
        SystemServices::instance()->setMode(SystemServices::Mode::Record);
        // A file the player cannot play still counts as started: the launch went ahead.
        TestFiles::writeFile(f.sandbox().packagedFile("/app/2014/d1/tour.mp4"), "x");
        QVERIFY(f.start());
        {
            GalleryPanel panel;
            panel.launchVideo(path, "Design-7");
            panel.close();
        }
        AnalyticsTracker::trackEvent("test", "marker", "end");
        AnalyticsTracker::forceDispatchHits();
        const QStringList expected =
            reported ? QStringList{"design-7-video", "end"} : QStringList{"end"};
        QTRY_COMPARE(f.collector().accepted().size(), expected.size());
        QCOMPARE(f.collector().acceptedField("ea"), expected);
        if (reported)
            QCOMPARE(f.collector().acceptedField("ec").first(), QString("view-video-ANDROID"));
        UpdateManager::destroyInstance();
    }
};

QTEST_MAIN(TestMediaTracking)
#include "tst_mediatracking.moc"
