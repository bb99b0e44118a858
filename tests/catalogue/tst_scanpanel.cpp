// The scan screen: learning the references, a scan from tap to tiles, pricing cards, the
// time-out, leaving during a scan, a second tap, refused reference paths and a device
// without a camera. Frames are real picture files played as the camera.

#include "scanfixture.h"

#include "artwork/artwork.h"
#include "catalogue/playgroundresult.h"
#include "catalogue/scanbutton.h"
#include "catalogue/scancameraview.h"
#include "catalogue/scanpanel.h"
#include "catalogue/scanreferencereader.h"
#include "catalogue/scanscript.h"
#include "catalogue/scanstatusicon.h"
#include "core/appservices.h"
#include "core/datastore.h"
#include "core/scriptcommands.h"
#include "platform/clock.h"
#include "platform/imageframesource.h"
#include "platform/securestore.h"
#include "platform/stage.h"
#include "recognition/imagerecognizer.h"
#include "recognition/recognitionreference.h"
#include "shell/orvapp.h"
#include "toolkit/glassfroster.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// The screen on a stage whose frame ticks and clock the test moves by hand.
struct ScanScreen
{
    Stage stage{QSize(1024, 768)};
    ScanPanel *panel = nullptr;

    explicit ScanScreen(const QString &framesPath)
    {
        stage.setTickerRunning(false);
        Clock::setManual(1000000);
        // The panel gets no parent yet; show() puts it on the stage, which is what sets the
        // loading of the references off.
        panel = new ScanPanel(new ImageFrameSource(framesPath));
    }
    ~ScanScreen()
    {
        // After leave() the panel has no parent that would delete it, so this must. If it is still
        // on the stage, it goes before the stage itself, which is a member and is destroyed after
        // this body.
        delete panel;
        Clock::setAutomatic();
    }

    // Shows the screen and waits until every reference file has been learnt.
    bool show()
    {
        // The spy is made before the panel enters the stage. wait() counts signals that arrive
        // through the event loop and gives false after 10 seconds without one.
        QSignalSpy loaded(panel, &ScanPanel::referencesLoaded);
        panel->setParentItem(stage.root());
        return loaded.wait(10000);
    }
    void leave()
    {
        // Qt hands an item removed from its scene back to the caller, so the panel lives on with
        // its scan and comeBack() can show the same object again.
        stage.scene()->removeItem(panel);
        panel->setParentItem(nullptr);
    }
    void comeBack() { panel->setParentItem(stage.root()); }

    // Time passes in 200 ms steps, a frame tick at each, as at 5 frames a second.
    void run(int ms)
    {
        // The last step is cut to what is left: run(500) takes 200, 200 and 100.
        for (int done = 0; done < ms; done += 200) {
            // The clock moves before the frame tick, so the tick sees the new time;
            // processEvents() then delivers what was queued before the next step begins.
            Clock::advance(std::min(200, ms - done));
            stage.advanceFrame();
            QCoreApplication::processEvents();
        }
    }
    // Runs until the scan has ended and, after a detection, its designs have answered.
    bool scanToTheEnd(int maxMs = 6000)
    {
        QSignalSpy answered(panel, &ScanPanel::resultsAnswered);
        QSignalSpy ended(panel, &ScanPanel::scanEnded);
        // Tested after each step, so the loop stops within 200 ms of clock time after the end. The
        // default of 6000 lies past the 5 second time-out, so a scan that finds nothing ends
        // inside it too.
        for (int t = 0; t < maxMs && ended.isEmpty(); t += 200)
            run(200);
        if (ended.isEmpty())
            return false;
        // The signal's argument tells whether something was detected, and then an answer is due.
        // It may have come during the steps or may still need real time in the event loop, hence
        // both tests.
        if (ended.first().first().toBool())
            return answered.count() > 0 || answered.wait(5000);
        return true;
    }
};

QStringList tileIds(ScanPanel *panel)
{
    QStringList ids;
    for (PlaygroundResult *tile : panel->resultTiles())
        ids.append(tile->id());
    return ids;
}

} // namespace

