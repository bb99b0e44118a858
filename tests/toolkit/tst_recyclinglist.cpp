// The long lists' machinery: tile grids laid out from their tile count alone, as a tile
// layout of real tiles places them, and the recycling list that keeps tiles only for the
// places near the visible area, whatever the length of the list.

#include "platform/displayobject.h"
#include "toolkit/filledrect.h"
#include "toolkit/recyclinglist.h"
#include "toolkit/tapgate.h"
#include "toolkit/tilegrid.h"
#include "toolkit/tilelayout.h"

#include <QGraphicsScene>
#include <QSet>
#include <QTest>
#include <algorithm>
#include <memory>

namespace {
// A list of two panes in a content item that scrolls under a 1024x768 viewport: the
// first pane 100 points down, the second below it, as a sectioned list stacks them.
struct List
{
    QGraphicsScene scene;
    FilledRect *viewport = new FilledRect(QSizeF(1024, 768), Qt::white);
    DisplayObject *content = new DisplayObject;
    QList<TileGrid *> panes;
    std::unique_ptr<RecyclingList> tiles;
    int binds = 0;
    int releases = 0;

    explicit List(QList<int> counts)
    {
        scene.addItem(viewport);
        scene.addItem(content);
        qreal top = 100;
        for (int count : counts) {
            auto *pane = new TileGrid(content);
            pane->setTileSize(QSizeF(300, 170));
            pane->setRowWidth(940);
            pane->setHorizontalGap(16);
            pane->setVerticalGap(16);
            pane->setTileCount(count);
            pane->setPos(57, top);
            top += pane->size().height() + 82;
            panes.append(pane);
        }
        tiles = std::make_unique<RecyclingList>(content, viewport);
        tiles->setFactory([] { return new FilledRect(QSizeF(300, 170), Qt::gray); });
        tiles->setBinder([this](QGraphicsObject *tile, int slot) {
            tile->setData(0, slot);
            ++binds;
        });
        tiles->setReleaser([this](QGraphicsObject *tile) {
            tile->setData(0, -1);
            ++releases;
        });
        tiles->setPanes(panes);
    }

    // The slots whose tiles reach into the visible area widened by `margin` above and
    // below, by looking at every slot.
    QSet<int> slotsNear(qreal margin) const
    {
        const QRectF visible = viewport->mapRectToItem(content, viewport->boundingRect());
        QSet<int> near;
        int slot = 0;
        for (TileGrid *pane : panes) {
            for (int i = 0; i < pane->tileCount(); ++i, ++slot) {
                const QRectF rect = pane->mapRectToItem(content, pane->tileRect(i));
                if (rect.bottom() > visible.top() - margin &&
                    rect.top() < visible.bottom() + margin)
                    near.insert(slot);
            }
        }
        return near;
    }

    QSet<int> liveSlots() const
    {
        QSet<int> live;
        for (QGraphicsObject *tile : tiles->tiles())
            live.insert(tile->data(0).toInt());
        return live;
    }
};
} // namespace

class TestRecyclingList : public QObject
{
    Q_OBJECT

private slots:
    void gridPlacesTilesAsATileLayoutDoes_data()
    {
        QTest::addColumn<QSizeF>("tile");
        QTest::addColumn<qreal>("rowWidth");
        QTest::addColumn<qreal>("gap");
        QTest::addColumn<int>("count");
        QTest::newRow("explore section, designed screen") << QSizeF(300, 170) << 940.0 << 16.0 << 7;
        const qreal wide = 1366.0 / 1024;
        QTest::newRow("explore section, wide screen")
            << QSizeF(300 * wide, 170 * wide) << 940 * wide << 16 * wide << 11;
        QTest::newRow("twice the designed screen") << QSizeF(600, 340) << 1880.0 << 32.0 << 9;
        // 0, 316, 632, 948: a tile starting exactly at the row width stays in the row.
        QTest::newRow("start exactly at the width") << QSizeF(300, 200) << 948.0 << 16.0 << 9;
        QTest::newRow("one tile") << QSizeF(300, 170) << 940.0 << 16.0 << 1;
        QTest::newRow("narrower than a tile") << QSizeF(300, 170) << 100.0 << 5.0 << 3;
    }
    void gridPlacesTilesAsATileLayoutDoes()
    {
        QFETCH(QSizeF, tile);
        QFETCH(qreal, rowWidth);
        QFETCH(qreal, gap);
        QFETCH(int, count);
        QGraphicsScene scene;
        auto *layout = new TileLayout(rowWidth);
        scene.addItem(layout);
        layout->setHorizontalGap(gap);
        layout->setVerticalGap(gap);
        for (int i = 0; i < count; ++i)
            layout->addChild(new FilledRect(tile, Qt::gray));
        TileGrid grid;
        grid.setTileSize(tile);
        grid.setRowWidth(rowWidth);
        grid.setHorizontalGap(gap);
        grid.setVerticalGap(gap);
        grid.setTileCount(count);

        for (int i = 0; i < count; ++i)
            QCOMPARE(grid.tilePos(i), layout->childAt(i)->pos());
        // The room the grid takes is what the laid-out tiles cover.
        QCOMPARE(grid.boundingRect(), layout->childrenBoundingRect());
    }

