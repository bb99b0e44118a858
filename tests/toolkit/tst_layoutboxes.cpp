/*
 * Checks where row, column, grid and flow boxes place their children and what size the boxes take
 * from them. A test sets width, gaps, padding and alignment, adds plain rectangles, calls layout()
 * and compares positions in the box's own coordinates. The boxes live on the stack, and children
 * that are still inside go with them. Two tests also leave the layout to the event loop, to see
 * that several changes end in one pass and that a grown inner box reaches the outer ones.
 */
#include "toolkit/filledrect.h"
#include "toolkit/flowbox.h"
#include "toolkit/hbox.h"
#include "toolkit/tilebox.h"
#include "toolkit/vbox.h"

#include <QSignalSpy>
#include <QTest>

// The boxes with the numbers the screens give them.
class TestLayoutBoxes : public QObject
{
    Q_OBJECT

    static FilledRect *item(qreal w, qreal h) { return new FilledRect(QSizeF(w, h), Qt::gray); }

private slots:
    void vboxSectionList()
    {
        // The explore list's sections: gap 30, centred, width 969, padding 20 top and bottom.
        VBox box;
        box.setGap(30);
        box.setAlignment(Qt::AlignHCenter);
        box.setWidth(969);
        // The margins run left, top, right, bottom, so the two 20s are top and bottom, and the
        // full width of 969 is left for centring.
        box.setPadding(QMarginsF(0, 20, 0, 20));
        QGraphicsItem *a = box.addChild(item(932, 400));
        QGraphicsItem *b = box.addChild(item(600, 100));
        box.layout();
        // Half pixels are kept and not rounded: (969 - 932) / 2 = 18.5.
        QCOMPARE(a->pos(), QPointF((969 - 932) / 2.0, 20));
        QCOMPARE(b->pos(), QPointF((969 - 600) / 2.0, 20 + 400 + 30));
        QCOMPARE(box.width(), 969.0);
        // No height was set, so it follows the content: both paddings, both items and the one gap
        // between them, 570.
        QCOMPARE(box.height(), 20 + 400 + 30 + 100 + 20.0);
        QCOMPARE(box.boundingRect(), QRectF(0, 0, 969, 570));
    }

    void vboxAlignedRightAndCentredVertically()
    {
        // The contact page: entries centred vertically, aligned right, 40 apart.
        VBox box;
        box.setGap(40);
        box.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        box.setWidth(300);
        box.setHeight(500);
        QGraphicsItem *a = box.addChild(item(100, 50));
        QGraphicsItem *b = box.addChild(item(200, 50));
        box.layout();
        // The two entries and their gap take 50 + 40 + 50 = 140 of 500, so 180 stay free above and
        // the second entry starts at 270. Horizontally an entry ends at 300, which puts the
        // narrower one further right.
        QCOMPARE(a->pos(), QPointF(200, (500 - 140) / 2.0));
        QCOMPARE(b->pos(), QPointF(100, (500 - 140) / 2.0 + 90));
        // A height that was set stays, although the content needs just 140.
        QCOMPARE(box.height(), 500.0);
    }

    void hiddenChildrenKeepTheirPlace()
    {
        VBox column;
        column.setGap(10);
        column.setWidth(580);
        QGraphicsItem *system = column.addChild(item(580, 40));
        QGraphicsItem *price = column.addChild(item(580, 40));
        QGraphicsItem *after = column.addChild(item(580, 40));
        // Hiding does not take the item out of the column: the next one still starts at 40 + 10 +
        // 40 + 10 = 100, so the rows below do not jump.
        price->setVisible(false);
        column.layout();
        QCOMPARE(system->pos().y(), 0.0);
        QCOMPARE(after->pos().y(), 100.0);
        QCOMPARE(column.height(), 140.0);
    }

