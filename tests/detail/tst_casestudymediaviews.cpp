/*
 * Runs the gallery, related-designs and videos views of the case study against a catalogue of four
 * small designs and files in the fixture's package folder. Before each test init() writes plain
 * pictures, copies sample videos and PDFs from the build and opens the database; some files are
 * left out on purpose to reach the fallbacks. A test then shows a view, loads a design by id and
 * usually calls activate(), which builds the tiles or starts the photographs loading. Pictures
 * arrive later through the event loop, hence the many QTRY checks.
 */
#include "studyfixture.h"

#include "content/playgrounddata.h"
#include "core/datastore.h"
#include "detail/casestudygallerypanel.h"
#include "detail/casestudyrelatedfield.h"
#include "detail/casestudyrelatedpanel.h"
#include "detail/casestudytext.h"
#include "detail/casestudyvideospanel.h"
#include "detail/gallerythumbnail.h"
#include "detail/galleryvideorenderer.h"
#include "detail/relatedplaygroundrenderer.h"
#include "media/galleryitem.h"
#include "media/gallerypanel.h"
#include "media/mediaviewer.h"
#include "media/photostrip.h"
#include "platform/stage.h"
#include "support/testfiles.h"
#include "toolkit/flowbox.h"
#include "toolkit/picturebutton.h"
#include "toolkit/tilebox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsView>
#include <QImage>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

// Looks one folder deep for the first file whose name ends in the suffix and returns its full
// path, or an empty string when there is none. entryList() sorts by name, so the same build yields
// the same file each time.
QString sample(const QString &suffix)
{
    QDir root(qEnvironmentVariable("CORVELLA_BINARY_DIR") + "/appdir/app/2014");
    for (const QString &folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        for (const QString &file : QDir(root.filePath(folder)).entryList(QDir::Files)) {
            if (file.endsWith(suffix))
                return root.filePath(folder + "/" + file);
        }
    }
    return {};
}

} // namespace

// The gallery, related-designs and videos views of the case study, on real files.
class TestCaseStudyMediaViews : public QObject
{
    Q_OBJECT

    std::unique_ptr<StudyFixture> _fixture;