    void gridFindsTheTilesOfABand_data()
    {
        QTest::addColumn<qreal>("top");
        QTest::addColumn<qreal>("bottom");
        QTest::newRow("first row only") << 0.0 << 10.0;
        QTest::newRow("in the gap between two rows") << 171.0 << 185.0;
        QTest::newRow("reaching the second row by a point") << 100.0 << 187.0;
        QTest::newRow("ending where a row starts") << 100.0 << 186.0;
        QTest::newRow("starting where a row ends") << 170.0 << 400.0;
        QTest::newRow("above the grid") << -500.0 << -1.0;
        QTest::newRow("below the grid") << 5000.0 << 6000.0;
        QTest::newRow("covering the grid") << -100.0 << 9000.0;
        QTest::newRow("the last, short row") << 1500.0 << 1800.0;
    }
    void gridFindsTheTilesOfABand()
    {
        QFETCH(qreal, top);
        QFETCH(qreal, bottom);
        TileGrid grid;
        grid.setTileSize(QSizeF(300, 170));
        grid.setRowWidth(940);
        grid.setHorizontalGap(16);
        grid.setVerticalGap(16);
        grid.setTileCount(26); // nine rows, the last of two tiles
        QList<int> expected;
        for (int i = 0; i < grid.tileCount(); ++i) {
            const QRectF rect = grid.tileRect(i);
            if (rect.bottom() > top && rect.top() < bottom)
                expected.append(i);
        }
        const auto [first, last] = grid.tilesBetween(top, bottom);
        QList<int> found;
        for (int i = first; i < last; ++i)
            found.append(i);
        QCOMPARE(found, expected);
    }

    // Down the whole list in steps of various sizes and back up: at every step the tiles
    // that exist are those near the screen, each on its place, and no more are ever made
    // than the most that were needed at once.
    void keepsTilesOnlyNearTheScreen_data()
    {
        QTest::addColumn<qreal>("step");
        QTest::newRow("a finger's drag") << 37.0;
        QTest::newRow("a fast fling") << 260.0;
        QTest::newRow("jumps of several screens") << 3100.0;
    }
    void keepsTilesOnlyNearTheScreen()
    {
        QFETCH(qreal, step);
        List list({1200, 800});
        const qreal margin = list.tiles->margin();
        QCOMPARE(margin, 768.0);
        const qreal end = -(list.content->childrenBoundingRect().bottom() - 768);
        int mostLive = 0;
        auto check = [&] {
            list.tiles->refresh();
            const QSet<int> live = list.liveSlots();
            // Everything near is there; nothing much farther than the margin is.
            QVERIFY(live.contains(list.slotsNear(margin)));
            QVERIFY(list.slotsNear(margin + 768 / 4.0 + 1).contains(live));
            for (QGraphicsObject *tile : list.tiles->tiles()) {
                const int slot = tile->data(0).toInt();
                QCOMPARE(list.tiles->tileAt(slot), tile);
                QCOMPARE(list.tiles->slotOf(tile), slot);
                const auto [pane, i] = list.tiles->paneOf(slot);
                QVERIFY(tile->isVisible());
                QCOMPARE(tile->pos(), pane->tilePos(i));
                QCOMPARE(tile->mapToItem(list.content, QPointF()),
                         pane->mapToItem(list.content, pane->tilePos(i)));
            }
            mostLive = std::max(mostLive, int(live.size()));
        };
        for (qreal y = 0; y > end; y -= step) {
            list.content->setY(y);
            check();
        }
        for (qreal y = end; y < 0; y += step) {
            list.content->setY(y);
            check();
        }
        // About three screens of tiles in a list of two thousand.
        QVERIFY(mostLive < 70);
        QVERIFY(list.tiles->createdCount() <= mostLive + 1);
        QCOMPARE(list.binds - list.releases, int(list.tiles->tiles().size()));
    }

