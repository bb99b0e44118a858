// The videos screen on real catalogue databases: sections, tiles and the paging list,
// designs with two videos and in two age groups, rebuilds after updates, the thumbnails'
// cover rule, the tiles' texts, learn-more into the case study, and play through the one
// shared media overlay with a real video file (or the offer of its download).

#include "cataloguefixture.h"
#include "manualanimationdriver.h"

#include "artwork/artwork.h"
#include "catalogue/learnmorebutton.h"
#include "catalogue/videoplaybutton.h"
#include "catalogue/videospanel.h"
#include "catalogue/videosresult.h"
#include "catalogue/videossection.h"
#include "content/database.h"
#include "content/playgrounddata.h"
#include "core/constants.h"
#include "core/datastore.h"
#include "core/navmanager.h"
#include "core/scriptcommands.h"
#include "media/gallerypanel.h"
#include "platform/stage.h"
#include "platform/statemachine.h"
#include "platform/systemservices.h"
#include "support/sqlitefiles.h"
#include "support/testfiles.h"
#include "toolkit/iphonescroll.h"
#include "toolkit/recyclinglist.h"
#include "toolkit/tapgate.h"
#include "toolkit/tilegrid.h"
#include "update/updatemanager.h"
#include "update/updaterevent.h"

#include <QDirIterator>
#include <QGraphicsView>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

namespace {

// One row of the media table. It is an aggregate, so tests write {"B1", url} and get the type
// "video"; sectionOrder() passes a third value to try "VIDEO" and "photo".
struct FixtureVideo
{
    QString designId;
    QString url;
    QString mediaType = QStringLiteral("video");
};

FixtureDesign design(const QString &id, const QString &title, const QString &type,
                     const QString &ages)
{
    FixtureDesign d;
    d.id = id;
    d.title = title;
    d.type = type;
    d.ages = ages;
    return d;
}

// QString::replace() changes the string it is called on, so it works on a temporary copy:
// "/app/2014/A1/z.mp4" gives "/app/2014/A1/z.png". The inserted rows and the expected values both
// come from here, so they can't drift apart.
QString thumbnailOf(const QString &videoUrl)
{
    return QString(videoUrl).replace(".mp4", ".png");
}

// The videos screen in a stage, on a catalogue of designs and their video media rows.
struct Screen
{
    // Members are destroyed in reverse order, so the fixture, declared first, outlasts the stage;
    // the destructor's body deletes the panel before either goes.
    CatalogueFixture fixture;
    Stage stage{QSize(1024, 768)};
    QGraphicsView *view = nullptr;
    VideosPanel *panel = nullptr;