    void hboxRows_data()
    {
        QTest::addColumn<qreal>("width"); // < 0: follows the content
        QTest::addColumn<QMarginsF>("padding");
        QTest::addColumn<qreal>("gap");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<QList<QSizeF>>("items");
        QTest::addColumn<QList<QPointF>>("positions");
        QTest::addColumn<QSizeF>("size");
        // Related designs: width 640, gap 10, centred, padding 15 left/right, 40 below.
        QTest::newRow("related designs")
            << 640.0 << QMarginsF(15, 0, 15, 40) << 10.0 << int(Qt::AlignHCenter)
            << QList<QSizeF>{{300, 220}, {300, 200}} << QList<QPointF>{{15, 0}, {325, 0}}
            << QSizeF(640, 260);
        // Between the paddings 610 remain, of which the item takes 300. Half of the other 310 is
        // 155, and with the left padding of 15 it starts at 170.
        QTest::newRow("one related design, centred")
            << 640.0 << QMarginsF(15, 0, 15, 40) << 10.0 << int(Qt::AlignHCenter)
            << QList<QSizeF>{{300, 220}} << QList<QPointF>{{170, 0}} << QSizeF(640, 260);
        // Age icons: 32 pixels, gap 10, sizing to the content: the texts go 84 right.
        QTest::newRow("age icons") << -1.0 << QMarginsF() << 10.0 << int(Qt::AlignLeft)
                                   << QList<QSizeF>{{32, 32}, {32, 32}}
                                   << QList<QPointF>{{0, 0}, {42, 0}} << QSizeF(74, 32);
        // Details right column: logos aligned right in 580.
        QTest::newRow("logos aligned right")
            << 580.0 << QMarginsF() << 10.0 << int(Qt::AlignRight | Qt::AlignVCenter)
            << QList<QSizeF>{{100, 60}, {150, 40}} << QList<QPointF>{{320, 0}, {430, 10}}
            << QSizeF(580, 60);
        // Videos view: width from the tiles, padding 40 all round.
        QTest::newRow("videos view")
            << 2 * 300 + 10 + 80.0 << QMarginsF(40, 40, 40, 40) << 10.0 << int(Qt::AlignHCenter)
            << QList<QSizeF>{{300, 170}, {300, 170}} << QList<QPointF>{{40, 40}, {350, 40}}
            << QSizeF(690, 250);
    }

    void hboxRows()
    {
        QFETCH(qreal, width);
        QFETCH(QMarginsF, padding);
        QFETCH(qreal, gap);
        QFETCH(int, alignment);
        QFETCH(QList<QSizeF>, items);
        QFETCH(QList<QPointF>, positions);
        QFETCH(QSizeF, size);
        HBox box;
        // A row with a negative width leaves the setter alone, so that the box takes its width
        // from the content: 32 + 10 + 32 = 74 for the age icons.
        if (width >= 0)
            box.setWidth(width);
        box.setPadding(padding);
        box.setGap(gap);
        box.setAlignment(Qt::Alignment(alignment));
        QList<QGraphicsItem *> children;
        for (QSizeF s : items)
            children << box.addChild(item(s.width(), s.height()));
        box.layout();
        // Without a vertical flag items start at the top, as the 200-high design beside the
        // 220-high one does. With one they are placed within the tallest: the 40-high logo sits at
        // (60 - 40) / 2 = 10, and its row starts at 580 - 260 = 320.
        for (qsizetype i = 0; i < children.size(); ++i)
            QCOMPARE(children[i]->pos(), positions[i]);
        QCOMPARE(QSizeF(box.width(), box.height()), size);
    }

    void tileBoxGrid_data()
    {
        // The column count is what fits between the paddings, with gaps between tiles but none at
        // the edges. For the gallery 561 remain, and 3 x 180 + 2 x 10 = 560 still fits.
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("padding");
        QTest::addColumn<qreal>("gap");
        QTest::addColumn<QSizeF>("tile");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QSizeF>("size");
        // The gallery grid: 641 wide, gaps 10, padding 40; 180-pixel thumbnails, 3 a row.
        QTest::newRow("gallery") << 641.0 << 40.0 << 10.0 << QSizeF(180, 120) << 7 << 3
                                 << QSizeF(641, 40 + 3 * 120 + 2 * 10 + 40);
        // An explore section: 940 wide, gaps 16, 300-pixel tiles, 3 a row.
        QTest::newRow("explore section")
            << 940.0 << 0.0 << 16.0 << QSizeF(300, 200) << 4 << 3 << QSizeF(940, 416);
        // Exactly three fit: 3 x 300 + 2 x 16 = 932.
        QTest::newRow("exact fit")
            << 932.0 << 0.0 << 16.0 << QSizeF(300, 200) << 3 << 3 << QSizeF(932, 200);
        // One pixel less than the exact fit drops a column, and the third tile moves to a second
        // row: 200 + 16 + 200 = 416.
        QTest::newRow("one short")
            << 931.0 << 0.0 << 16.0 << QSizeF(300, 200) << 3 << 2 << QSizeF(931, 416);
        // At least one column is kept even when the tile is wider than the box. The width stays at
        // 100, so the tile reaches beyond it.
        QTest::newRow("narrower than a tile")
            << 100.0 << 0.0 << 16.0 << QSizeF(300, 200) << 2 << 1 << QSizeF(100, 416);
        // Without tiles there are no columns, and the height is the two paddings alone.
        QTest::newRow("empty") << 641.0 << 40.0 << 10.0 << QSizeF(180, 120) << 0 << 0
                               << QSizeF(641, 80);
    }

