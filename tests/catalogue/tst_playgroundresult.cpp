// The design tile: its picture bitmap, failures, the text layout rules and the tap.

#include "cataloguefixture.h"

#include "artwork/artwork.h"
#include "catalogue/ageicon.h"
#include "catalogue/playgroundresult.h"
#include "content/playgrounddata.h"
#include "core/constants.h"
#include "core/datastore.h"
#include "core/navmanager.h"
#include "core/scriptcommands.h"
#include "platform/stage.h"
#include "platform/statemachine.h"

#include <QGraphicsView>
#include <QSignalSpy>
#include <QTest>

namespace {
// A catalogue row as the tile reads it, for design 1001 in Bath, UK. An empty thumbnail makes a
// tile that loads no picture.
QVariantMap tileRow(const QString &thumbnail, const QString &title = QStringLiteral("Harbour Park"))
{
    return {
        {"design_id", "1001"},      {"design_title", title},      {"design_type", "Custom"},
        {"age_range", "2-5yr"},     {"location_city", "Bath"},    {"location_state", ""},
        {"location_country", "UK"}, {"thumbnail_url", thumbnail}, {"url", "/app/2014/1001/bg.jpg"}};
}
} // namespace

class TestPlaygroundResult : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test, so the tiles are laid out with the artwork fonts loaded.
    void initTestCase() { Artwork::loadFonts(); }

    void pictureIsDrawnUnscaledIntoTheTileBitmap_data()
    {
        // covered is the last pixel the picture must reach, and black is one beyond it that must
        // keep the background; (-1, -1) means the picture fills the bitmap and there is no such
        // pixel.
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QPoint>("covered");
        QTest::addColumn<QPoint>("black");
        // The packaged tile pictures are one row short of the bitmap.
        QTest::newRow("packaged size") << QSize(294, 163) << QPoint(293, 162) << QPoint(100, 163);
        QTest::newRow("larger is cut off") << QSize(600, 400) << QPoint(293, 163) << QPoint(-1, -1);
        QTest::newRow("smaller leaves black")
            << QSize(100, 50) << QPoint(99, 49) << QPoint(100, 10);
    }
    void pictureIsDrawnUnscaledIntoTheTileBitmap()
    {
        QFETCH(QSize, picture);
        QFETCH(QPoint, covered);
        QFETCH(QPoint, black);
        CatalogueFixture fixture;
        fixture.writePicture(CatalogueFixture::tilePath("1001"), picture, QColor(200, 30, 40));

        PlaygroundResult tile;
        // The spies are connected before setData() starts the load, so that no signal can be
        // missed.
        QSignalSpy complete(&tile, &PlaygroundResult::complete);
        QSignalSpy failed(&tile, &PlaygroundResult::ioError);
        tile.setData(tileRow(CatalogueFixture::tilePath("1001")), 4);
        QVERIFY(!tile.isPictureShown()); // the frame shows until the picture arrives
        QVERIFY(complete.wait(5000));
        QCOMPARE(failed.count(), 0);
        QVERIFY(tile.isPictureShown());
        // The bitmap has this size whatever the picture's own: 600 by 400 is cut to its top left
        // 294 by 164.
        QCOMPARE(tile.bmd().size(), QSize(294, 164));
        QCOMPARE(tile.bmd().pixelColor(0, 0), QColor(200, 30, 40));
        QCOMPARE(tile.bmd().pixelColor(covered), QColor(200, 30, 40));
        if (black.x() >= 0)
            QCOMPARE(tile.bmd().pixelColor(black), QColor(Qt::black));
        QVERIFY(!tile.isLoading());
        // Leaves time for a second complete to show up before counting.
        QTest::qWait(50);
        QCOMPARE(complete.count(), 1);
    }

    void failedOrMissingPicturesRaiseIoError_data()
    {
        QTest::addColumn<bool>("writeFile");
        QTest::newRow("not a picture") << true;
        QTest::newRow("nowhere, server unreachable") << false;
    }
    void failedOrMissingPicturesRaiseIoError()
    {
        QFETCH(bool, writeFile);
        CatalogueFixture fixture;
        // One row loads bytes that do not decode as a picture, the other finds no file at all;
        // both must end in ioError and not in complete.
        if (writeFile)
            fixture.writeBytes(CatalogueFixture::tilePath("1001"), "this is no picture");
        PlaygroundResult tile;
        QSignalSpy complete(&tile, &PlaygroundResult::complete);
        QSignalSpy failed(&tile, &PlaygroundResult::ioError);
        tile.setData(tileRow(CatalogueFixture::tilePath("1001")), 0);
        QVERIFY(failed.wait(10000));
        QCOMPARE(complete.count(), 0);
        QVERIFY(!tile.isPictureShown());
        QVERIFY(!tile.isLoading());
    }

    void rowWithoutPictureStartsNoLoad()
    {
        CatalogueFixture fixture;
        PlaygroundResult tile;
        QSignalSpy complete(&tile, &PlaygroundResult::complete);
        QSignalSpy failed(&tile, &PlaygroundResult::ioError);
        // With an empty thumbnail_url there is nothing to load, so neither signal may come; the
        // wait below gives a queued one time to arrive.
        tile.setData(tileRow(QString()), 0);
        QVERIFY(!tile.isLoading());
        QTest::qWait(50);
        QCOMPARE(complete.count() + failed.count(), 0);
        // The tile is still built, with its texts and icon.
        QCOMPARE(tile.locationText(), QStringLiteral("Bath, UK"));
        // Chosen from the "2-5yr" in the row's age_range.
        QCOMPARE(tile.icon()->state(), AgeIcon::AGE_2_5);
    }

    void textsStackUpFromTheFootOfTheFrame_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("lines");
        QTest::newRow("one line") << "Harbour Park" << 1;
        QTest::newRow("title with a line break") << "Harbour Park\nNorth Field" << 2;
    }
    void textsStackUpFromTheFootOfTheFrame()
    {
        QFETCH(QString, title);
        QFETCH(int, lines);
        CatalogueFixture fixture;
        PlaygroundResult tile;
        tile.setData(tileRow(QString(), title), 0);
        const QRectF location = tile.locationRect();
        const QRectF name = tile.nameRect();
        // The texts are placed from the bottom up: the location ends 5 points above the foot of
        // the tile, and the name above overlaps it by 3, so a second title line pushes the name's
        // top upwards.
        QCOMPARE(location.top(), PlaygroundResult::HEIGHT - 5 - location.height());
        QCOMPARE(name.top(), location.top() - name.height() + 3);
        // Together with the fixed bottom checked next, this height puts the band's top at
        // PICTURE_Y + name.top() - 20, so the band grows with a taller name.
        QCOMPARE(tile.textBandRect().height(), PlaygroundResult::PICTURE_HEIGHT - name.top() + 20);
        // The band stands on the foot of the picture, behind both texts.
        QCOMPARE(tile.textBandRect().bottom(),
                 qreal(PlaygroundResult::PICTURE_Y + PlaygroundResult::PICTURE_HEIGHT));
        QVERIFY(tile.textBandRect().top() < name.top());
        QCOMPARE(tile.nameShown().count(QLatin1Char('\n')), lines - 1);
        // The icon is 30 by 30 and inside the frame.
        QCOMPARE(tile.icon()->boundingRect().size(), QSizeF(30, 30));
        // The icon's rectangle is in its own coordinates and has to be mapped to the tile's before
        // the two are compared.
        QVERIFY(tile.boundingRect().contains(
            tile.icon()->mapRectToParent(tile.icon()->boundingRect())));
    }

    void textsAreShownDecodedAndFitTheTile()
    {
        CatalogueFixture fixture;
        PlaygroundResult tile;
        // Titles and cities can hold HTML entities. name() keeps the text as it came, while the
        // shown texts have them decoded.
        QVariantMap row = tileRow(QString(), QStringLiteral("Smith &amp; Sons Park"));
        row["location_city"] = QStringLiteral("Trois-Rivi&egrave;res");
        tile.setData(row, 0);
        QCOMPARE(tile.name(), QStringLiteral("Smith &amp; Sons Park")); // kept as stored
        QCOMPARE(tile.nameShown(), QStringLiteral("Smith & Sons Park"));
        // The empty location_state adds no comma of its own between city and country.
        QCOMPARE(tile.locationShown(), QStringLiteral("Trois-Rivières, UK"));

        // The same tile takes a second row, whose title has to be shortened; U+2026 is the
        // ellipsis that marks the cut.
        tile.setData(
            tileRow(QString(),
                    QStringLiteral("A very long design title that could never fit on one tile")),
            0);
        QVERIFY(tile.nameShown().endsWith(QChar(0x2026)));
    }

    void tapOpensTheDesign()
    {
        CatalogueFixture fixture;
        fixture.makeCatalogue({});
        Stage stage(QSize(1024, 768));
        stage.setTickerRunning(false);
        QGraphicsView *view = stage.createView();
        view->show();
        auto *tile = new PlaygroundResult(stage.root());
        tile->setPos(100, 100);
        tile->setData(tileRow(QString()), 7);

        // The tile's origin is at (100, 100), so this lands 150 points to the right and 50 down,
        // inside it.
        ScriptCommands::tap(view, QPointF(250, 150));
        QCOMPARE(NavManager::STATE_MACHINE()->state(), Constants::PANEL_CASE_STUDY);
        QCOMPARE(DataStore::getString(QStringLiteral("current_playground_id")),
                 QStringLiteral("1001"));
        // The 7 given to setData() as the tile's index is what the tap publishes.
        QCOMPARE(PlaygroundData::index(), 7u);

        // A tile that takes no taps (the list is moving) opens nothing.
        NavManager::STATE_MACHINE()->changeState(Constants::PANEL_EXPLORE);
        // Qt delivers no mouse events to a disabled item. The state was set back to PANEL_EXPLORE
        // first, since it would otherwise still read PANEL_CASE_STUDY from the first tap.
        tile->setEnabled(false);
        ScriptCommands::tap(view, QPointF(250, 150));
        QCOMPARE(NavManager::STATE_MACHINE()->state(), Constants::PANEL_EXPLORE);

        // A press that slides off the tile before it lifts is no tap.
        tile->setEnabled(true);
        // Pressed on the tile but lifted at y = 400, 300 points below its top edge.
        ScriptCommands::press(view, QPointF(250, 150));
        ScriptCommands::moveTo(view, QPointF(250, 400));
        ScriptCommands::release(view, QPointF(250, 400));
        QCOMPARE(NavManager::STATE_MACHINE()->state(), Constants::PANEL_EXPLORE);
        // Deleted while the stage it hangs on still exists; the stage goes at the end of the
        // scope.
        delete tile;
    }
};

QTEST_MAIN(TestPlaygroundResult)
#include "tst_playgroundresult.moc"