    // Writes the designs; their videos go in, in the order given, once the database is
    // open. Each video's thumbnail is a picture beside it unless it is already there.
    void write(const QList<FixtureDesign> &designs, const QList<FixtureVideo> &videos)
    {
        fixture.makeCatalogue(designs);
        for (const FixtureVideo &v : videos) {
            const QString thumbnail = thumbnailOf(v.url);
            // thumbnailCoversTheSquare() stores its own picture under this name before it calls
            // write(); without this test the plain one would replace it.
            if (!QFile::exists(fixture.packagedFile(thumbnail)))
                fixture.writePicture(thumbnail, QSize(270, 270), QColor(90, 140, 60));
            statements << insertVideo(v);
        }
    }
    // Static, so that the rebuild test can insert a row at once instead of queuing it. The four
    // values go into one arg() call, which fills the places in a single pass, so a "%1" inside a
    // value isn't taken for a place.
    static QString insertVideo(const FixtureVideo &v)
    {
        return QStringLiteral(
                   "INSERT INTO media (linked_design_id, media_type, url, thumbnail_url) "
                   "VALUES (%1, %2, %3, %4)")
            .arg(SqliteFiles::quoted(v.designId), SqliteFiles::quoted(v.mediaType),
                 SqliteFiles::quoted(v.url), SqliteFiles::quoted(thumbnailOf(v.url)));
    }
    QStringList statements;
    // Brings the panel up in a fixed order: view, open database, rows, then panel. It returns
    // false if the database doesn't open or become idle, or if built doesn't arrive within ten
    // seconds, so callers wrap it in QVERIFY.
    bool show()
    {
        // With the ticker off, frames come from the test's own advanceFrame() calls, so scrolling
        // doesn't depend on the machine's speed.
        stage.setTickerRunning(false);
        view = stage.createView();
        view->show();
        if (!fixture.openDatabase())
            return false;
        for (const QString &statement : statements)
            Database::executeSQL(statement);
        // The panel must be created after the rows are in, or its first query could see a media
        // table with only some of them.
        if (!Database::waitForIdle())
            return false;
        panel = new VideosPanel;
        // The spy is in place before the panel joins the scene. Its wait() counts only signals
        // that arrive during the wait, so built has to come later from the event loop, not from
        // inside setParentItem().
        QSignalSpy built(panel, &VideosPanel::built);
        panel->setParentItem(stage.root());
        return built.wait(10000);
    }
    // Waits until every tile has its thumbnail or has given up on it.
    bool waitForThumbnails()
    {
        // The event loop runs between two polls, which lets the loading go on. Only tiles that
        // exist are asked, and an empty list passes at once, so call this after show(). A tile
        // that gave up passes too; isPictureShown() tells the two apart.
        return QTest::qWaitFor(
            [this] {
                for (VideosResult *tile : panel->tiles()) {
                    if (tile->isLoading())
                        return false;
                }
                return true;
            },
            10000);
    }
    ~Screen() { delete panel; }
};

QStringList sectionTitles(VideosPanel *panel)
{
    QStringList titles;
    for (VideosSection *s : panel->sections())
        titles << s->title();
    return titles;
}

// Reads one field from each row of the paging list in DataStore, in list order. A row without the
// field gives an empty string, so positions in the result still match the tiles' indexes.
QStringList pagingField(const QString &field)
{
    QStringList values;
    for (const QVariant &row : DataStore::getList(VideosPanel::PAGING_KEY))
        values << row.toMap().value(field).toString();
    return values;
}

// A sample video of the build's catalogue, copied to the content path.
bool copySampleVideo(const CatalogueFixture &fixture, const QString &contentPath)
{
    const QString root = qEnvironmentVariable("CORVELLA_BINARY_DIR") + "/appdir/app/2014";
    QDirIterator it(root, {"*-video-1.mp4"}, QDir::Files, QDirIterator::Subdirectories);
    if (!it.hasNext())
        return false;
    const QString target = fixture.packagedFile(contentPath);
    // QFile::copy() neither creates folders nor overwrites a file, so the folder is made first and
    // the target must not exist yet.
    QDir().mkpath(QFileInfo(target).path());
    return QFile::copy(it.next(), target);
}

} // namespace

// Each test builds its own Screen, and with it a new stage and panel. DataStore, NavManager,
// SystemServices, GalleryPanel::shared() and the updater's events are reached through static
// calls, so the tests in this process share them.
class TestVideosPanel : public QObject
{
    Q_OBJECT

    ManualAnimationDriver *_animations = nullptr;

private slots:
    void initTestCase()
    {
        Artwork::loadFonts();
        _animations = new ManualAnimationDriver(this);
        SystemServices::instance()->setMode(SystemServices::Mode::Record);
    }
    void init() { SystemServices::instance()->clearOpened(); }