    void tileBoxGrid()
    {
        QFETCH(qreal, width);
        QFETCH(qreal, padding);
        QFETCH(qreal, gap);
        QFETCH(QSizeF, tile);
        QFETCH(int, count);
        QFETCH(int, columns);
        QFETCH(QSizeF, size);
        TileBox grid;
        grid.setWidth(width);
        grid.setPadding(padding);
        grid.setHorizontalGap(gap);
        grid.setVerticalGap(gap);
        QList<QGraphicsItem *> tiles;
        for (int i = 0; i < count; ++i)
            tiles << grid.addChild(item(tile.width(), tile.height()));
        grid.layout();
        QCOMPARE(grid.columnCount(), columns);
        QCOMPARE(QSizeF(grid.width(), grid.height()), size);
        // Tiles fill row by row: i % columns picks the column and i / columns the row. In the
        // empty case the loop does not run, so there is no division by the column count of 0.
        for (int i = 0; i < count; ++i)
            QCOMPARE(tiles[i]->pos(), QPointF(padding + (i % columns) * (tile.width() + gap),
                                              padding + (i / columns) * (tile.height() + gap)));
    }

    void tileBoxUsesTheLargestCell()
    {
        TileBox grid;
        grid.setWidth(400);
        grid.setHorizontalGap(10);
        grid.setVerticalGap(10);
        grid.setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        QGraphicsItem *small = grid.addChild(item(100, 50));
        QGraphicsItem *large = grid.addChild(item(150, 100));
        QGraphicsItem *third = grid.addChild(item(150, 100));
        grid.layout();
        // Cells of 150 x 100, two a row, the grid of 310 centred in 400.
        QCOMPARE(grid.columnCount(), 2);
        // The grid starts at (400 - 310) / 2 = 45. The smaller item is also centred inside its own
        // cell, by (150 - 100) / 2 across and (100 - 50) / 2 down, 25 each.
        QCOMPARE(small->pos(), QPointF(45 + 25, 25));
        QCOMPARE(large->pos(), QPointF(45 + 160, 0));
        // The half-filled second row keeps the grid's left edge and is not centred by itself; it
        // starts one cell and one gap down, at 100 + 10.
        QCOMPARE(third->pos(), QPointF(45, 110));
    }

    void flowBoxColours()
    {
        // The colours holder: 300 wide, gaps 4 across and 2 down: a heading, then swatches.
        FlowBox flow;
        flow.setWidth(300);
        flow.setHorizontalGap(4);
        flow.setVerticalGap(2);
        // As wide as the box, so the heading fills the first line and the swatches begin on the
        // second, at 20 + 2 = 22.
        QGraphicsItem *heading = flow.addChild(item(300, 20));
        QList<QGraphicsItem *> swatches;
        for (int i = 0; i < 9; ++i)
            swatches << flow.addChild(item(36, 36));
        flow.layout();
        QCOMPARE(heading->pos(), QPointF(0, 0));
        // 7 swatches fit in 300 (7 x 36 + 6 x 4 = 276; 8 would need 316).
        for (int i = 0; i < 7; ++i)
            QCOMPARE(swatches[i]->pos(), QPointF(i * 40, 22));
        // The eighth swatch opens the third line, at 22 + 36 + 2 = 60.
        QCOMPARE(swatches[7]->pos(), QPointF(0, 60));
        QCOMPARE(swatches[8]->pos(), QPointF(40, 60));
        QCOMPARE(flow.lineCount(), 3);
        // The last line starts at 60 and is 36 high; no gap is added below it.
        QCOMPARE(flow.height(), 96.0);
    }

    void flowBoxRowsOfMixedHeights()
    {
        FlowBox flow;
        flow.setWidth(100);
        flow.setAlignment(Qt::AlignRight | Qt::AlignBottom);
        QGraphicsItem *a = flow.addChild(item(40, 10));
        QGraphicsItem *b = flow.addChild(item(40, 30));
        // No gaps were set, and they count as 0. This item would make the first row 40 + 40 + 60 =
        // 140 long, more than 100, so it wraps.
        QGraphicsItem *c = flow.addChild(item(60, 20));
        flow.layout();
        // Row 1: a and b, 80 long, right aligned, each at the bottom of a 30-high row.
        QCOMPARE(a->pos(), QPointF(20, 20));
        QCOMPARE(b->pos(), QPointF(60, 0));
        // The alignment works row by row: this one is 60 long and starts at 100 - 60 = 40, right
        // below the 30-high first row.
        QCOMPARE(c->pos(), QPointF(40, 30));
        QCOMPARE(flow.height(), 50.0);
    }

