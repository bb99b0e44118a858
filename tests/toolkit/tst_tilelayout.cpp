/*
 * Feeds TileLayout tiles of known sizes and compares the position every child ends up with. One
 * table-driven test covers the flow along a row and the rule for starting a new one; the others
 * change a layout that already holds children. Changes made through the layout's own calls are
 * checked at once with QCOMPARE. Changes made behind it, by deleting a child or constructing one
 * with the layout as parent, are waited for with QTRY_COMPARE, which lets the event loop run.
 */
#include "toolkit/filledrect.h"
#include "toolkit/tilelayout.h"

#include <QGraphicsScene>
#include <QTest>

class TestTileLayout : public QObject
{
    Q_OBJECT

    static FilledRect *tile(qreal w, qreal h) { return new FilledRect(QSizeF(w, h), Qt::gray); }

private slots:
    // A tile breaks to a new row when its start, not its end, would lie beyond rowWidth. With
    // width 100 and gap 5, the second 60-wide tile starts at 65 and stays although it ends at 125;
    // the third would start at 130 and wraps.
    void rowsAndBreakRule_data()
    {
        QTest::addColumn<qreal>("rowWidth");
        QTest::addColumn<qreal>("gap");
        QTest::addColumn<QList<QSizeF>>("tiles");
        QTest::addColumn<QList<QPointF>>("positions");
        const QSizeF t(300, 200);
        // The fourth tile would start at 948, past 934, so it opens row two. That row sits at 180
        // + 16 = 196, from its own height and not from the 200 of the row above.
        QTest::newRow("search results: three in a row")
            << 934.0 << 16.0 << QList<QSizeF>{t, t, t, QSizeF(300, 180), t}
            << QList<QPointF>{{0, 0}, {316, 0}, {632, 0}, {0, 196}, {316, 196}};
        // 0, 316, 632, 948: the fourth starts exactly at the row width and stays.
        QTest::newRow("start exactly at the width stays")
            << 948.0 << 16.0 << QList<QSizeF>{t, t, t, t, t}
            << QList<QPointF>{{0, 0}, {316, 0}, {632, 0}, {948, 0}, {0, 216}};
        // The row advance is the height of the child that opens the row.
        QTest::newRow("new row uses the opening child's height")
            << 100.0 << 5.0 << QList<QSizeF>{{60, 300}, {60, 20}, {60, 50}, {60, 10}}
            << QList<QPointF>{{0, 0}, {65, 0}, {0, 55}, {65, 55}};
        // A gap of -1 tells the test to leave the layout's own gaps alone. The second tile would
        // start at 30 + 5 = 35, past 20, so it drops to 10 + 5 = 15. The first stays at 0 although
        // it is wider than the row.
        QTest::newRow("default gaps of 5")
            << 20.0 << -1.0 << QList<QSizeF>{{30, 10}, {30, 10}} << QList<QPointF>{{0, 0}, {0, 15}};
    }

    void rowsAndBreakRule()
    {
        QFETCH(qreal, rowWidth);
        QFETCH(qreal, gap);
        QFETCH(QList<QSizeF>, tiles);
        QFETCH(QList<QPointF>, positions);
        TileLayout layout(rowWidth);
        if (gap >= 0) {
            layout.setHorizontalGap(gap);
            layout.setVerticalGap(gap);
        }
        QList<QGraphicsItem *> children;
        for (QSizeF size : tiles)
            children << layout.addChild(tile(size.width(), size.height()));
        // Positions are read after the last tile is in, so this checks the finished layout and not
        // the steps towards it.
        for (qsizetype i = 0; i < children.size(); ++i)
            QCOMPARE(children[i]->pos(), positions[i]);
    }