    void twoVideosAndTwoAgeGroupsMakeATileEach()
    {
        Screen screen;
        // Alder's videos are written "z" first: they keep the order of their media rows.
        screen.write({design("A1", "Alder Park", "Custom", "2-5yr~5-12yr"),
                      design("B1", "Birch Park", "Custom", "5-12yr"),
                      design("C1", "Cedar Park", "Custom", "5-12yr")},
                     {{"B1", "/app/2014/B1/b.mp4"},
                      {"A1", "/app/2014/A1/z.mp4"},
                      {"A1", "/app/2014/A1/a.mp4"}});
        QVERIFY(screen.show());
        VideosPanel *panel = screen.panel;

        // No featured video: the list begins with 5-12; Cedar has no video and no tile.
        QCOMPARE(sectionTitles(panel), (QStringList{"5-12 Years", "2-5 Years"}));
        // A1 is in both age groups, so its two videos appear twice: three rows for 5-12 Years,
        // then two for 2-5 Years. B1's media row was inserted first but follows A1's, so the order
        // of designs comes before the order of media rows.
        QCOMPARE(pagingField("design_id"), (QStringList{"A1", "A1", "B1", "A1", "A1"}));
        QCOMPARE(pagingField("url"),
                 (QStringList{"/app/2014/A1/z.mp4", "/app/2014/A1/a.mp4", "/app/2014/B1/b.mp4",
                              "/app/2014/A1/z.mp4", "/app/2014/A1/a.mp4"}));
        // The rows keep their own ages.
        QCOMPARE(pagingField("age_range").first(), QString("2-5yr~5-12yr"));
        QCOMPARE(panel->sections().at(0)->tilePane()->tileCount(), 3);
        QCOMPARE(panel->sections().at(1)->tilePane()->tileCount(), 2);

        const QList<VideosResult *> tiles = panel->tiles();
        QCOMPARE(tiles.size(), 5);
        // The index runs on across sections instead of starting again: tile 3 is the first of "2-5
        // Years" and still has index 3, its row in the paging list.
        for (int i = 0; i < tiles.size(); ++i) {
            QCOMPARE(tiles.at(i)->index(), uint(i));
            QCOMPARE(tiles.at(i)->fullImageURL(), pagingField("url").at(i));
            QCOMPARE(tiles.at(i)->imageURL(), thumbnailOf(pagingField("url").at(i)));
        }
        // Three tiles to a row, the rule as wide as the row.
        QCOMPARE(tiles.at(2)->scenePos().y(), tiles.at(0)->scenePos().y());
        // Tile 3 is lower because it opens the second section; the first section holds just three
        // tiles and so fills one row.
        QVERIFY(tiles.at(3)->scenePos().y() > tiles.at(0)->scenePos().y());
        QCOMPARE(panel->sections().at(0)->ruleWidth(), 2.0 * VideosSection::TILE_GAP + 3 * 300);
    }

    void sectionOrder_data()
    {
        QTest::addColumn<QString>("featuredVideoType");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("a featured design with a video")
            << "video" << QStringList{"Featured Designs", "5-12 Years"};
        QTest::newRow("media type in capitals")
            << "VIDEO" << QStringList{"Featured Designs", "5-12 Years"};
        // A photo row gives Fountain no video, so it has no tile, and a section without tiles
        // isn't made.
        QTest::newRow("the featured design's medium is no video")
            << "photo" << QStringList{"5-12 Years"};
    }
    // Fountain is also listed for 2-5 and 5-12 years, yet no "2-5 Years" section is expected: a
    // featured design isn't filed under its ages as well. Kite Park provides "5-12 Years" in every
    // row.
    void sectionOrder()
    {
        QFETCH(QString, featuredVideoType);
        QFETCH(QStringList, titles);
        Screen screen;
        screen.write(
            {design("F1", "Fountain", "FEATURED", "2-5yr~5-12yr"),
             design("K1", "Kite Park", "Custom", "5-12yr")},
            {{"F1", "/app/2014/F1/f.mp4", featuredVideoType}, {"K1", "/app/2014/K1/k.mp4"}});
        QVERIFY(screen.show());
        QCOMPARE(sectionTitles(screen.panel), titles);
    }

    void rebuildsAfterAnUpdateFromTheNewRowsNumberedFromZero()
    {
        Screen screen;
        screen.write({design("A1", "Alder Park", "Custom", "5-12yr"),
                      design("B1", "Birch Park", "Custom", "2-5yr"),
                      design("D1", "Dogwood Park", "Custom", "6-23mo")},
                     {{"A1", "/app/2014/A1/a.mp4"}, {"B1", "/app/2014/B1/b.mp4"}});
        QVERIFY(screen.show());
        // A position other than zero, so that the check for zero after the rebuild proves a reset.
        screen.panel->scroller()->setPosition(-200);

        QSignalSpy built(screen.panel, &VideosPanel::built);
        Database::executeSQL("DELETE FROM media WHERE linked_design_id = 'A1'");
        Database::executeSQL(Screen::insertVideo({"D1", "/app/2014/D1/d.mp4"}));
        // A content update that changed the database raises both.
        UpdaterEvent::raise(UpdaterEvent::DATABASE_UPDATE);
        UpdaterEvent::raise(UpdaterEvent::UPDATE_COMPLETED);
        QVERIFY(Database::waitForIdle());
        // Two events, one rebuild: the count is 1 though both DATABASE_UPDATE and UPDATE_COMPLETED
        // were raised. It is read right after waitForIdle(), so the rebuild must be complete once
        // the database is idle.
        QCOMPARE(built.count(), 1);
        QCOMPARE(sectionTitles(screen.panel), (QStringList{"2-5 Years", "6-23 Months"}));
        QCOMPARE(pagingField("design_id"), (QStringList{"B1", "D1"}));
        QCOMPARE(screen.panel->tiles().size(), 2);
        QCOMPARE(screen.panel->tiles().at(0)->index(), 0u);
        QCOMPARE(screen.panel->tiles().at(1)->index(), 1u);
        QCOMPARE(screen.panel->scroller()->position(), 0);

        // A failed query keeps what is shown.
        Database::executeSQL("DROP TABLE media");
        // With the media table gone the query must fail, and the old rows and tiles must both
        // remain, so that the paging list and the screen still agree.
        UpdaterEvent::raise(UpdaterEvent::DATABASE_UPDATE);
        QVERIFY(Database::waitForIdle());
        QCOMPARE(pagingField("design_id"), (QStringList{"B1", "D1"}));
        QCOMPARE(screen.panel->tiles().size(), 2);
    }

