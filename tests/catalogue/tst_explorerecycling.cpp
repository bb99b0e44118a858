// The explore list on large catalogues, where tiles exist only near the screen: the
// paging list, the tiles' indexes and places are those of a list with every tile built;
// a tile scrolled far away and back returns with its own picture; readiness waits for
// the first screen only.

#include "cataloguefixture.h"

#include "artwork/artwork.h"
#include "catalogue/ageicon.h"
#include "catalogue/exploregrouping.h"
#include "catalogue/explorepanel.h"
#include "catalogue/explorescroller.h"
#include "catalogue/explorescrollersection.h"
#include "catalogue/playgroundresult.h"
#include "content/database.h"
#include "core/constants.h"
#include "core/datastore.h"
#include "platform/stage.h"
#include "toolkit/displaygeometry.h"
#include "toolkit/iphonescroll.h"
#include "toolkit/picturecache.h"
#include "toolkit/recyclinglist.h"
#include "toolkit/tilelayout.h"
#include "toolkit/vbox.h"
#include "update/localimageresolver.h"

#include <QGraphicsView>
#include <QSet>
#include <QTest>
#include <memory>

namespace {
// The ages of the designs in turn: single codes, two codes (a tile in each section), a
// code given twice and an unknown one (no tile at all).
const QStringList kAges{QStringLiteral("5-12yr"),       QStringLiteral("2-5yr"),
                        QStringLiteral("6-23mo~2-5yr"), QStringLiteral("2-5yr~5-12yr"),
                        QStringLiteral("toddler"),      QStringLiteral("5-12yr~5-12yr"),
                        QStringLiteral("6-23mo")};

FixtureDesign design(int i, bool withPicture)
{
    FixtureDesign d;
    d.id = QString::number(10000 + i);
    d.title = QStringLiteral("Park %1").arg(i, 5, 10, QLatin1Char('0'));
    d.type = i % 10 == 0 ? (i % 20 == 0 ? QStringLiteral("FEATURED") : QStringLiteral("Featured"))
                         : QStringLiteral("Custom");
    d.ages = kAges.at(i % kAges.size());
    d.city = i % 9 == 0 ? QString() : QStringLiteral("Lakeside");
    d.hasDefault = i % 97 != 5;
    if (withPicture)
        d.thumbnail = CatalogueFixture::tilePath(d.id);
    return d;
}

// A colour of its own for the picture of each design.
QRgb colourOf(const QString &id)
{
    return QColor::fromHsv(int(id.toInt() * 37 % 360), 200, 120 + id.toInt() % 100).rgb();
}

struct Screen
{
    CatalogueFixture fixture;
    Stage stage{QSize(1024, 768)};
    QGraphicsView *view = nullptr;
    ExplorePanel *panel = nullptr;

    bool show()
    {
        stage.setTickerRunning(false);
        view = stage.createView();
        view->show();
        if (!fixture.openDatabase())
            return false;
        panel = new ExplorePanel;
        panel->setParentItem(stage.root());
        return QTest::qWaitFor([this] { return panel->isReady(); }, 20000);
    }
    ExploreScroller *list() const { return panel->exploreScroller(); }
    IPhoneScroll *scroller() const { return list()->scroller(); }
    // The position at which the list's end rests at the bottom of the screen.
    int end() const { return int(768 - DisplayGeometry::displayedHeight(list()->content())); }
    ~Screen() { delete panel; }
};

// Rows of the explore query, as the list got them.
QVariantList exploreRows()
{
    QVariantList rows;
    Database::executeSQL(ExploreScroller::EXPLORE_QUERY,
                         [&rows](const SQLResult &result) { rows = result.rows(); });
    Database::waitForIdle();
    return rows;
}

// What the list showed when it built every tile: each section's tiles in a tile layout
// of real tiles, the sections in a box set up as the list sets up its own.
struct EveryTileBuilt
{
    struct Tile
    {
        QString id;
        QString icon;
        QPointF pos; // in the section box
    };
    std::unique_ptr<VBox> box = std::make_unique<VBox>();
    QList<ExploreScrollerSection *> sections;
    QList<Tile> tiles;

    explicit EveryTileBuilt(const QVariantList &rows)
    {
        box->setGap(ExploreScroller::SECTION_GAP);
        box->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        box->setWidth(Constants::SCREEN_WIDTH);
        box->setPadding(
            QMarginsF(0, ExploreScroller::BOX_PADDING, 0, ExploreScroller::BOX_PADDING));
        QList<PlaygroundResult *> built;
        uint index = 0;
        for (const ExploreGrouping::Section &group : ExploreGrouping::group(rows)) {
            auto *section = new ExploreScrollerSection;
            section->setTitle(group.title);
            section->setRuleWidth(2 * 16 + 3 * PlaygroundResult::WIDTH);
            auto *pane = new TileLayout(ExploreScroller::PANE_WIDTH, section);
            pane->setPos(section->tilePane()->pos());
            pane->setHorizontalGap(16);
            pane->setVerticalGap(16);
            for (const QVariant &row : group.rows) {
                auto *tile = new PlaygroundResult;
                tile->setData(row.toMap(), index++);
                tile->setParentItem(pane);
                built.append(tile);
            }
            pane->layout();
            box->addChild(section);
            box->layout();
            sections.append(section);
        }
        box->layout();
        for (PlaygroundResult *tile : built)
            tiles.append(
                {tile->id(), tile->icon()->state(), tile->mapToItem(box.get(), QPointF())});
    }
};
} // namespace