    void addAndRemoveLayOutAtOnce()
    {
        QGraphicsScene scene;
        auto *layout = new TileLayout(934);
        scene.addItem(layout);
        layout->setHorizontalGap(16);
        layout->setVerticalGap(16);
        QList<QGraphicsItem *> tiles;
        // Heights run from 100 to 104, so a row's y tells which tile opened it: 119 means tile 3,
        // 120 means tile 4.
        for (int i = 0; i < 5; ++i)
            tiles << layout->addChild(tile(300, 100 + i));
        QCOMPARE(tiles[3]->pos(), QPointF(0, 103 + 16));

        // Removing the first moves every other child one place back, at once.
        QGraphicsItem *first = layout->removeChildAt(0);
        QCOMPARE(first, tiles[0]);
        // The removed item has neither parent nor scene, so the test holds it until it is added
        // back below.
        QCOMPARE(first->parentItem(), nullptr);
        QCOMPARE(first->scene(), nullptr);
        QCOMPARE(tiles[1]->pos(), QPointF(0, 0));
        QCOMPARE(tiles[2]->pos(), QPointF(316, 0));
        QCOMPARE(tiles[3]->pos(), QPointF(632, 0));
        QCOMPARE(tiles[4]->pos(), QPointF(0, 104 + 16));

        // Insert at an index: placed, and stacked, in that order.
        QCOMPARE(layout->addChildAt(first, 1), first);
        QCOMPARE(layout->childIndex(first), 1);
        QCOMPARE(first->pos(), QPointF(316, 0));
        QCOMPARE(tiles[2]->pos(), QPointF(632, 0));
        // The order is now 1, first, 2, 3, 4, which makes tile 3 the fourth child and the opener
        // of row two again.
        QCOMPARE(tiles[3]->pos(), QPointF(0, 103 + 16));
        const auto stacked = layout->childItems();
        QCOMPARE(stacked.indexOf(first), 1);

        QCOMPARE(layout->removeChild(tiles[2]), tiles[2]);
        QCOMPARE(tiles[3]->pos(), QPointF(632, 0));
        // Once removed, the tile is no longer deleted along with the scene, so the test has to do
        // it.
        delete tiles[2];

        // Gap changes lay out again.
        layout->setHorizontalGap(0);
        QCOMPARE(first->pos(), QPointF(300, 0));
        // Without a gap the fourth child starts at 3 * 300 = 900, within 934, and so joins the
        // first row.
        QCOMPARE(tiles[4]->pos(), QPointF(900, 0));
        layout->setHorizontalGap(16);
        QCOMPARE(tiles[4]->pos(), QPointF(0, 104 + 16));
        layout->setVerticalGap(50);
        QCOMPARE(tiles[4]->pos(), QPointF(0, 104 + 50));
    }

    void childrenLeavingBehindItsBack()
    {
        TileLayout layout(700);
        QGraphicsItem *a = layout.addChild(tile(300, 50));
        QGraphicsItem *b = layout.addChild(tile(300, 50));
        QGraphicsItem *c = layout.addChild(tile(300, 50));
        QCOMPARE(c->pos(), QPointF(610, 0));
        // Deletes the child directly instead of calling removeChild. The count is right
        // immediately, but the remaining tiles may move later.
        delete a;
        QCOMPARE(layout.numChildren(), 2);
        QTRY_COMPARE(b->pos(), QPointF(0, 0));
        QCOMPARE(c->pos(), QPointF(305, 0));
        auto *d = new FilledRect(QSizeF(300, 50), Qt::red, &layout);
        QCOMPARE(layout.numChildren(), 3);
        QTRY_COMPARE(d->pos(), QPointF(610, 0));
    }

    void scaledChildrenCountAtTheirShownSize()
    {
        TileLayout layout(500);
        layout.setHorizontalGap(10);
        QGraphicsItem *a = layout.addChild(tile(300, 100));
        // Scaling does not go through the layout, hence the explicit layout() call. The tile now
        // shows 150 wide, so the next one starts at 150 + 10 = 160.
        a->setScale(0.5);
        layout.layout();
        QGraphicsItem *b = layout.addChild(tile(300, 100));
        QCOMPARE(b->pos(), QPointF(160, 0));
    }
};

QTEST_MAIN(TestTileLayout)
#include "tst_tilelayout.moc"