// The tests that show the screen fill the catalogue and open the database before they make the
// ScanScreen, and call show() before they scan, since frames are compared with the references
// learnt there. The fixture is declared first and so outlives the screen.
class TestScanPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Artwork::loadFonts(); }

    void partsAreBuiltWhereTheScreenPlacesThem()
    {
        ScanFixture fixture;
        fixture.makeScanCatalogue({}, {});
        QVERIFY(fixture.openDatabase());
        ScanScreen screen(fixture.printFile(11));
        ScanPanel *panel = screen.panel;
        QVERIFY(screen.show());
        QCOMPARE(panel->cameraView()->pos(), QPointF(55, 41));
        QCOMPARE(panel->cameraView()->size(), QSize(640, 480));
        // A strip across the full width at the foot of the stage: 668 + 100 = 768.
        QCOMPARE(panel->froster()->frostedRegion(), QRect(0, 668, 1024, 100));
        QCOMPARE(GlassFroster::sharedId(), ScanPanel::FROST_ID);
        QCOMPARE(panel->statusIcon()->state(), ScanStatusIcon::READY);
        QVERIFY(panel->scanButton()->isUsable());
        // The column sits right of the camera picture, centred in the room it leaves.
        const QPointF column = panel->statusIcon()->parentItem()->pos();
        QCOMPARE(column.x(), 675 + (1024 - 640 - ScanPanel::COLUMN_WIDTH) / 2.0);
        QVERIFY(panel->statusText().isEmpty());
        QCOMPARE(panel->hintText(), ScanPanel::HINT_TEXT);
    }

    void aScanShowsTheDesignsOfThePictureInView_data()
    {
        QTest::addColumn<int>("shown");
        QTest::addColumn<QStringList>("tiles");
        // Three references; each print must bring its own row's designs.
        QTest::newRow("four ids give three tiles") << 11 << QStringList{"1001", "1002", "1003"};
        QTest::newRow("one id") << 12 << QStringList{"2001"};
        QTest::newRow("an id with a quote, as a bound value") << 13 << QStringList{"O'Hare 7"};
    }
    void aScanShowsTheDesignsOfThePictureInView()
    {
        QFETCH(int, shown);
        QFETCH(QStringList, tiles);
        ScanFixture fixture;
        QList<FixtureDesign> designs;
        // All six designs exist, 1004 included, so its missing tile in the first row is due to the
        // limit of three and not to a missing design.
        for (const QString &id : QStringList{"1001", "1002", "1003", "1004", "2001", "O'Hare 7"}) {
            designs.append(ScanFixture::design(id));
            fixture.writePicture(CatalogueFixture::tilePath(id), QSize(294, 163), Qt::darkGreen);
        }
        // Each entry is a file name, the text linked to it and the number of the print the
        // reference is made from; several design ids in one text are joined by ~.
        fixture.makeScanCatalogue(designs, {{"a.ref", "1001~1002~1003~1004", 11},
                                            {"b.ref", "2001", 12},
                                            {"c.ref", "O'Hare 7", 13}});
        QVERIFY(fixture.openDatabase());
        ScanScreen screen(fixture.printFile(shown));
        ScanPanel *panel = screen.panel;
        QVERIFY(screen.show());
        QCOMPARE(panel->references().size(), 3);
        QVERIFY(panel->isCameraAttached());

        QSignalSpy started(panel, &ScanPanel::scanStarted);
        panel->startScan();
        QCOMPARE(started.count(), 1);
        QVERIFY(panel->isScanning());
        // The lower rate holds for the scan alone: startScan() sets it and the end of the scan
        // brings FRAME_RATE back, as checked below.
        QCOMPARE(screen.stage.frameRate(), ScanPanel::SCAN_FRAME_RATE);
        QCOMPARE(panel->statusIcon()->state(), ScanStatusIcon::SCANNING);
        QVERIFY(panel->statusIcon()->isAnimating());
        QVERIFY(!panel->scanButton()->isUsable());
        QCOMPARE(panel->scanButton()->opacity(), 0.5);

        QVERIFY(screen.scanToTheEnd());
        QCOMPARE(panel->workBuffer().size(), QSize(320, 240));
        QCOMPARE(panel->statusIcon()->state(), ScanStatusIcon::SUCCESS);
        QVERIFY(!panel->statusIcon()->isAnimating());
        QVERIFY(panel->statusText().isEmpty());
        QCOMPARE(screen.stage.frameRate(), ScanPanel::FRAME_RATE);
        QVERIFY(panel->scanButton()->isUsable());
        QCOMPARE(panel->scanButton()->opacity(), 1.0);

        QStringList shownIds = tileIds(panel);
        // Sorted because this check is about which designs are shown; the loop below compares the
        // order of the tiles with that of the paging list.
        shownIds.sort();
        QCOMPARE(shownIds, tiles);
        QVERIFY(panel->hintText().isEmpty());
        const QVariantList paging = DataStore::getList(ScanPanel::PAGING_KEY);
        QCOMPARE(paging.size(), tiles.size());
        const QList<PlaygroundResult *> resultTiles = panel->resultTiles();
        for (int i = 0; i < resultTiles.size(); ++i) {
            // A tile's index must be the place of its own row in the shared list.
            QCOMPARE(resultTiles[i]->index(), uint(i));
            QCOMPARE(paging[i].toMap().value("design_id").toString(), resultTiles[i]->id());
        }
    }

    void aReferenceWithoutLinkedIdsChangesNothingAndTheScanTimesOut()
    {
        ScanFixture fixture;
        fixture.makeScanCatalogue({ScanFixture::design("1001")}, {{"a.ref", "", 11}});
        QVERIFY(fixture.openDatabase());
        ScanScreen screen(fixture.printFile(11));
        ScanPanel *panel = screen.panel;
        QVERIFY(screen.show());
        // Planted so that the check at the end can tell an untouched list from one that was
        // emptied or replaced.
        DataStore::set(ScanPanel::PAGING_KEY, QVariantList{QVariantMap{{"design_id", "earlier"}}});
        QSignalSpy ended(panel, &ScanPanel::scanEnded);
        QSignalSpy detected(panel->recognizer(), &ImageRecognizer::detected);
        panel->startScan();
        // This is 24 ticks of 200 ms, the last one before the time-out; the 200 ms further down
        // reach 5000.
        screen.run(4800);
        // The picture is recognised frame after frame, but its empty text is what was
        // last acted upon.
        QVERIFY(detected.count() >= 10);
        QVERIFY(panel->isScanning());
        QCOMPARE(ended.count(), 0);
        screen.run(200);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.first().first().toBool(), false);
        QCOMPARE(panel->statusIcon()->state(), ScanStatusIcon::FAILED);
        QCOMPARE(panel->statusText(), ScanPanel::NOT_DETECTED_TEXT);
        QVERIFY(panel->resultTiles().isEmpty());
        QCOMPARE(DataStore::getList(ScanPanel::PAGING_KEY).size(), 1); // left as it was
        QVERIFY(panel->scanButton()->isUsable());
        QCOMPARE(screen.stage.frameRate(), ScanPanel::FRAME_RATE);
    }

    void nothingInViewFailsAfterFiveSeconds()
    {
        ScanFixture fixture;
        fixture.makeScanCatalogue({ScanFixture::design("1001")}, {{"a.ref", "1001", 11}});
        QVERIFY(fixture.openDatabase());
        ScanScreen screen(fixture.emptyDeskFile());
        ScanPanel *panel = screen.panel;
        QVERIFY(screen.show());
        QSignalSpy ended(panel, &ScanPanel::scanEnded);
        QSignalSpy examined(panel, &ScanPanel::frameExamined);
        screen.run(1000);
        QCOMPARE(examined.count(), 0);
        panel->startScan();
        // Together with the 200 ms below this makes 25 ticks in 5000 ms, the upper bound for the
        // frames counted; the lower bound of 20 allows for ticks that bring no new frame.
        screen.run(4800);
        QCOMPARE(ended.count(), 0);
        screen.run(200);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(panel->statusText(), ScanPanel::NOT_DETECTED_TEXT);
        // One new camera frame a tick at five a second, none once the scan has ended.
        QVERIFY2(examined.count() >= 20 && examined.count() <= 25,
                 qPrintable(QString::number(examined.count())));
        const int seen = int(examined.count());
        screen.run(1000);
        QCOMPARE(int(examined.count()), seen);
        // The next scan starts afresh: the message goes, the button is taken again.
        panel->startScan();
        QVERIFY(panel->isScanning());
        QVERIFY(panel->statusText().isEmpty());
        QCOMPARE(panel->statusIcon()->state(), ScanStatusIcon::SCANNING);
    }

    void pricingCardsSwitchPricingAndTheSwitchOutlivesARestart_data()
    {
        QTest::addColumn<bool>("on");
        QTest::newRow("show prices") << true;
        QTest::newRow("hide prices") << false;
    }
    void pricingCardsSwitchPricingAndTheSwitchOutlivesARestart()
    {
        QFETCH(bool, on);
        ScanFixture fixture;
        // The text linked to a pricing card is a command word instead of design ids.
        fixture.makeScanCatalogue({ScanFixture::design("1001")},
                                  {{"design.ref", "1001", 11},
                                   {"pricing-on.ref", "SHOWON_TARIFFS", 1},
                                   {"pricing-off.ref", "HIDEOFF_TARIFFS", 2}});
        QVERIFY(fixture.openDatabase());
        // Pricing stands the other way before the card is scanned.
        fixture.store()->setBoolean("pricing_enabled", !on);
        fixture.store()->setBoolean("pricing_on", !on);
        // The setting lives in two places, the stored file and the shared values of the running
        // app, under partly different keys. Both start on the opposite value, so the checks below
        // prove that each was written.
        DataStore::set("pricing_enabled", !on);
        DataStore::set("is_pricing_turned_on", !on);
        {
            // The inner scope ends the screen before the restart, so the panel is gone when the
            // store is read again.
            ScanScreen screen(fixture.printFile(on ? 1 : 2));
            ScanPanel *panel = screen.panel;
            QVERIFY(screen.show());
            panel->startScan();
            QVERIFY(screen.scanToTheEnd());
            QCOMPARE(panel->statusIcon()->state(), ScanStatusIcon::SUCCESS);
            QCOMPARE(panel->statusText(), on ? ScanPanel::PRICING_ENABLED_TEXT : QString());
            QVERIFY(panel->resultTiles().isEmpty());
            QCOMPARE(DataStore::get("pricing_enabled"), QVariant(on));
            QCOMPARE(DataStore::get("is_pricing_turned_on"), QVariant(on));
            // The optional tells a stored false from a value that was never stored.
            QCOMPARE(fixture.store()->boolean("pricing_enabled"), std::optional<bool>(on));
            QCOMPARE(fixture.store()->boolean("pricing_on"), std::optional<bool>(on));
        }
        // A restart: the store is read afresh from its file and the shell fills the
        // shared values from it.
        const QString storeFile = fixture.store()->path();
        // Opened on the same file but as a new object; with DataStore cleared as well, the values
        // checked next have to come from the file.
        SecureStore reopened(storeFile);
        SecureStore::setInstance(&reopened);
        DataStore::clear();
        {
            ORVApp app{AppServices{}};
            QCOMPARE(DataStore::get("pricing_enabled"), QVariant(on));
            QCOMPARE(DataStore::get("is_pricing_turned_on"), QVariant(on));
        }
        // reopened is a local object, so the shared instance must point back to the fixture's
        // store before it goes out of scope.
        SecureStore::setInstance(fixture.store());
    }

    void leavingDuringAScanRestoresTheFrameRateAndTheScanStillEndsAtFiveSeconds()
    {
        ScanFixture fixture;
        fixture.makeScanCatalogue({ScanFixture::design("1001")}, {{"a.ref", "1001", 11}});
        QVERIFY(fixture.openDatabase());
        ScanScreen screen(fixture.printFile(11));
        ScanPanel *panel = screen.panel;
        QVERIFY(screen.show());
        QSignalSpy ended(panel, &ScanPanel::scanEnded);
        panel->startScan();
        QCOMPARE(screen.stage.frameRate(), 5);
        // Leaving stops the camera and the recognition and restores 30 frames a second, but it
        // does not stop the scan's own time: that still counts to 5000 ms and ends as not
        // detected.
        screen.leave();
        QCOMPARE(screen.stage.frameRate(), 30);
        QVERIFY(!panel->isCameraAttached());
        QVERIFY(!panel->isRecognizing());
        QVERIFY(!panel->frameSource()->isActive());
        // The print is still in front of the camera, but nobody looks.
        screen.run(4800);
        QVERIFY(panel->isScanning());
        screen.run(200);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.first().first().toBool(), false);
        QCOMPARE(screen.stage.frameRate(), 30);

        screen.comeBack();
        QCOMPARE(panel->statusText(), ScanPanel::NOT_DETECTED_TEXT);
        // The message of the failed scan is still there on return, while the icon is back at READY
        // and not at FAILED, where a scan that times out on the shown screen leaves it.
        QCOMPARE(panel->statusIcon()->state(), ScanStatusIcon::READY);
        QVERIFY(panel->isCameraAttached());
        QVERIFY(panel->scanButton()->isUsable());
    }

    void comingBackWhileTheScanRunsGoesOnScanning()
    {
        ScanFixture fixture;
        fixture.makeScanCatalogue({ScanFixture::design("1001")}, {{"a.ref", "1001", 11}});
        QVERIFY(fixture.openDatabase());
        ScanScreen screen(fixture.printFile(11));
        ScanPanel *panel = screen.panel;
        QVERIFY(screen.show());
        panel->startScan();
        screen.leave();
        screen.run(1000);
        screen.comeBack();
        QCOMPARE(screen.stage.frameRate(), 5);
        QCOMPARE(panel->statusIcon()->state(), ScanStatusIcon::SCANNING);
        // One second has passed away from the screen, so these 3 seconds end at 4000 ms, short of
        // the time-out: a scan that ends here has ended by a detection.
        QVERIFY(screen.scanToTheEnd(3000));
        QCOMPARE(tileIds(panel), QStringList{"1001"});
    }

    void aSecondTapDuringAScanDoesNothing()
    {
        ScanFixture fixture;
        fixture.makeScanCatalogue({ScanFixture::design("1001")}, {{"a.ref", "1001", 11}});
        QVERIFY(fixture.openDatabase());
        ScanScreen screen(fixture.emptyDeskFile());
        ScanPanel *panel = screen.panel;
        QGraphicsView *view = screen.stage.createView();
        QVERIFY(screen.show());
        ScanButton *button = panel->scanButton();
        // Taps are given in view coordinates, so the button's centre is mapped from the button to
        // the scene and from there to the view.
        const QPoint centre =
            view->mapFromScene(button->mapToScene(button->boundingRect().center()));
        QSignalSpy started(panel, &ScanPanel::scanStarted);
        QSignalSpy ended(panel, &ScanPanel::scanEnded);
        ScriptCommands::tap(view, centre);
        QCOMPARE(started.count(), 1);
        screen.run(2000);
        // A tap on the button and a direct call: both ways in must be refused while a scan runs.
        ScriptCommands::tap(view, centre);
        panel->startScan();
        QCOMPARE(started.count(), 1);
        // The time-out still counts from the first tap.
        screen.run(3000);
        // 2000 + 3000 = 5000 ms from the first tap. Had the second one restarted the count, the
        // end would come at 7000.
        QCOMPARE(ended.count(), 1);
        ScriptCommands::tap(view, centre);
        QCOMPARE(started.count(), 2);
    }

    void referencePathsThatLeaveTheFolderAreNotRead_data()
    {
        QTest::addColumn<QString>("dataFile");
        QTest::newRow("parent folder") << "../secret.ref";
        QTest::newRow("two levels up") << "../../app/2014/secret.ref";
        QTest::newRow("absolute path") << "/app/2014/secret.ref";
        QTest::newRow("a sub-folder") << "deeper/secret.ref";
        QTest::newRow("backslashes") << "..\\secret.ref";
        QTest::newRow("hidden name") << ".secret.ref";
        QTest::newRow("empty") << "";
    }
    void referencePathsThatLeaveTheFolderAreNotRead()
    {
        QFETCH(QString, dataFile);
        ScanFixture fixture;
        // A valid reference file waits wherever the name would lead.
        const QByteArray bytes = RecognitionReference::fromPicture(ScanFixture::picture(12));
        // The planted references are made from print 12, the same print the camera shows, so one
        // that was read would bring up design 2001. The name "../secret.ref", for one, leads from
        // the recognition folder to /app/2014/secret.ref.
        for (const QString &where :
             QStringList{"/app/2014/secret.ref", "/app/2014/.secret.ref",
                         "/app/2014/_image_recognition/deeper/secret.ref", "/app/secret.ref"})
            fixture.writeBytes(where, bytes);
        fixture.makeScanCatalogue({ScanFixture::design("1001"), ScanFixture::design("2001")},
                                  {{"good.ref", "1001", 11}, {dataFile, "2001", 0}});
        QVERIFY(ScanReferenceReader::contentPathOf(dataFile).isEmpty());
        QVERIFY(fixture.openDatabase());
        ScanScreen screen(fixture.printFile(12));
        ScanPanel *panel = screen.panel;
        QVERIFY(screen.show());
        QCOMPARE(panel->references().values(), QStringList{"1001"});
        QCOMPARE(panel->pendingReferenceReads(), 0);
        panel->startScan();
        QVERIFY(screen.scanToTheEnd());
        // good.ref is made from print 11, so no known picture is in view and the scan ends by the
        // time-out without tiles.
        QVERIFY(panel->resultTiles().isEmpty());
    }

    void plainNamesResolveInTheRecognitionFolder_data()
    {
        QTest::addColumn<QString>("dataFile");
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << "design-1.ref"
                               << "/app/2014/_image_recognition/design-1.ref";
        QTest::newRow("line breaks dropped") << "design-1.ref\r\n"
                                             << "/app/2014/_image_recognition/design-1.ref";
        // Two dots are refused as a path step, as in "../secret.ref" above, but not inside a plain
        // name.
        QTest::newRow("dots inside a name") << "a..b.ref"
                                            << "/app/2014/_image_recognition/a..b.ref";
    }
    void plainNamesResolveInTheRecognitionFolder()
    {
        QFETCH(QString, dataFile);
        QFETCH(QString, path);
        QCOMPARE(ScanReferenceReader::contentPathOf(dataFile), path);
    }

    void unreadableReferencesAreLeftOutAndTheRestArePairedByTheirIds()
    {
        ScanFixture fixture;
        // Unreadable rows stand before and between the good ones. Pairing by position would link
        // one.ref, the first file learnt, to 2001 and three.ref, the second, to 1001; print 13
        // must bring 3001.
        fixture.makeScanCatalogue({ScanFixture::design("1001"), ScanFixture::design("3001")},
                                  {{"missing.ref", "2001", 0},
                                   {"one.ref", "1001", 11},
                                   {"broken.ref", "2002", 0},
                                   {"three.ref", "3001", 13}});
        fixture.writeBytes("/app/2014/_image_recognition/broken.ref", "CRVR but nothing else");
        QVERIFY(fixture.openDatabase());
        ScanScreen screen(fixture.printFile(13));
        ScanPanel *panel = screen.panel;
        QSignalSpy loaded(panel, &ScanPanel::referencesLoaded);
        QVERIFY(screen.show());
        QCOMPARE(loaded.first().first().toInt(), 2);
        QStringList linked = panel->references().values();
        linked.sort();
        QCOMPARE(linked, (QStringList{"1001", "3001"}));
        panel->startScan();
        QVERIFY(screen.scanToTheEnd());
        QCOMPARE(tileIds(panel), QStringList{"3001"});
    }

    void withoutReferenceRowsTheCameraStaysOffUntilTheNextVisit()
    {
        ScanFixture fixture;
        fixture.makeScanCatalogue({ScanFixture::design("1001")}, {});
        QVERIFY(fixture.openDatabase());
        ScanScreen screen(fixture.printFile(11));
        ScanPanel *panel = screen.panel;
        QVERIFY(screen.show());
        // The first visit had no references to compare frames with, so the camera is not attached.
        // The next visit attaches it although there are still none, and the scan then runs into
        // the time-out.
        QVERIFY(!panel->isCameraAttached());
        screen.leave();
        screen.comeBack();
        QVERIFY(panel->isCameraAttached());
        panel->startScan();
        QVERIFY(screen.scanToTheEnd());
        QCOMPARE(panel->statusText(), ScanPanel::NOT_DETECTED_TEXT);
    }

    void aDeviceThatCannotDeliverFramesBuildsTheScreenWithAnUnusableButton()
    {
        ScanFixture fixture;
        fixture.makeScanCatalogue({ScanFixture::design("1001")}, {{"a.ref", "1001", 11}});
        QVERIFY(fixture.openDatabase());
        // Nothing exists at this path, so the source has no frames to give; the references are
        // learnt all the same and show() succeeds.
        ScanScreen screen(fixture.path("no-such-camera"));
        ScanPanel *panel = screen.panel;
        QVERIFY(screen.show());
        QVERIFY(!panel->scanButton()->isUsable());
        QVERIFY(!panel->statusText().isEmpty());
        QCOMPARE(panel->statusText(), panel->frameSource()->unavailableText());
        QVERIFY(panel->cameraView()->isUnavailable());
        // Called past the unusable button: the panel itself must refuse, and the frame rate stays
        // at 30.
        panel->startScan();
        QVERIFY(!panel->isScanning());
        QCOMPARE(screen.stage.frameRate(), 30);
    }

    void theScriptCommandsScanAndListTheTiles()
    {
        ScanFixture fixture;
        fixture.makeScanCatalogue({ScanFixture::design("1001")}, {{"a.ref", "1001", 11}});
        QVERIFY(fixture.openDatabase());
        ScanScreen screen(fixture.printFile(11));
        screen.stage.createView();
        ScanScript::setPanel(screen.panel);
        ScanScript::registerCommands();
        QVERIFY(screen.show());
        // A text that none of the expected answers has, so each check proves that the callback
        // ran; an empty string means success.
        QString error = QStringLiteral("not done");
        ScriptCommands::find("scan-times")({}, [&error](const QString &e) { error = e; });
        QCOMPARE(error, QStringLiteral("no scan has run"));
        // The answer to the scan command may come after the call returns, hence the retrying check
        // below; until then error still holds the text of the refused scan-times.
        ScriptCommands::find("scan")({}, [&error](const QString &e) { error = e; });
        QVERIFY(screen.panel->isScanning());
        QVERIFY(screen.scanToTheEnd());
        QTRY_COMPARE(error, QString());
        // Reset first, because error is empty after the scan and the next check would pass without
        // an answer.
        error = QStringLiteral("not done");
        ScriptCommands::find("scan-times")({}, [&error](const QString &e) { error = e; });
        QCOMPARE(error, QString());
        error = QStringLiteral("not done");
        ScriptCommands::find("results")({}, [&error](const QString &e) { error = e; });
        QCOMPARE(error, QString());
        screen.leave();
        ScriptCommands::find("scan")({}, [&error](const QString &e) { error = e; });
        QCOMPARE(error, QStringLiteral("the scan screen is not shown"));
    }
};

// Supplies main() with the application object the views need; the moc file follows because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestScanPanel)
#include "tst_scanpanel.moc"