    void movingAListBackAndForthAtTheEdgeRefillsNothing()
    {
        List list({300});
        // Once to either side: the rows that come near get their tiles.
        for (qreal y : {-2000.0, -2040.0, -1960.0}) {
            list.content->setY(y);
            list.tiles->refresh();
        }
        const int binds = list.binds;
        for (int i = 0; i < 10; ++i) {
            list.content->setY(i % 2 ? -1960 : -2040);
            list.tiles->refresh();
        }
        QCOMPARE(list.binds, binds);
        QCOMPARE(list.releases, 0);
    }

    // A rebuild keeps the tiles made so far and binds them for the new panes; the old
    // panes can go at once.
    void newPanesReuseTheTiles()
    {
        List list({600});
        list.tiles->refresh();
        const int made = list.tiles->createdCount();
        const int live = int(list.tiles->tiles().size());
        QVERIFY(made > 0);

        auto *pane = new TileGrid(list.content);
        pane->setTileSize(QSizeF(300, 170));
        pane->setRowWidth(940);
        pane->setHorizontalGap(16);
        pane->setVerticalGap(16);
        pane->setTileCount(4);
        pane->setPos(57, 300);
        list.tiles->setPanes({pane});
        QCOMPARE(list.releases, live);
        QVERIFY(list.tiles->tiles().isEmpty());
        qDeleteAll(list.panes);
        list.panes = {pane};
        list.tiles->refresh();
        QCOMPARE(list.liveSlots(), (QSet<int>{0, 1, 2, 3}));
        QCOMPARE(list.tiles->createdCount(), made);
        QCOMPARE(list.tiles->tileAt(3)->mapToItem(list.content, QPointF()), QPointF(57, 300 + 186));

        list.tiles->clear();
        list.tiles->refresh();
        QVERIFY(list.tiles->tiles().isEmpty());
        QCOMPARE(list.tiles->slotCount(), 0);
    }

    // A list whose last pane gets more tiles at its end keeps the tiles on show on their
    // slots, unbound, and gives the new slots tiles as they come near.
    void aGrownLastPaneKeepsTheTilesOnShow()
    {
        List list({5, 6});
        list.tiles->refresh();
        const QList<QGraphicsObject *> before = list.tiles->tiles();
        QCOMPARE(list.liveSlots(), (QSet<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        const int binds = list.binds;

        list.panes.last()->setTileCount(300);
        list.tiles->lastPaneGrew();
        QCOMPARE(list.tiles->slotCount(), 305);
        QCOMPARE(list.tiles->tiles(), before);
        QCOMPARE(list.releases, 0);
        list.tiles->refresh();
        QCOMPARE(list.tiles->tiles().mid(0, before.size()), before);
        QVERIFY(list.liveSlots().contains(list.slotsNear(768)));
        QVERIFY(list.liveSlots().size() > before.size());
        QCOMPARE(list.binds, binds + int(list.liveSlots().size()) - int(before.size()));
        // Further down, the new slots are bound where their pane places them.
        list.content->setY(-10000);
        list.tiles->refresh();
        QVERIFY(list.liveSlots().contains(list.slotsNear(768)));
        QVERIFY(list.slotsNear(768 + 768 / 4.0 + 1).contains(list.liveSlots()));
        const int slot = *std::min_element(list.liveSlots().cbegin(), list.liveSlots().cend());
        QCOMPARE(list.tiles->tileAt(slot)->mapToItem(list.content, QPointF()),
                 list.panes.last()->mapToItem(list.content, list.panes.last()->tilePos(slot - 5)));
    }

    void tilesStandAboveThePanes()
    {
        List list({10});
        list.tiles->refresh();
        QGraphicsObject *tile = list.tiles->tileAt(0);
        QVERIFY(tile);
        // The panes hold no tiles: switching them off leaves the tiles alone.
        list.panes.first()->setEnabled(false);
        QVERIFY(tile->isEnabled());
        QVERIFY(!list.panes.first()->isAncestorOf(tile));
        const QPointF centre = tile->mapToScene(tile->boundingRect().center());
        QCOMPARE(list.scene.itemAt(centre, QTransform()), tile);
        // One gate for all of them.
        QVERIFY(list.tiles->taps()->isOpen());
    }
};

QTEST_MAIN(TestRecyclingList)
#include "tst_recyclinglist.moc"