    void verticalFlowWrapsIntoColumns()
    {
        FlowBox flow(Qt::Vertical);
        // In a vertical flow the height is the limit that makes it wrap, and the width follows
        // from the columns.
        flow.setHeight(100);
        flow.setVerticalGap(5);
        flow.setHorizontalGap(10);
        QGraphicsItem *a = flow.addChild(item(30, 60));
        QGraphicsItem *b = flow.addChild(item(20, 30));
        QGraphicsItem *c = flow.addChild(item(50, 30));
        flow.layout();
        QCOMPARE(a->pos(), QPointF(0, 0));
        // The first two take 60 + 5 + 30 = 95 of 100. The third would need 130, so it opens a new
        // column after the wider item of the first: 30 + 10 = 40.
        QCOMPARE(b->pos(), QPointF(0, 65));
        QCOMPARE(c->pos(), QPointF(40, 0));
        QCOMPARE(flow.width(), 90.0);
    }

    void nestedBoxesFollowEachOther()
    {
        // The details view: a content box (660, gap 10, padding 40) holding a story and a
        // columns holder; the inner box grows later and the outer one follows.
        VBox content;
        content.setWidth(660);
        content.setGap(10);
        content.setPadding(40);
        QSignalSpy resized(&content, &LayoutContainer::resized);
        QGraphicsItem *story = content.addChild(item(580, 200));
        auto *columns = new VBox;
        columns->setWidth(580);
        content.addChild(columns);
        auto *left = new VBox;
        left->setGap(10);
        left->setWidth(580);
        columns->addChild(left);
        left->addChild(item(580, 30));
        // Laid out from the inside out, so that each outer box measures a child that already has
        // its final size. The other way round the outer heights would be taken from boxes not yet
        // laid out.
        left->layout();
        columns->layout();
        content.layout();
        QCOMPARE(story->pos(), QPointF(40, 40));
        QCOMPARE(columns->pos(), QPointF(40, 250));
        QCOMPARE(content.height(), 40 + 200 + 10 + 30 + 40.0);
        // One signal for the whole setup: adding the two children did not raise one of its own.
        QCOMPARE(resized.count(), 1);

        // No layout() call follows. The change travels outwards through the event loop, which
        // QTRY_COMPARE keeps running: the inner column grows from 30 to 30 + 10 + 30 = 70, and the
        // outer box from 320 to 360.
        left->addChild(item(580, 30));
        QTRY_COMPARE(content.height(), 40 + 200 + 10 + 70 + 40.0);
        QCOMPARE(resized.count(), 2);
    }

    void changesAreBatched()
    {
        HBox box;
        box.setGap(5);
        QSignalSpy resized(&box, &LayoutContainer::resized);
        for (int i = 0; i < 10; ++i)
            box.addChild(item(10, 10));
        // The event loop has not run since the children were added, so nothing has been laid out
        // yet. This check has to come before the QTRY_COMPARE, which lets the loop run.
        QCOMPARE(resized.count(), 0);
        QTRY_COMPARE(resized.count(), 1);
        QCOMPARE(box.width(), 10 * 10 + 9 * 5.0);
        // Nine items and nine gaps lie before the tenth: 9 x 15 = 135.
        QCOMPARE(box.childAt(9)->pos(), QPointF(135, 0));
        // Emptying: the children survive, the box shrinks to its padding.
        const auto removed = box.removeAllChildren();
        QCOMPARE(removed.size(), 10);
        box.layout();
        QCOMPARE(box.width(), 0.0);
        // Removed children no longer belong to the box, so the caller has to delete them.
        qDeleteAll(removed);
    }

    void childrenPlacedByTheirShownCorner()
    {
        // A child whose drawing starts left of and above its origin still lands on its spot.
        HBox box;
        auto *holder = new DisplayObject;
        (new FilledRect(QSizeF(50, 50), Qt::red, holder))->setPos(-10, -20);
        box.setPadding(5);
        box.addChild(holder);
        box.layout();
        // The drawing begins 10 left of and 20 above the holder's origin. To bring its corner to
        // the padding at (5, 5), the origin goes to (5 + 10, 5 + 20).
        QCOMPARE(holder->pos(), QPointF(15, 25));
        // The drawn width of 50 plus the padding on both sides; the shift of the origin does not
        // widen the box.
        QCOMPARE(box.width(), 60.0);
    }
};

// The class with Q_OBJECT is declared in this .cpp, so its generated meta-object code has to be
// included below; without it the program does not link.
QTEST_MAIN(TestLayoutBoxes)
#include "tst_layoutboxes.moc"