    // Each row gives a picture size and points in logical pixels of the 294 by 154 bitmap. For 400
    // by 200 the scale is 154 / 200 = 0.77, so the colours meet at x = 154: 100 is red and 280
    // blue. For 100 by 300 the scale is 1.54 and red reaches down to y = 231, below the visible
    // 154, so no blue shows.
    void thumbnailCoversTheSquare_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("red");  // a point of the bitmap from the left or top half
        QTest::addColumn<QPoint>("blue"); // one from the other half, or none
        QTest::addColumn<QPoint>("grey"); // one the picture does not cover, or none
        const QPoint none(-1, -1);
        // Square: 154 by 154 on the left, the rest grey.
        QTest::newRow("square") << QSize(270, 270) << QPoint(30, 77) << QPoint(120, 77)
                                << QPoint(200, 77);
        // Wide, left half red: scaled to 308 by 154, cut at 294.
        QTest::newRow("wide") << QSize(400, 200) << QPoint(100, 77) << QPoint(280, 77) << none;
        // Tall, top half red: scaled to 154 by 462, only its top third shows.
        QTest::newRow("tall") << QSize(100, 300) << QPoint(77, 150) << none << QPoint(200, 77);
        // Small: enlarged until it covers the square.
        QTest::newRow("small") << QSize(40, 20) << QPoint(100, 77) << QPoint(250, 77) << none;
    }
    void thumbnailCoversTheSquare()
    {
        QFETCH(QSize, size);
        QFETCH(QPoint, red);
        QFETCH(QPoint, blue);
        QFETCH(QPoint, grey);
        Screen screen;
        // Red then blue halves, along the longer side.
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        // The unnamed painter is destroyed at the end of this statement, so painting is over
        // before the picture is written. Equal sides count as wide, which puts red on the left for
        // the square.
        QPainter(&picture).fillRect(size.width() >= size.height()
                                        ? QRect(0, 0, size.width() / 2, size.height())
                                        : QRect(0, 0, size.width(), size.height() / 2),
                                    Qt::red);
        TestFiles::writeImage(screen.fixture.packagedFile("/app/2014/A1/a.png"), picture, "PNG");
        screen.write({design("A1", "Alder Park", "Custom", "5-12yr")},
                     {{"A1", "/app/2014/A1/a.mp4"}});
        QVERIFY(screen.show());
        VideosResult *tile = screen.panel->tiles().first();
        QSignalSpy complete(tile, &VideosResult::complete);
        QVERIFY(screen.waitForThumbnails());
        QVERIFY(tile->isPictureShown());
        const QImage bmd = tile->bmd();
        QCOMPARE(bmd.size() / bmd.devicePixelRatio(), QSize(294, 154));
        // The points are in logical pixels while the image stores device pixels; at a ratio of 2,
        // point (100, 77) is read at (200, 154).
        const auto colourAt = [&bmd](QPoint p) {
            return bmd.pixelColor(p * bmd.devicePixelRatio());
        };
        QCOMPARE(colourAt(red), QColor(Qt::red));
        if (blue.x() >= 0)
            QCOMPARE(colourAt(blue), QColor(Qt::blue));
        if (grey.x() >= 0)
            QCOMPARE(colourAt(grey), VideosResult::PICTURE_FILL);
    }

    void aFailedThumbnailLeavesTheTileUsable()
    {
        Screen screen;
        // An empty video list keeps write() from making a picture; the row added below names a
        // thumbnail that was never written.
        screen.write({design("A1", "Alder Park", "Custom", "5-12yr")}, {});
        screen.statements
            << "INSERT INTO media (linked_design_id, media_type, url, thumbnail_url) "
               "VALUES ('A1', 'video', '/app/2014/A1/a.mp4', '/app/2014/A1/missing.png')";
        QVERIFY(screen.show());
        VideosResult *tile = screen.panel->tiles().first();
        QVERIFY(screen.waitForThumbnails());
        QVERIFY(!tile->isPictureShown());
        QVERIFY(tile->playButton()->isVisible());
        QVERIFY(tile->learnMoreButton()->isVisible());
    }

    void textsAreDecodedAndFitBesideThePicture()
    {
        Screen screen;
        FixtureDesign d = design("A1", "Harbour &amp; Hill", "Custom", "5-12yr");
        d.city = "Qu&eacute;bec";
        d.state = "";
        d.country = "Canada";
        FixtureDesign longer =
            design("B1", "The Extraordinarily Long-Named Municipal Adventure Playground", "Custom",
                   "5-12yr");
        screen.write({d, longer}, {{"A1", "/app/2014/A1/a.mp4"}, {"B1", "/app/2014/B1/b.mp4"}});
        QVERIFY(screen.show());
        VideosResult *tile = screen.panel->tiles().at(0);
        QCOMPARE(tile->nameShown(), QString("Harbour & Hill"));
        // The literal is split after \xA9 because "bec" consists of hexadecimal digits and would
        // otherwise be read as part of the escape.
        QCOMPARE(tile->locationShown(), QString::fromUtf8("Qu\xC3\xA9"
                                                          "bec, Canada"));
        QCOMPARE(tile->nameRect().topLeft(), QPointF(162, 12));
        QCOMPARE(tile->locationRect().top(), tile->nameRect().bottom() + 5);
        // A long name takes two lines at most, and ends with an ellipsis.
        VideosResult *other = screen.panel->tiles().at(1);
        QCOMPARE(other->nameShown().count('\n'), 1);
        QVERIFY(other->nameShown().endsWith(QChar(0x2026)));
        QVERIFY(other->nameRect().right() <= VideosResult::PICTURE_X + VideosResult::PICTURE_WIDTH);
    }

    void learnMoreOpensTheCaseStudyAtTheTilesIndex()
    {
        Screen screen;
        screen.write({design("A1", "Alder Park", "Custom", "5-12yr"),
                      design("B1", "Birch Park", "Custom", "5-12yr")},
                     {{"A1", "/app/2014/A1/a.mp4"}, {"B1", "/app/2014/B1/b.mp4"}});
        QVERIFY(screen.show());
        VideosResult *tile = screen.panel->tiles().at(1);
        QCOMPARE(ScriptCommands::tapItem(screen.view, tile->learnMoreButton(), "learn more"),
                 QString());
        QCOMPARE(DataStore::getString("current_playground_id"), QString("B1"));
        QCOMPARE(NavManager::STATE_MACHINE()->state(), Constants::PANEL_CASE_STUDY);
        // The design's data may arrive after the tap has been handled, so this polls, while the id
        // and the state above must be set at once.
        QTRY_COMPARE(PlaygroundData::design_id(), QString("B1"));
        QCOMPARE(PlaygroundData::index(), 1u);
    }

    void tilesTakeNoTapsWhileTheListScrolls()
    {
        Screen screen;
        QList<FixtureDesign> designs;
        QList<FixtureVideo> videos;
        // Thirty tiles at three to a row make ten rows, more than the 768 high stage holds, so
        // there is something to scroll.
        for (int i = 0; i < 30; ++i) {
            const QString id = QString::number(100 + i);
            designs << design(id, "Park " + id, "Custom", "5-12yr");
            videos << FixtureVideo{id, "/app/2014/" + id + "/v.mp4"};
        }
        screen.write(designs, videos);
        QVERIFY(screen.show());
        const QPoint start(500, 600);
        ScriptCommands::press(screen.view, start);
        for (int step = 1; step <= 10; ++step)
            ScriptCommands::moveTo(screen.view, start - QPoint(0, 25 * step));
        QVERIFY(screen.panel->scroller()->isScrolling());
        QVERIFY(!screen.panel->tapGate()->isOpen());
        QVERIFY(!screen.panel->sections().first()->isEnabled());
        ScriptCommands::release(screen.view, start - QPoint(0, 250));
        // The list may still move after the release. With the ticker off each frame is advanced
        // here, and the limit of 200 keeps a list that never stops from hanging the test.
        for (int frame = 0; frame < 200 && screen.panel->scroller()->isScrolling(); ++frame)
            screen.stage.advanceFrame();
        QVERIFY(!screen.panel->scroller()->isScrolling());
        QVERIFY(screen.panel->tapGate()->isOpen());
        QVERIFY(screen.panel->sections().first()->isEnabled());
        // Negative positions are further down the list; the 250 pixel drag must have moved it by
        // more than 100.
        QVERIFY(screen.panel->scroller()->position() < -100);
    }

    void aLongListKeepsTilesOnlyNearTheScreen()
    {
        Screen screen;
        QList<FixtureDesign> designs;
        QList<FixtureVideo> videos;
        for (int i = 0; i < 150; ++i) {
            const QString id = QString::number(1000 + i);
            designs << design(id, "Park " + id, "Custom", "5-12yr");
            // One thumbnail for all: the test is about tiles, not pictures.
            videos << FixtureVideo{id, "/app/2014/" + id + "/v.mp4"};
        }
        screen.write(designs, videos);
        QVERIFY(screen.show());
        QCOMPARE(screen.panel->sortedResults().size(), 150);
        const int made = screen.panel->recyclingList()->createdCount();
        QVERIFY2(made > 0 && made < 40, qPrintable(QString::number(made)));

        // The last tile, brought into the window, is bound to the last row.
        VideosResult *last = screen.panel->showTile(149);
        QVERIFY(last);
        QCOMPARE(last->index(), 149u);
        QCOMPARE(last->id(), QString("1149"));
        // The jump must not make a tile for each row it passes, and the tiles near the top have to
        // be gone: the first one left has an index above 100.
        QVERIFY(screen.panel->recyclingList()->createdCount() < 60);
        QVERIFY(screen.panel->tiles().first()->index() > 100);
    }

    void playLaunchesTheVideoInTheOneSharedOverlay()
    {
        Screen screen;
        // Only A1's video is put on disk. B1's gone.mp4 has a media row and a thumbnail but no
        // file, which sends play down the download path.
        QVERIFY(copySampleVideo(screen.fixture, "/app/2014/A1/a.mp4"));
        screen.write({design("A1", "Alder Park", "Custom", "5-12yr"),
                      design("B1", "Birch Park", "Custom", "5-12yr")},
                     {{"A1", "/app/2014/A1/a.mp4"}, {"B1", "/app/2014/B1/gone.mp4"}});
        QVERIFY(screen.show());
        // The tiles put the shared overlay on the display, once.
        GalleryPanel *overlay = GalleryPanel::shared();
        QVERIFY(overlay->isAttached());
        int overlays = 0;
        // toGraphicsObject() gives null for a plain item and qobject_cast passes null on, so items
        // that aren't overlays add 0.
        for (QGraphicsItem *item : screen.stage.top()->childItems())
            overlays += qobject_cast<GalleryPanel *>(item->toGraphicsObject()) ? 1 : 0;
        QCOMPARE(overlays, 1);

        // On the device: it plays.
        VideosResult *local = screen.panel->tiles().at(0);
        QCOMPARE(ScriptCommands::tapItem(screen.view, local->playButton(), "play"), QString());
        // The overlay fades in on the animation driver while the player starts.
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Each poll moves the fade on by 50 ms, while the event loop between polls lets
                // the player start.
                _animations->advanceBy(50);
                return overlay->isMediumShown();
            },
            10000));
        QCOMPARE(overlay->kindName(), QString("video"));
        QCOMPARE(overlay->stateName(), QString("playing"));
        overlay->close();
        _animations->advanceBy(GalleryPanel::FADE_MS + 100);
        QVERIFY(!overlay->isShown());

        // Not on the device: its download is offered and nothing plays.
        QSignalSpy events(UpdaterEvent::target(), &UpdaterEvent::raised);
        VideosResult *remote = screen.panel->tiles().at(1);
        QCOMPARE(ScriptCommands::tapItem(screen.view, remote->playButton(), "play"), QString());
        QVERIFY(events.count() >= 1);
        QCOMPARE(events.first().first().toString(), UpdaterEvent::UPDATE_FILE);
        QVERIFY(!overlay->isShown());
        QCOMPARE(GalleryPanel::shared(), overlay);
        UpdateManager::destroyInstance();
    }
};

QTEST_MAIN(TestVideosPanel)
#include "tst_videospanel.moc"