class TestExploreRecycling : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Artwork::loadFonts(); }

    void pagingListAndIndexesMatchEveryTileBuilt()
    {
        Screen screen;
        QList<FixtureDesign> designs;
        for (int i = 0; i < 2000; ++i)
            designs.append(design(i, false));
        screen.fixture.makeCatalogue(designs);
        QVERIFY(screen.show());
        ExploreScroller *list = screen.list();

        const QVariantList rows = exploreRows();
        QVERIFY(rows.size() > 1900);
        const EveryTileBuilt reference(rows);
        QVERIFY(reference.tiles.size() > 2000);

        // The paging list: the rows in tile order, each with its section's ages.
        const QVariantList paging = DataStore::getList(ExploreScroller::PAGING_KEY);
        QCOMPARE(paging.size(), reference.tiles.size());
        QCOMPARE(paging, ExploreGrouping::pagingList(ExploreGrouping::group(rows)));
        for (qsizetype i = 0; i < paging.size(); ++i)
            QCOMPARE(paging.at(i).toMap().value("design_id").toString(), reference.tiles.at(i).id);

        // The sections stand where they stood, as tall as they were.
        QCOMPARE(list->sections().size(), reference.sections.size());
        for (qsizetype s = 0; s < reference.sections.size(); ++s) {
            QCOMPARE(list->sections().at(s)->title(), reference.sections.at(s)->title());
            QCOMPARE(list->sections().at(s)->pos(), reference.sections.at(s)->pos());
        }
        QCOMPARE(list->sectionBox()->height(), reference.box->height());

        // Down the whole list: every tile shows up once or more, with its index, its
        // design, its icon and its place.
        QSet<uint> seen;
        for (int y = 0; y > screen.end() - 700; y -= 700) {
            screen.scroller()->setPosition(y);
            for (PlaygroundResult *tile : list->tiles()) {
                const uint index = tile->index();
                QVERIFY(index < uint(reference.tiles.size()));
                const EveryTileBuilt::Tile &expected = reference.tiles.at(index);
                QCOMPARE(tile->id(), expected.id);
                QCOMPARE(tile->icon()->state(), expected.icon);
                QCOMPARE(tile->mapToItem(list->sectionBox(), QPointF()), expected.pos);
                seen.insert(index);
            }
        }
        QCOMPARE(seen.size(), reference.tiles.size());
        // A few screens' worth of tiles were ever made.
        QVERIFY2(list->recyclingList()->createdCount() < 70,
                 qPrintable(QString::number(list->recyclingList()->createdCount())));
    }

    void aTileScrolledFarAwayComesBackWithItsPicture()
    {
        Screen screen;
        QList<FixtureDesign> designs;
        for (int i = 0; i < 240; ++i) {
            FixtureDesign d = design(i, true);
            d.type = QStringLiteral("Custom");
            d.ages = QStringLiteral("5-12yr");
            d.hasDefault = true;
            screen.fixture.writePicture(d.thumbnail, QSize(294, 163), QColor(colourOf(d.id)));
            designs.append(d);
        }
        screen.fixture.makeCatalogue(designs);
        // Room for a dozen pictures only: far away, the first ones are forgotten.
        PictureCache *pictures = PictureCache::instance();
        const qint64 limit = pictures->limitBytes();
        pictures->clear();
        pictures->setLimitBytes(12 * QImage(294, 164, QImage::Format_RGB32).sizeInBytes());
        QVERIFY(screen.show());
        ExploreScroller *list = screen.list();

        // Ready once the first screen has its pictures, without waiting for the rest.
        QVERIFY(list->resultsToLoad() > 0);
        QVERIFY(list->resultsToLoad() < 40);
        const QRectF visible(0, 0, 1024, 768);
        for (PlaygroundResult *tile : list->tiles()) {
            if (tile->mapRectToScene(tile->boundingRect()).intersects(visible))
                QVERIFY(tile->isPictureShown());
        }
        PlaygroundResult *first = list->tiles().first();
        QCOMPARE(first->index(), 0u);
        QCOMPARE(first->bmd().pixel(10, 10), colourOf(first->id()));
        const QString firstId = first->id();
        const QString firstAddress =
            LocalImageResolver::resolve(CatalogueFixture::tilePath(firstId));

        // Away in jumps, without waiting for pictures on the way: the tiles are recycled
        // for other rows while their pictures are still being decoded.
        screen.scroller()->setPosition(screen.end() / 2);
        screen.scroller()->setPosition(screen.end() / 3);
        screen.scroller()->setPosition(screen.end());
        auto everyTileShowsItsOwnPicture = [&] {
            for (PlaygroundResult *tile : list->tiles()) {
                if (!tile->isPictureShown() || tile->bmd().pixel(10, 10) != colourOf(tile->id()))
                    return false;
            }
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(everyTileShowsItsOwnPicture(), 10000);
        QVERIFY(!list->recyclingList()->tileAt(0));
        QVERIFY(pictures->find(firstAddress, QRect(0, 0, 294, 164)).isNull());
        QVERIFY(pictures->keptBytes() <= pictures->limitBytes());

        // And back: the first tile is there again, with its own picture.
        screen.panel->reset();
        QTRY_VERIFY_WITH_TIMEOUT(everyTileShowsItsOwnPicture(), 10000);
        QGraphicsObject *again = list->recyclingList()->tileAt(0);
        QVERIFY(again);
        auto *tile = static_cast<PlaygroundResult *>(again);
        QCOMPARE(tile->id(), firstId);
        QCOMPARE(tile->index(), 0u);
        QCOMPARE(tile->bmd().pixel(10, 10), colourOf(firstId));
        // The tiles that exist are those near the screen.
        QVERIFY(list->recyclingList()->createdCount() < 60);

        pictures->setLimitBytes(limit);
        pictures->clear();
    }
};

QTEST_MAIN(TestExploreRecycling)
#include "tst_explorerecycling.moc"