    // Writes a picture of one colour; its size is what the tests measure. The extension in the
    // path decides between PNG and JPG.
    void picture(const QString &contentPath, QSize size, QColor colour = QColor(90, 140, 200))
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        TestFiles::writeImage(_fixture->packagedFile(contentPath), image,
                              contentPath.endsWith("png") ? "PNG" : "JPG");
    }

    // The checks here return from this helper alone: a missing sample marks the test as failed,
    // but the caller carries on with its next line.
    void copy(const QString &suffix, const QString &contentPath)
    {
        const QString from = sample(suffix);
        QVERIFY2(!from.isEmpty(), qPrintable("no sample file " + suffix));
        const QString to = _fixture->packagedFile(contentPath);
        // QFile::copy() creates no folders, and it fails if the target already exists.
        QDir().mkpath(QFileInfo(to).path());
        QVERIFY(QFile::copy(from, to));
    }

    static QList<StudyDesign> catalogue()
    {
        StudyDesign gallery;
        gallery.id = "3001";
        gallery.title = "Gallery Green";
        // Each row is type, url and thumbnail. p2 has an upper-case extension, the thumbnail of p3
        // is never written, the 2D row has none and the 3D row names a PDF. The last row has no
        // url and gets no tile, so six tiles are built and five remain.
        gallery.mediaRows = {
            {"photo", "/app/2014/3001/p1.jpg", "/app/2014/3001/p1-thumb.jpg"},
            {"photo", "/app/2014/3001/p2.jpg", "/app/2014/3001/p2-thumb.JPG"},
            {"photo", "/app/2014/3001/p3.jpg", "/app/2014/3001/missing-thumb.jpg"},
            {"video", "/app/2014/3001/v1.mp4", "/app/2014/3001/v1.jpg"},
            {"2d", "/app/2014/3001/plan.pdf", ""},
            {"3d", "/app/2014/3001/view.pdf", "/app/2014/3001/view.pdf"},
            {"photo", "", "/app/2014/3001/p1-thumb.jpg"},
        };

        StudyDesign related;
        related.id = "3002";
        related.title = "Related Ridge";
        // Each row is title, document, price text and picture. The second one lacks a title and a
        // picture, and its price text holds digits without being a number.
        related.relatedRows = {
            {"A~B", "/app/2014/related/a.pdf", "12500", "/app/2014/related/a.jpg"},
            {"", "/app/2014/related/b.pdf", "Call 1-800-PLAY", ""},
            {"C", "/app/2014/related/c.pdf", "", "/app/2014/related/c.jpg"},
        };

        StudyDesign videos;
        videos.id = "3003";
        videos.title = "Video Vale";
        videos.defaultThumbnail = "/app/2014/3003/tile.jpg";
        // "Video" with a capital must count as a video too, while the photo row must be left out:
        // two tiles from three rows.
        videos.mediaRows = {
            {"video", "/app/2014/3003/v1.mp4", "/app/2014/3003/v1.jpg"},
            {"Video", "/app/2014/3003/v2.mp4", "/app/2014/3003/v2.jpg"},
            {"photo", "/app/2014/3003/p.jpg", "/app/2014/3003/p.jpg"},
        };

        StudyDesign three;
        three.id = "3004";
        three.title = "Three Films";
        // No files are written for this design; its test looks at the number of tiles, their
        // layout and a path, none of which needs a picture.
        three.mediaRows = {
            {"video", "/app/2014/3004/a.mp4", "/app/2014/3004/a.JPG"},
            {"video", "/app/2014/3004/b.mp4", ""},
            {"video", "/app/2014/3004/c.mp4", ""},
        };
        return {gallery, related, videos, three};
    }

    // Places an empty view on the stage, before a design is loaded. The caller owns it, and as a
    // local of the test it is gone before cleanup() drops the fixture and its stage.
    template <typename View> std::unique_ptr<View> show()
    {
        auto view = std::make_unique<View>();
        view->setParentItem(_fixture->stage()->root());
        view->setPos(100, 40);
        return view;
    }

    // Clicks through a real view, so the scene decides which item is hit; an item that is hidden
    // or covered would not get the tap.
    void tap(QGraphicsItem *item)
    {
        QGraphicsView *view = _fixture->stage()->createView();
        const QPoint at = view->mapFromScene(item->mapToScene(item->boundingRect().center()));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

private slots:
    // Prices are written by locale; fixing it to US English makes 12500 read "12,500" on any
    // machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void init()
    {
        _fixture = std::make_unique<StudyFixture>();
        _fixture->makeCatalogue(catalogue());
        // Full photographs for the overlay. Of their thumbnails only that of p1 is written below:
        // p2 falls back to a default picture and p3 loses its tile.
        for (const QString &p : QStringList{"p1", "p2", "p3"})
            picture("/app/2014/3001/" + p + ".jpg", QSize(969, 768));
        picture("/app/2014/3001/p1-thumb.jpg", QSize(348, 276));
        picture("/app/2014/3001/v1.jpg", QSize(270, 270));
        for (const QString &d : QStringList{"2d-thumb", "3d-thumb", "gallery-thumb"})
            picture("/app/2014/defaults/" + d + ".png", QSize(348, 232), Qt::gray);
        copy("-video-1.mp4", "/app/2014/3001/v1.mp4");
        copy("-2d-top-view.pdf", "/app/2014/3001/plan.pdf");
        picture("/app/2014/related/a.jpg", QSize(294, 163));
        picture("/app/2014/related/c.jpg", QSize(294, 163));
        copy("-design-sheet.pdf", "/app/2014/related/a.pdf");
        // The wide variant exists for v1 alone. v2 has just its square picture, so its tile has to
        // fall back to tile.jpg, the design's default thumbnail.
        picture("/app/2014/3003/v1-w.jpg", QSize(294, 164), Qt::darkGreen);
        picture("/app/2014/3003/v2.jpg", QSize(270, 270));
        picture("/app/2014/3003/tile.jpg", QSize(294, 163), Qt::darkRed);
        copy("-video-1.mp4", "/app/2014/3003/v1.mp4");
        QVERIFY(_fixture->openDatabase());
        // Set for each test because relatedTiles() switches pricing, and its first checks rely on
        // prices being hidden.
        DataStore::set("is_pricing_turned_on", false);
        DataStore::set("isAndroid", false);
    }

    void cleanup() { _fixture.reset(); }

    // ---- gallery -------------------------------------------------------------------

    void thumbnailPaths_data()
    {
        QTest::addColumn<QString>("thumbnail");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("path");
        QTest::newRow("jpg") << "/app/2014/a/t.jpg"
                             << "photo"
                             << "/app/2014/a/t.jpg";
        QTest::newRow("png") << "/app/2014/a/t.png"
                             << "2d"
                             << "/app/2014/a/t.png";
        QTest::newRow("jpeg") << "/app/2014/a/t.jpeg"
                              << "video"
                              << "/app/2014/a/t.jpeg";
        // The extension is compared with its case: ".JPG" is not accepted, and the default picture
        // is used although a path was given.
        QTest::newRow("upper-case JPG") << "/app/2014/a/t.JPG"
                                        << "photo"
                                        << "/app/2014/defaults/gallery-thumb.png";
        QTest::newRow("empty 2d") << ""
                                  << "2d"
                                  << "/app/2014/defaults/2d-thumb.png";
        // The type, unlike the extension, is matched without regard to case: "3D" finds the 3d
        // default.
        QTest::newRow("empty 3D") << ""
                                  << "3D"
                                  << "/app/2014/defaults/3d-thumb.png";
        // A type without a default of its own ends at the general gallery picture.
        QTest::newRow("a pdf, other type") << "/app/2014/a/b.pdf"
                                           << "pdf"
                                           << "/app/2014/defaults/gallery-thumb.png";
    }
    void thumbnailPaths()
    {
        QFETCH(QString, thumbnail);
        QFETCH(QString, type);
        QFETCH(QString, path);
        QCOMPARE(GalleryThumbnail::thumbnailPathFor(thumbnail, type), path);
    }

    void galleryGrid()
    {
        auto view = show<CaseStudyGalleryPanel>();
        QSignalSpy resized(view.get(), &CaseStudyView::resized);
        QVERIFY(StudyFixture::load("3001"));
        // Every record with a url, in the record's order.
        QStringList expected;
        // Read back from the loaded record rather than written out here, so the comparison further
        // down also covers the order of the tiles.
        for (const QVariant &m : PlaygroundData::media()) {
            if (!m.toMap().value("url").toString().isEmpty())
                expected << m.toMap().value("url").toString();
        }
        // Photo tiles start half transparent because the overlay does not have their full
        // photographs yet; videos and drawings do not wait for that.
        for (GalleryThumbnail *tile : view->tiles()) {
            const bool photo = tile->mediaType() == "photo";
            QCOMPARE(tile->opacity(), photo ? 0.5 : 1.0);
        }
        QCOMPARE(view->viewWidth(), 641.0);

        // The tile whose thumbnail is missing leaves; the grid is laid out again.
        expected.removeAll("/app/2014/3001/p3.jpg");
        // A function and not a list, because QTRY_COMPARE must read the tiles afresh on each try
        // until the one for p3 has left.
        const auto urls = [&view] {
            QStringList list;
            for (GalleryThumbnail *tile : view->tiles())
                list << tile->url();
            return list;
        };
        QTRY_COMPARE(urls(), expected);
        QTRY_VERIFY(resized.size() > 0);
        TileBox *grid = view->grid();
        QCOMPARE(grid->columnCount(), 3);
        // Tile heights depend on their pictures, so the height below can be worked out only once
        // all of them have arrived.
        QTRY_VERIFY([&] {
            for (GalleryThumbnail *t : view->tiles())
                if (!t->hasPicture())
                    return false;
            return true;
        }());
        // Lays out at once instead of waiting for a pending layout, so that grid and tiles agree
        // when they are measured.
        grid->layout();
        const qreal cell = [&] {
            qreal h = 0;
            for (GalleryThumbnail *t : view->tiles())
                h = std::max(h, t->boundingRect().height());
            return h;
        }();
        // Five tiles in three columns make two rows, each as high as the tallest tile: 80 + 2 *
        // cell + one gap of 10.
        QCOMPARE(view->viewHeight(), 80 + grid->rowCount() * cell + (grid->rowCount() - 1) * 10);
        QCOMPARE(grid->rowCount(), 2);
        // Upper-case .JPG and empty paths got the defaults of their types.
        for (GalleryThumbnail *tile : view->tiles()) {
            if (tile->url().endsWith("p2.jpg"))
                QCOMPARE(tile->picturePath(), QString("/app/2014/defaults/gallery-thumb.png"));
            if (tile->mediaType() == "2d")
                QCOMPARE(tile->picturePath(), QString("/app/2014/defaults/2d-thumb.png"));
            if (tile->mediaType() == "3d")
                QCOMPARE(tile->picturePath(), QString("/app/2014/defaults/3d-thumb.png"));
        }
    }

    void photoTileWaitsForItsPicture()
    {
        auto view = show<CaseStudyGalleryPanel>();
        QVERIFY(StudyFixture::load("3001"));
        GalleryThumbnail *photo = nullptr;
        for (GalleryThumbnail *tile : view->tiles())
            if (tile->url() == "/app/2014/3001/p1.jpg")
                photo = tile;
        QVERIFY(photo);
        // The thumbnail is there, but activate() has not been called, so the full photograph is
        // still missing. This separates the two conditions for a tap.
        QTRY_VERIFY(photo->hasPicture());
        // Tapped before the overlay has the full photograph: nothing happens.
        tap(photo);
        QVERIFY(!view->overlay()->isVisible());

        // Starts the overlay loading its photographs; a tile turning opaque is the sign that its
        // own has arrived.
        view->activate();
        QTRY_COMPARE(photo->opacity(), 1.0);
        tap(photo);
        QCOMPARE(view->overlay()->kindName(), QString("photo"));
        QVERIFY(view->overlay()->isVisible());
        // The strip has to open at the tapped photograph, not just at any of the design's.
        QCOMPARE(view->overlay()->strip()->currentItem()->record().value("url").toString(),
                 QString("/app/2014/3001/p1.jpg"));

        // The same design again: the overlay keeps its photographs, the rebuilt tiles are
        // opaque at once.
        view->overlay()->close();
        QTRY_VERIFY(!view->overlay()->isVisible());
        const QStringList loaded = view->overlay()->loadedIds();
        QVERIFY(StudyFixture::load("3001"));
        view->activate();
        // Compared without waiting: had the overlay dropped its photographs and started again, the
        // list would differ at this moment.
        QCOMPARE(view->overlay()->loadedIds(), loaded);
        for (GalleryThumbnail *tile : view->tiles()) {
            // Tiles carry numeric ids and the overlay keeps them as text. Tiles whose photograph
            // was not loaded yet are passed over.
            if (loaded.contains(QString::number(tile->id())))
                QCOMPARE(tile->opacity(), 1.0);
        }
    }

    void galleryOpensVideosAndDocuments_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("kind");
        QTest::newRow("video") << "video"
                               << "video";
        // Drawings open in the overlay's document viewer; plan.pdf is a real sample, so the page
        // can actually be shown.
        QTest::newRow("2D drawing") << "2d"
                                    << "document";
    }
    void galleryOpensVideosAndDocuments()
    {
        QFETCH(QString, type);
        QFETCH(QString, kind);
        auto view = show<CaseStudyGalleryPanel>();
        QVERIFY(StudyFixture::load("3001"));
        view->activate();
        GalleryThumbnail *tile = nullptr;
        // Keeps the last match, which is the sole one here, as the design has one video and one 2D
        // drawing.
        for (GalleryThumbnail *t : view->tiles())
            if (t->mediaType() == type)
                tile = t;
        QVERIFY(tile);
        QTRY_VERIFY(tile->hasPicture());
        tap(tile);
        QCOMPARE(view->overlay()->kindName(), kind);
        // A real film or PDF has to be opened first, so this waits up to 10 seconds instead of the
        // usual 5.
        QTRY_VERIFY_WITH_TIMEOUT(view->overlay()->isMediumShown(), 10000);
        view->overlay()->close();
    }

    // ---- related designs -----------------------------------------------------------

    void relatedTiles()
    {
        auto view = show<CaseStudyRelatedPanel>();
        QVERIFY(StudyFixture::load("3002"));
        view->activate();
        const QList<RelatedPlaygroundRenderer *> tiles = view->tiles();
        QCOMPARE(tiles.size(), 3);

        RelatedPlaygroundRenderer *ab = tiles[0];
        QVERIFY(ab->hasTitle());
        QCOMPARE(ab->design_info_mc()->heading_txt()->toPlainText(), QString("Design No."));
        // The "~" in the stored title separates design numbers, and each goes on a line of its
        // own.
        QCOMPARE(ab->design_info_mc()->content_txt()->toPlainText(), QString("A\nB"));
        // Having a price and showing it are separate: the text is already filled in while pricing
        // is switched off.
        QVERIFY(ab->hasPrice());
        QVERIFY(!ab->isPriceShown());
        QCOMPARE(ab->price_info_mc()->content_txt()->toPlainText(), QString("$12,500"));
        QCOMPARE(ab->price_info_mc()->heading_txt()->toPlainText(), QString("Approx. Price"));
        QTRY_VERIFY(!ab->picture()->isEmpty());
        // The file is 294 by 163, yet the tile shows it 164 high, so the picture takes the tile's
        // size and not the file's.
        QCOMPARE(ab->picture()->boundingRect().size(), QSizeF(294, 164));

        RelatedPlaygroundRenderer *untitled = tiles[1];
        QVERIFY(!untitled->hasTitle());
        QVERIFY(!untitled->design_info_mc()->isVisible());
        // "Call 1-800-PLAY" gives no number, so this tile has no price and stays without one when
        // pricing is switched on below.
        QVERIFY(!untitled->hasPrice());
        QVERIFY(untitled->picture()->isEmpty());

        // Pricing switched on and off: the built tiles follow at once.
        DataStore::set("is_pricing_turned_on", true);
        QVERIFY(ab->isPriceShown());
        QVERIFY(!untitled->isPriceShown());
        // Measured with the price visible and compared after it is hidden: the tile keeps the
        // space, so switching pricing does not move the rows.
        const qreal height = ab->boundingRect().height();
        DataStore::set("is_pricing_turned_on", false);
        QVERIFY(!ab->isPriceShown());
        QCOMPARE(ab->boundingRect().height(), height);
    }

    void relatedPrices_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("price");
        QTest::newRow("digits") << "12500" << qint64(12500);
        // Dollar sign, space and commas are dropped before the text is read as a number.
        QTest::newRow("grouped with a dollar") << "$ 1,125,000" << qint64(1125000);
        QTest::newRow("no digit") << "Call for pricing" << qint64(-1);
        // The digits must not be picked out and joined to 1800; letters in the text make it no
        // price at all.
        QTest::newRow("digits but no number") << "Call 1-800-PLAY" << qint64(-1);
        QTest::newRow("empty") << "" << qint64(-1);
    }
    void relatedPrices()
    {
        QFETCH(QString, text);
        QFETCH(qint64, price);
        // An empty optional stands for "no price"; the table writes it as -1, which no row uses as
        // a real price.
        const std::optional<qint64> value = RelatedPlaygroundRenderer::priceValue(text);
        QCOMPARE(value.value_or(-1), price);
    }

    void relatedTilesWrapInsideTheView()
    {
        auto view = show<CaseStudyRelatedPanel>();
        QVERIFY(StudyFixture::load("3002"));
        QSignalSpy resized(view.get(), &CaseStudyView::resized);
        view->activate();
        QCOMPARE(view->viewWidth(), 640.0);
        const QList<RelatedPlaygroundRenderer *> tiles = view->tiles();
        for (RelatedPlaygroundRenderer *tile : tiles) {
            // Tile positions are relative to their container, so the rectangle is mapped to the
            // view before it is held against the width of 640. Two pictures of 294 fit in that,
            // three would need 882.
            const QRectF r = tile->mapRectToItem(view.get(), tile->boundingRect());
            QVERIFY2(r.left() >= 0 && r.right() <= 640, "a tile stands outside the view");
        }
        // The third tile opens a second row; the view is as high as both.
        QVERIFY(tiles[2]->y() > tiles[0]->y() + tiles[0]->boundingRect().height());
        QVERIFY(view->viewHeight() > tiles[2]->y() + tiles[2]->boundingRect().height());
        QTRY_VERIFY(resized.size() > 0);

        // Built once per design.
        view->activate();
        // Compares pointers: the second activate() must keep the very same tiles, not build equal
        // ones.
        QCOMPARE(view->tiles(), tiles);
    }

    void relatedTapOpensTheDocument()
    {
        auto view = show<CaseStudyRelatedPanel>();
        QVERIFY(StudyFixture::load("3002"));
        view->activate();
        tap(view->tiles()[0]);
        QCOMPARE(view->overlay()->kindName(), QString("document"));
        QTRY_VERIFY_WITH_TIMEOUT(view->overlay()->isMediumShown(), 10000);
        // Opening a related document is no change of design; 3002 stays the current one.
        QCOMPARE(PlaygroundData::design_id(), QString("3002"));
    }

    // ---- videos --------------------------------------------------------------------

    void videoTiles()
    {
        auto view = show<CaseStudyVideosPanel>();
        // The width before a design is loaded; afterwards it follows the number of tiles.
        QCOMPARE(view->viewWidth(), 640.0);
        QVERIFY(StudyFixture::load("3003"));
        view->activate();
        const QList<GalleryVideoRenderer *> tiles = view->tiles();
        QCOMPARE(tiles.size(), 2);
        // Two tiles, a gap and the padding.
        QCOMPARE(view->viewWidth(), 2 * GalleryVideoRenderer::WIDTH + 10 + 80);
        QCOMPARE(tiles[0]->url(), QString("/app/2014/3003/v1.mp4"));
        QTRY_VERIFY(!tiles[0]->picture()->isEmpty());
        // The row names v1.jpg, but the tile tries the "-w" file first and finds it.
        QCOMPARE(tiles[0]->picturePath(), QString("/app/2014/3003/v1-w.jpg"));
        // No wide variant: the design's own thumbnail.
        QTRY_COMPARE(tiles[1]->picturePath(), QString("/app/2014/3003/tile.jpg"));
        QTRY_VERIFY(!tiles[1]->picture()->isEmpty());
        QCOMPARE(tiles[1]->picture()->boundingRect().size(), QSizeF(294, 163));

        tap(tiles[0]);
        QCOMPARE(view->overlay()->kindName(), QString("video"));
        QTRY_VERIFY_WITH_TIMEOUT(view->overlay()->isMediumShown(), 10000);
        view->overlay()->close();
    }

    void widePicturePaths_data()
    {
        QTest::addColumn<QString>("thumbnail");
        QTest::addColumn<QString>("wide");
        QTest::newRow("jpg") << "/app/2014/a/x.jpg"
                             << "/app/2014/a/x-w.jpg";
        QTest::newRow("upper-case JPG unchanged") << "/app/2014/a/x.JPG"
                                                  << "/app/2014/a/x.JPG";
        // The "-w" goes in front of the first ".jpg" in the whole path, even when that belongs to
        // a folder name, and the file name then stays as it is.
        QTest::newRow("first .jpg only") << "/app/2014/a.jpg/x.jpg"
                                         << "/app/2014/a-w.jpg/x.jpg";
        QTest::newRow("empty") << ""
                               << "";
    }
    void widePicturePaths()
    {
        QFETCH(QString, thumbnail);
        QFETCH(QString, wide);
        QCOMPARE(GalleryVideoRenderer::widePath(thumbnail), wide);
    }

    void threeVideosWrap()
    {
        auto view = show<CaseStudyVideosPanel>();
        QVERIFY(StudyFixture::load("3004"));
        view->activate();
        QCOMPARE(view->tiles().size(), 3);
        // Never wider than the case study shows: the third tile opens a second row.
        QCOMPARE(view->viewWidth(), 720.0);
        QCOMPARE(view->videosHBox()->lineCount(), 2);
        // Two rows of tiles with one gap of 10 between them, plus the same 80 of padding as in the
        // width.
        QCOMPARE(view->viewHeight(), 80 + 2 * GalleryVideoRenderer::HEIGHT + 10);
        // An upper-case extension gets no "-w", so the path stays exactly as the row gives it.
        QCOMPARE(view->tiles()[0]->picturePath(), QString("/app/2014/3004/a.JPG"));
    }
};

QTEST_MAIN(TestCaseStudyMediaViews)
#include "tst_casestudymediaviews.moc"
