// The media overlay of a program that opens the playback part as a module (linked as the
// application is), with the module folder pointed at an empty folder: a video or a
// document says in words that this part is missing and failed() names the reason.

#include "mediafixture.h"

#include "media/documentpane.h"
#include "media/mediaviewer.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

class TestPlaybackMissing : public QObject
{
    Q_OBJECT

    QTemporaryDir _modules;
    std::unique_ptr<MediaFixture> _fixture;

private slots:
    void initTestCase()
    {
        QVERIFY(_modules.isValid());
        qputenv("CORVELLA_MODULE_DIR", _modules.path().toUtf8());
        _fixture = std::make_unique<MediaFixture>();
    }

    void cleanupTestCase()
    {
        _fixture.reset();
        qunsetenv("CORVELLA_MODULE_DIR");
    }

    void theViewerSaysThePartIsMissing_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("kind");
        QTest::newRow("video") << "-video-1.mp4"
                               << "video";
        QTest::newRow("pdf document") << "-2d-top-view.pdf"
                                      << "pdf";
        // A picture shown as a document goes through the same renderer.
        QTest::newRow("picture document") << "-2d-top-view.pdf"
                                          << "image";
    }
    void theViewerSaysThePartIsMissing()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, kind);
        const QString file = MediaFixture::sampleFile(suffix);
        QVERIFY2(!file.isEmpty(), qPrintable(suffix));

        MediaViewer viewer;
        QSignalSpy failed(&viewer, &MediaViewer::failed);
        // Twice: the second ask gets the same answer, not another attempt or a crash.
        for (int round = 0; round < 2; ++round) {
            if (kind == QLatin1String("video"))
                viewer.showVideo(file);
            else
                viewer.showDocument(file, kind);
            QTRY_COMPARE(failed.count(), round + 1);
            const QString reason = failed.last().first().toString();
            QVERIFY2(reason.contains(QLatin1String("corvella-playback.so")), qPrintable(reason));
            QVERIFY2(reason.contains(_modules.path()), qPrintable(reason));

            QVERIFY(!viewer.isShown());
            QCOMPARE(viewer.stateName(), QStringLiteral("none"));
            if (kind == QLatin1String("video")) {
                QCOMPARE(viewer.noticeText(), MediaViewer::VIDEO_MISSING_TEXT);
            } else {
                QVERIFY(viewer.document());
                QCOMPARE(viewer.document()->noticeText(), DocumentPane::MISSING_TEXT);
                QCOMPARE(viewer.document()->pageCount(), 0);
                QVERIFY(!viewer.document()->isShown());
            }
        }

        viewer.close();
        QVERIFY(viewer.noticeText().isEmpty());
        if (viewer.document())
            QVERIFY(viewer.document()->noticeText().isEmpty());
    }
};

QTEST_MAIN(TestPlaybackMissing)
#include "tst_playbackmissing.moc"
